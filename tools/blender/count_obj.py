# Imports an OBJ file into an empty Blender scene and prints what Blender made of it: per object
# its vertices, faces and texture-coordinate corners, and per material its faces with their
# bounding box (Blender's axes, as the importer turns the file's Y up into Z up). Run:
#   blender -b --factory-startup --python tools/blender/count_obj.py -- file.obj
import sys

import bpy


def main():
    path = sys.argv[sys.argv.index("--") + 1]
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.wm.obj_import(filepath=path)
    for obj in bpy.context.scene.objects:
        if obj.type != "MESH":
            continue
        mesh = obj.data
        uv = len(mesh.uv_layers[0].data) if mesh.uv_layers else 0
        print("object %s: %d vertices, %d faces, %d uv corners" % (obj.name, len(mesh.vertices), len(mesh.polygons), uv))
        for index, material in enumerate(mesh.materials):
            faces = [p for p in mesh.polygons if p.material_index == index]
            points = [obj.matrix_world @ mesh.vertices[v].co for p in faces for v in p.vertices]
            if not points:
                continue
            lo = [min(p[k] for p in points) for k in range(3)]
            hi = [max(p[k] for p in points) for k in range(3)]
            print("  material %s: %d faces, from (%.3f, %.3f, %.3f) to (%.3f, %.3f, %.3f)"
                  % (material.name if material else "-", len(faces), *lo, *hi))


main()
