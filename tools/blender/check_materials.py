# Imports OBJ and FBX exports, one at a time into an empty scene, with Blender's default
# importers (File > Import > Wavefront and FBX) and prints what their materials became:
#   file <path>
#   material <name> metallic <value> alpha <source> <smallest>
#   image <name> found|missing <path>
# <source> is "none" when nothing feeds the shader's alpha, else the image socket that does
# ("Alpha" or "Color"); <smallest> is the smallest value that socket gives over the image
# (1 for an opaque picture, -1 without a source). Run:
#   blender -b --factory-startup --python tools/blender/check_materials.py -- file.obj file.fbx ...
import sys

import bpy


def smallest(image, socket):
    width, height = image.size
    if width == 0 or height == 0:
        return -1.0
    pixels = [0.0] * (width * height * 4)
    image.pixels.foreach_get(pixels)
    channel = 3 if socket == "Alpha" else 0
    return min(pixels[channel::4])


def check(path):
    bpy.ops.wm.read_factory_settings(use_empty=True)
    if path.lower().endswith(".obj"):
        bpy.ops.wm.obj_import(filepath=path)
    else:
        bpy.ops.import_scene.fbx(filepath=path)
    print("file %s" % path)
    for material in bpy.data.materials:
        if material.node_tree is None:
            continue
        principled = next((n for n in material.node_tree.nodes if n.type == "BSDF_PRINCIPLED"), None)
        if principled is None:
            continue
        source, value = "none", -1.0
        links = principled.inputs["Alpha"].links
        if links and links[0].from_node.type == "TEX_IMAGE" and links[0].from_node.image is not None:
            source = links[0].from_socket.name
            value = smallest(links[0].from_node.image, source)
        print("material %s metallic %g alpha %s %g" % (material.name, principled.inputs["Metallic"].default_value,
                                                       source, value))
    for image in bpy.data.images:
        if image.source != "FILE":
            continue
        # The size is that of the picture loaded from the file; a file not found has none.
        print("image %s %s %s" % (image.name, "found" if image.size[0] > 0 else "missing", image.filepath))


for argument in sys.argv[sys.argv.index("--") + 1:]:
    check(argument)
