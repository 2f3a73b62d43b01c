#!/usr/bin/env python3
"""Writes the target generator's two gizmo meshes (OBJ) into a data folder: "laser.obj", a slim
cone pointing along +z (the laser's direction) on a short shaft, and "closest.obj", a small
octahedron. Unit size about the origin; the target scales them by its size. The same run
writes the same files:
    tools/make_target_gizmos.py [data/app_data]
"""
import math
import os
import sys


def write_obj(path, title, vertices, normals, faces):
    with open(path, "w", newline="\n") as f:
        f.write("# %s\n" % title)
        for v in vertices:
            f.write("v %.6f %.6f %.6f\n" % v)
        for n in normals:
            f.write("vn %.6f %.6f %.6f\n" % n)
        for face in faces:
            f.write("f " + " ".join("%d//%d" % (a + 1, b + 1) for a, b in face) + "\n")


def unit(v):
    length = math.sqrt(sum(c * c for c in v))
    return tuple(c / length for c in v) if length > 0.0 else v


def laser():
    sides = 12
    vertices, normals, faces = [], [], []

    def ring(z, r):
        first = len(vertices)
        for k in range(sides):
            t = 2.0 * math.pi * k / sides
            vertices.append((r * math.cos(t), r * math.sin(t), z))
        return first

    # Shaft from z = -0.5 to 0.2, cone from 0.2 to 1.
    base, top, cone = ring(-0.5, 0.06), ring(0.2, 0.06), ring(0.2, 0.2)
    tip = len(vertices)
    vertices.append((0.0, 0.0, 1.0))
    for k in range(sides):
        t = 2.0 * math.pi * (k + 0.5) / sides
        normals.append((math.cos(t), math.sin(t), 0.0))
    for k in range(sides):
        t = 2.0 * math.pi * (k + 0.5) / sides
        normals.append(unit((math.cos(t), math.sin(t), 0.25)))
    down, up = len(normals), len(normals) + 1
    normals.extend([(0.0, 0.0, -1.0), (0.0, 0.0, 1.0)])
    for k in range(sides):
        j = (k + 1) % sides
        faces.append([(base + k, k), (base + j, k), (top + j, k)])
        faces.append([(base + k, k), (top + j, k), (top + k, k)])
        faces.append([(cone + k, sides + k), (cone + j, sides + k), (tip, sides + k)])
        faces.append([(cone + j, down), (cone + k, down), (top + k, down)])
        faces.append([(cone + j, down), (top + k, down), (top + j, down)])
        if 0 < k < sides - 1:
            faces.append([(base, down), (base + j, down), (base + k, down)])
    del up
    return vertices, normals, faces


def closest():
    r = 0.5
    vertices = [(r, 0, 0), (-r, 0, 0), (0, r, 0), (0, -r, 0), (0, 0, r), (0, 0, -r)]
    vertices = [tuple(float(c) for c in v) for v in vertices]
    tris = [(0, 2, 4), (2, 1, 4), (1, 3, 4), (3, 0, 4), (2, 0, 5), (1, 2, 5), (3, 1, 5), (0, 3, 5)]
    normals, faces = [], []
    for a, b, c in tris:
        n = unit(tuple(vertices[a][i] + vertices[b][i] + vertices[c][i] for i in range(3)))
        normals.append(n)
        m = len(normals) - 1
        faces.append([(a, m), (b, m), (c, m)])
    return vertices, normals, faces


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "data/app_data"
    os.makedirs(folder, exist_ok=True)
    write_obj(os.path.join(folder, "laser.obj"), "Target gizmo: laser", *laser())
    write_obj(os.path.join(folder, "closest.obj"), "Target gizmo: closest point", *closest())
    print("wrote laser.obj and closest.obj in %s" % folder)


if __name__ == "__main__":
    main()
