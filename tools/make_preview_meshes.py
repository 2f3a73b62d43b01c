#!/usr/bin/env python3
"""Writes the asset preview's data into a data folder ("Asset Bars"): the three pieces of the
material preview object as raw skin files (.skd: uint32 vertex count, 164-byte vertices,
uint32 index count, uint32 triangle indices, little-endian) and the mesh preview's alignment
help picture (mesh_visual_aids.tga, 64 x 128, 32-bit, uncompressed). The textured piece is a
sphere above the untextured pedestal, which stands on the base plate. The same run writes the
same files:
    tools/make_preview_meshes.py [data/app_data]
"""
import math
import os
import struct
import sys


def vertex(p, n, uv):
    """One 41-word skin vertex: position with occlusion 1, normal, binormal, tangent, texture
    coordinates, the position again for the level of detail, refinement weight 1, no wind, no
    anchor, word 38 at 1, id 0, opaque white."""
    t = (-n[1], n[0], 0.0) if abs(n[2]) < 0.99 else (1.0, 0.0, 0.0)
    tl = math.sqrt(sum(c * c for c in t)) or 1.0
    t = tuple(c / tl for c in t)
    b = (n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0])
    words = list(p) + [1.0] + list(n) + [0.0] + list(b) + [0.0] + list(t) + list(uv) + [0.0, 0.0]
    words += list(p) + [1.0] + [0.0] * 12 + [0.0, 0.0, 0.0, 1.0]
    return struct.pack("<39f", *words) + struct.pack("<II", 0, 0xFFFFFFFF)


def write_skd(path, vertices, indices):
    with open(path, "wb") as f:
        f.write(struct.pack("<I", len(vertices)))
        for v in vertices:
            f.write(v)
        f.write(struct.pack("<I", len(indices)))
        f.write(struct.pack("<%dI" % len(indices), *indices))


def sphere(centre, radius, rings=12, sectors=20):
    vertices, indices = [], []
    for i in range(rings + 1):
        theta = math.pi * i / rings
        for j in range(sectors + 1):
            phi = 2.0 * math.pi * j / sectors
            n = (math.sin(theta) * math.cos(phi), math.sin(theta) * math.sin(phi), math.cos(theta))
            p = tuple(centre[k] + radius * n[k] for k in range(3))
            vertices.append(vertex(p, n, (2.0 * j / sectors, 1.0 - i / rings)))
    for i in range(rings):
        for j in range(sectors):
            a = i * (sectors + 1) + j
            c = a + sectors + 1
            indices += [a, c, a + 1, a + 1, c, c + 1]
    return vertices, indices


def cylinder(z0, z1, radius, sectors=24):
    """A closed upright cylinder: the side, then the top cap."""
    vertices, indices = [], []
    for j in range(sectors + 1):
        phi = 2.0 * math.pi * j / sectors
        n = (math.cos(phi), math.sin(phi), 0.0)
        for z in (z0, z1):
            vertices.append(vertex((radius * n[0], radius * n[1], z), n, (j / sectors, z)))
    for j in range(sectors):
        a = 2 * j
        indices += [a, a + 2, a + 1, a + 1, a + 2, a + 3]
    centre = len(vertices)
    vertices.append(vertex((0.0, 0.0, z1), (0.0, 0.0, 1.0), (0.5, 0.5)))
    for j in range(sectors + 1):
        phi = 2.0 * math.pi * j / sectors
        vertices.append(vertex((radius * math.cos(phi), radius * math.sin(phi), z1), (0.0, 0.0, 1.0), (0.5, 0.5)))
    for j in range(sectors):
        indices += [centre, centre + 1 + j, centre + 2 + j]
    return vertices, indices


def plate(half, z):
    n = (0.0, 0.0, 1.0)
    corners = [(-half, -half), (half, -half), (half, half), (-half, half)]
    vertices = [vertex((x, y, z), n, ((x + half) / (2 * half), (y + half) / (2 * half))) for x, y in corners]
    return vertices, [0, 1, 2, 0, 2, 3]


def write_tga(path, width, height, pixel):
    """Uncompressed 32-bit TGA, rows from the bottom; pixel(x, y) gives (r, g, b, a), y up."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    rows = bytearray()
    for y in range(height):
        for x in range(width):
            r, g, b, a = pixel(x, y)
            rows += bytes((b, g, r, a))
    with open(path, "wb") as f:
        f.write(header + bytes(rows))


def visual_aid(x, y):
    """The alignment help: a frame, a centre line and an arrow pointing up (+y of the mesh)."""
    w, h = 64, 128
    on = x < 2 or x >= w - 2 or y < 2 or y >= h - 2 or abs(x - w // 2) < 1
    # Arrow head near the top.
    top = h - 12
    if top - 18 <= y <= top and abs(x - w // 2) <= (top - y) * 0.8:
        on = True
    return (255, 255, 255, 255) if on else (0, 0, 0, 0)


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "app_data")
    folder = os.path.join(data, "Asset Bars")
    os.makedirs(folder, exist_ok=True)
    write_skd(os.path.join(folder, "material_tex.skd"), *sphere((0.0, 0.0, 0.95), 0.62))
    write_skd(os.path.join(folder, "material_notex.skd"), *cylinder(0.05, 0.3, 0.35))
    write_skd(os.path.join(folder, "material_base.skd"), *plate(1.1, 0.05))
    write_tga(os.path.join(folder, "mesh_visual_aids.tga"), 64, 128, visual_aid)


if __name__ == "__main__":
    main()
