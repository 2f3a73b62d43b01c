# Blender script of tools/render_samples.sh: imports one OBJ export with Blender's default OBJ
# importer (File > Import > Wavefront, which feeds the opacity map's alpha to the shader's alpha),
# stands it on a ground plane under a sun and renders it with Cycles from a camera that frames
# the plant.
#
#   blender -b --factory-startup -P tools/render_sample_blender.py -- model.obj picture.png [size]
#
# Prints "images: N" (the pictures the import found) so that the caller can check that the
# export's textures were found.
import math
import sys

import bpy
from mathutils import Vector

argv = sys.argv[sys.argv.index("--") + 1:]
obj_path, out_path = argv[0], argv[1]
size = int(argv[2]) if len(argv) > 2 else 480

bpy.ops.wm.read_factory_settings(use_empty=True)
bpy.ops.wm.obj_import(filepath=obj_path)
meshes = [o for o in bpy.context.scene.objects if o.type == "MESH"]
# Pictures found: a file that is missing loads with no size.
print("images: %d" % sum(1 for image in bpy.data.images if image.source == "FILE" and image.size[0] > 0))

# Cut-out materials: the imported alpha is used as coverage, both sides shade alike.
for material in bpy.data.materials:
    material.blend_method = "CLIP"
    material.shadow_method = "CLIP"
    if material.node_tree is None:
        continue
    nodes, links = material.node_tree.nodes, material.node_tree.links
    principled = next((n for n in nodes if n.type == "BSDF_PRINCIPLED"), None)
    if principled is None:
        continue
    principled.inputs["Specular"].default_value = 0.2
    principled.inputs["Roughness"].default_value = 0.7
    # Leaves let light through: a cut-out's colour also shines as translucency, so that a leaf
    # seen from its shaded side is not black. Transparency stays the picture's alpha.
    colour = principled.inputs["Base Color"].links
    alpha = principled.inputs["Alpha"].links
    output = next((n for n in nodes if n.type == "OUTPUT_MATERIAL"), None)
    if not colour or not alpha or output is None:
        continue
    translucent = nodes.new("ShaderNodeBsdfTranslucent")
    links.new(colour[0].from_socket, translucent.inputs["Color"])
    leaf = nodes.new("ShaderNodeMixShader")
    leaf.inputs["Fac"].default_value = 0.35
    links.new(principled.outputs["BSDF"], leaf.inputs[1])
    links.new(translucent.outputs["BSDF"], leaf.inputs[2])
    cut = nodes.new("ShaderNodeMixShader")
    links.new(alpha[0].from_socket, cut.inputs["Fac"])
    links.new(nodes.new("ShaderNodeBsdfTransparent").outputs["BSDF"], cut.inputs[1])
    links.new(leaf.outputs["Shader"], cut.inputs[2])
    links.new(cut.outputs["Shader"], output.inputs["Surface"])

lo = Vector((math.inf,) * 3)
hi = Vector((-math.inf,) * 3)
for o in meshes:
    for corner in o.bound_box:
        p = o.matrix_world @ Vector(corner)
        lo = Vector(map(min, lo, p))
        hi = Vector(map(max, hi, p))
centre = (lo + hi) * 0.5
extent = hi - lo
radius = max(extent.length * 0.5, 1e-3)

# Ground plane under the plant.
bpy.ops.mesh.primitive_plane_add(size=radius * 60.0, location=(centre.x, centre.y, lo.z))
ground = bpy.context.active_object
ground_material = bpy.data.materials.new("Ground")
ground_material.use_nodes = True
ground_bsdf = ground_material.node_tree.nodes["Principled BSDF"]
ground_bsdf.inputs["Base Color"].default_value = (0.32, 0.27, 0.2, 1.0)
ground_bsdf.inputs["Roughness"].default_value = 1.0
ground.data.materials.append(ground_material)

# Sun and sky.
# The sun shines from above the camera's right shoulder, so that the side in view is lit and the
# shadow falls beside the plant.
bpy.ops.object.light_add(type="SUN")
sun = bpy.context.active_object
sun.data.energy = 4.0
sun.rotation_euler = (-Vector((1.0, -0.5, 1.1)).normalized()).to_track_quat("-Z", "Y").to_euler()
world = bpy.data.worlds.new("Sky")
world.use_nodes = True
world.node_tree.nodes["Background"].inputs["Color"].default_value = (0.55, 0.68, 0.85, 1.0)
world.node_tree.nodes["Background"].inputs["Strength"].default_value = 1.0
bpy.context.scene.world = world

# Camera a little above the middle, looking at the plant from the front-side.
bpy.ops.object.camera_add()
camera = bpy.context.active_object
camera.data.lens = 50.0
fov = camera.data.angle
distance = radius / math.tan(fov * 0.5) * 1.0
direction = Vector((0.6, -1.0, 0.12)).normalized()
camera.location = centre + direction * distance
camera.rotation_euler = (centre - camera.location).to_track_quat("-Z", "Y").to_euler()
bpy.context.scene.camera = camera

scene = bpy.context.scene
scene.render.engine = "CYCLES"
scene.cycles.samples = 24
scene.cycles.use_denoising = False
scene.cycles.max_bounces = 4
# Many cut-out layers overlap in a crown; too few transparent bounces would show them black.
scene.cycles.transparent_max_bounces = 64
scene.render.resolution_x = size
scene.render.resolution_y = size
scene.render.film_transparent = False
scene.view_settings.view_transform = "Filmic"
scene.render.image_settings.file_format = "PNG"
scene.render.filepath = out_path
bpy.ops.render.render(write_still=True)
