#!/usr/bin/env python3
"""Writes the wind object's indicator meshes (mesh vertex text, ".vxm") into a data folder:
the fan body (a hub along +x, a guard ring and a stand) and its four blades, which turn about
the x axis. The same run writes the same files:
    tools/make_fan_meshes.py [data/app_data]
"""
import math
import os
import sys


def tube(tris, a, b, radius, sides=16):
    """A closed cylinder from point a to point b (both on the x axis or parallel to it)."""
    ax = (b[0] - a[0], b[1] - a[1], b[2] - a[2])
    length = math.sqrt(sum(c * c for c in ax))
    d = tuple(c / length for c in ax)
    # Two axes across d.
    up = (0.0, 0.0, 1.0) if abs(d[2]) < 0.9 else (1.0, 0.0, 0.0)
    u = (d[1] * up[2] - d[2] * up[1], d[2] * up[0] - d[0] * up[2], d[0] * up[1] - d[1] * up[0])
    ul = math.sqrt(sum(c * c for c in u))
    u = tuple(c / ul for c in u)
    v = (d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0])

    def ring(p, k):
        t = 2.0 * math.pi * k / sides
        n = tuple(math.cos(t) * u[i] + math.sin(t) * v[i] for i in range(3))
        return tuple(p[i] + radius * n[i] for i in range(3)), n

    for k in range(sides):
        (p0, n0), (p1, n1) = ring(a, k), ring(a, k + 1)
        (q0, _), (q1, _) = ring(b, k), ring(b, k + 1)
        s0, s1 = k / sides, (k + 1) / sides
        tris.append([(p0, n0, (s0, 0)), (q0, n0, (s0, 1)), (q1, n1, (s1, 1))])
        tris.append([(p0, n0, (s0, 0)), (q1, n1, (s1, 1)), (p1, n1, (s1, 0))])
        back = tuple(-c for c in d)
        tris.append([(a, back, (0.5, 0.5)), (p1, back, (s1, 0)), (p0, back, (s0, 0))])
        tris.append([(b, d, (0.5, 0.5)), (q0, d, (s0, 1)), (q1, d, (s1, 1))])


def guard_ring(tris, radius, thickness, segments=32):
    """A ring of short tubes around the x axis in the plane x = 0."""
    for k in range(segments):
        t0 = 2.0 * math.pi * k / segments
        t1 = 2.0 * math.pi * (k + 1) / segments
        a = (0.0, radius * math.cos(t0), radius * math.sin(t0))
        b = (0.0, radius * math.cos(t1), radius * math.sin(t1))
        tube(tris, a, b, thickness, 6)


def blades(tris, count=4, inner=0.1, outer=0.46, width=0.16, pitch=0.35):
    for k in range(count):
        t = 2.0 * math.pi * k / count
        c, s = math.cos(t), math.sin(t)
        corners = []
        for r, w in ((inner, -width * 0.5), (outer, -width), (outer, width), (inner, width * 0.5)):
            # Along the radius (c, s) in the yz plane, across it (-s, c), tilted by the pitch in x.
            y = r * c - w * s * math.cos(pitch)
            z = r * s + w * c * math.cos(pitch)
            x = w * math.sin(pitch)
            corners.append((x, y, z))
        e1 = [corners[1][i] - corners[0][i] for i in range(3)]
        e2 = [corners[3][i] - corners[0][i] for i in range(3)]
        n = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
        nl = math.sqrt(sum(q * q for q in n))
        n = tuple(q / nl for q in n)
        m = tuple(-q for q in n)
        uv = ((0, 0), (1, 0), (1, 1), (0, 1))
        for normal, order in ((n, (0, 1, 2, 0, 2, 3)), (m, (0, 2, 1, 0, 3, 2))):
            for i in range(0, 6, 3):
                tris.append([(corners[j], normal, uv[j]) for j in order[i:i + 3]])


def facing(tri):
    """The triangle wound counter-clockwise seen from the side its vertex normals point to."""
    (p0, n0, _), (p1, n1, _), (p2, n2, _) = tri
    e1 = [p1[i] - p0[i] for i in range(3)]
    e2 = [p2[i] - p0[i] for i in range(3)]
    c = (e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0])
    if sum(c[i] * (n0[i] + n1[i] + n2[i]) for i in range(3)) < 0:
        return [tri[0], tri[2], tri[1]]
    return tri


def write(path, tris):
    tris = [facing(tri) for tri in tris]
    with open(path, "w", newline="\n") as out:
        out.write("%d\n" % len(tris))
        for tri in tris:
            for p, n, t in tri:
                out.write("%.5f %.5f %.5f %.5f %.5f %.5f %.5f %.5f\n" % (p + n + t))
    print("wrote", path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "data/app_data"
    target = os.path.join(folder, "Scene Objects")
    os.makedirs(target, exist_ok=True)
    body = []
    tube(body, (-0.25, 0.0, 0.0), (0.12, 0.0, 0.0), 0.09)
    guard_ring(body, 0.5, 0.025)
    tube(body, (-0.05, 0.0, -0.5), (-0.05, 0.0, -0.85), 0.03)
    write(os.path.join(target, "Fan.vxm"), body)
    fan_blades = []
    blades(fan_blades)
    write(os.path.join(target, "FanBlades.vxm"), fan_blades)


if __name__ == "__main__":
    main()
