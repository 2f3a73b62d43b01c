# Writes tests/data/fbx/blender_fixture.fbx with Blender's own FBX exporter, the outside-made
# counterpart of the FBX mesh sample's file: a box "Cube" of 1 x 1.5 x 3 (long along Blender's
# Z, its up axis) whose six faces each have texture coordinates of their own (24 in all), a
# square "Other" of side 2 beside it, a small triangle "anchor_1" above the box, and a camera.
# Run once, from the project folder:
#   blender -b --factory-startup --python tools/blender/make_fbx_fixture.py -- tests/data/fbx/blender_fixture.fbx
import sys

import bmesh
import bpy


def mesh_object(name, verts, faces, uv_faces=None, location=(0.0, 0.0, 0.0)):
    mesh = bpy.data.meshes.new(name)
    bm = bmesh.new()
    bverts = [bm.verts.new(v) for v in verts]
    bfaces = [bm.faces.new([bverts[i] for i in face]) for face in faces]
    if uv_faces is not None:
        layer = bm.loops.layers.uv.new("UVMap")
        for face, uvs in zip(bfaces, uv_faces):
            for loop, uv in zip(face.loops, uvs):
                loop[layer].uv = uv
    bm.to_mesh(mesh)
    bm.free()
    obj = bpy.data.objects.new(name, mesh)
    obj.location = location
    bpy.context.scene.collection.objects.link(obj)
    return obj


def main():
    out = sys.argv[sys.argv.index("--") + 1]
    bpy.ops.wm.read_factory_settings(use_empty=True)
    sx, sy, sz = 1.0, 1.5, 3.0
    verts = [(((i & 1) - 0.5) * sx, (((i >> 1) & 1) - 0.5) * sy, ((i >> 2) & 1) * sz) for i in range(8)]
    faces = [(0, 4, 6, 2), (1, 3, 7, 5), (0, 1, 5, 4), (2, 6, 7, 3), (0, 2, 3, 1), (4, 5, 7, 6)]
    uv_faces = []
    for f in range(6):
        u0, u1 = f / 6.0, (f + 1) / 6.0
        uv_faces.append([(u0, 0.0), (u1, 0.0), (u1, 1.0), (u0, 1.0)])
    mesh_object("Cube", verts, faces, uv_faces)
    mesh_object("Other", [(-1, -1, 0), (1, -1, 0), (1, 1, 0), (-1, 1, 0)], [(0, 1, 2, 3)],
                [[(0, 0), (1, 0), (1, 1), (0, 1)]], location=(3.0, 0.0, 0.0))
    mesh_object("anchor_1", [(0, 0, 0), (0.1, 0, 0), (0, 0.1, 0)], [(0, 1, 2)], location=(0.0, 0.0, 3.5))
    camera = bpy.data.objects.new("Camera", bpy.data.cameras.new("Camera"))
    camera.location = (0.0, -12.0, 2.0)
    camera.rotation_euler = (1.5, 0.0, 0.0)
    bpy.context.scene.collection.objects.link(camera)
    bpy.ops.export_scene.fbx(filepath=out, use_selection=False, object_types={"MESH", "CAMERA"},
                             bake_anim=False, add_leaf_bones=False)


main()
