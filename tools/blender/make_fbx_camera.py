# Writes the camera fixture with Blender's own FBX exporter, and Blender's renders of it:
#   <dir>/camera_fixture.fbx   a box "Box" (2 x 1 x 3, standing on the ground at the origin) and
#                              two cameras of a 2:1 picture (320 x 160): "CamMove", animated over
#                              frames 0 to 100 (position, aim and focal length 30 -> 50 mm, a key
#                              on every frame), and "CamStill" (50 mm)
#   <dir>/camera_fixture_move_000.png, _050.png, _100.png, camera_fixture_still.png
#                              the box, white and unshaded on black, through those cameras
#   <dir>/camera_fixture.txt   per render: camera, frame, Blender's world position of the camera
#                              and its focal length (for reading the renders back)
# Run once, from the project folder:
#   blender -b --factory-startup --python tools/blender/make_fbx_camera.py -- tests/data/fbx
import math
import os
import sys

import bmesh
import bpy
from mathutils import Vector

WIDTH, HEIGHT = 320, 160
FRAMES = (0, 50, 100)
TARGET = Vector((0.0, 0.0, 1.5))


def box(name, sx, sy, sz):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    verts = [bm.verts.new((((i & 1) - 0.5) * sx, (((i >> 1) & 1) - 0.5) * sy, ((i >> 2) & 1) * sz))
             for i in range(8)]
    for face in [(0, 4, 6, 2), (1, 3, 7, 5), (0, 1, 5, 4), (2, 6, 7, 3), (0, 2, 3, 1), (4, 5, 7, 6)]:
        bm.faces.new([verts[i] for i in face])
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def aim(obj, location):
    obj.location = location
    obj.rotation_euler = (TARGET - Vector(location)).to_track_quat("-Z", "Y").to_euler("XYZ")


def camera(name, lens):
    data = bpy.data.cameras.new(name)
    data.lens = lens
    data.sensor_fit = "AUTO"
    data.clip_start = 0.5
    data.clip_end = 100.0
    obj = bpy.data.objects.new(name, data)
    bpy.context.scene.collection.objects.link(obj)
    return obj


def move_location(frame):
    a = math.radians(-60.0 + 1.2 * frame)
    return (12.0 * math.cos(a), 12.0 * math.sin(a), 1.0 + 0.04 * frame)


def main():
    folder = sys.argv[sys.argv.index("--") + 1]
    bpy.ops.wm.read_factory_settings(use_empty=True)
    scene = bpy.context.scene
    scene.frame_start, scene.frame_end = 0, 100
    scene.render.fps = 24
    scene.render.resolution_x, scene.render.resolution_y = WIDTH, HEIGHT
    scene.render.resolution_percentage = 100
    scene.render.engine = "BLENDER_WORKBENCH"
    scene.display.render_aa = "OFF"
    shading = scene.display.shading
    shading.light = "FLAT"
    shading.color_type = "SINGLE"
    shading.single_color = (1.0, 1.0, 1.0)
    shading.show_object_outline = False
    scene.view_settings.view_transform = "Standard"
    world = bpy.data.worlds.new("World")
    world.color = (0.0, 0.0, 0.0)
    scene.world = world
    scene.render.image_settings.file_format = "PNG"
    scene.render.image_settings.color_mode = "BW"

    box("Box", 2.0, 1.0, 3.0)
    moving = camera("CamMove", 30.0)
    for frame in range(0, 101):
        aim(moving, move_location(frame))
        moving.data.lens = 30.0 + 0.2 * frame
        moving.keyframe_insert("location", frame=frame)
        moving.keyframe_insert("rotation_euler", frame=frame)
        moving.data.keyframe_insert("lens", frame=frame)
    still = camera("CamStill", 50.0)
    aim(still, (6.0, -8.0, 4.0))

    lines = []

    def render(obj, frame, name):
        scene.camera = obj
        scene.frame_set(frame)
        scene.render.filepath = os.path.join(folder, name)
        bpy.ops.render.render(write_still=True)
        p = obj.matrix_world.translation
        lines.append("%s %d %.6f %.6f %.6f %.6f\n" % (obj.name, frame, p.x, p.y, p.z, obj.data.lens))

    for frame in FRAMES:
        render(moving, frame, "camera_fixture_move_%03d.png" % frame)
    render(still, 0, "camera_fixture_still.png")
    with open(os.path.join(folder, "camera_fixture.txt"), "w") as f:
        f.writelines(lines)

    scene.frame_set(0)
    scene.camera = moving
    bpy.ops.export_scene.fbx(filepath=os.path.join(folder, "camera_fixture.fbx"), use_selection=False,
                             object_types={"MESH", "CAMERA"}, bake_anim=True, bake_anim_use_all_bones=False,
                             bake_anim_use_nla_strips=False, bake_anim_use_all_actions=False,
                             bake_anim_force_startend_keying=True, bake_anim_step=1.0,
                             bake_anim_simplify_factor=0.0, add_leaf_bones=False,
                             apply_scale_options="FBX_SCALE_UNITS")


main()
