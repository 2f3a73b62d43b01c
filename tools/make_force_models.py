#!/usr/bin/env python3
"""Writes the force models and their indicators (mesh vertex text, ".vxm") into a data folder.
Each model fits the box -18 .. 18 and points along -y, which the view turns onto the force's
axis. The same run writes the same files:
    tools/make_force_models.py [data/app_data]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fan_meshes import tube, write  # noqa: E402


def cone(tris, base, tip, radius, sides=16):
    """A closed cone from a disc at base to the tip."""
    ax = [tip[i] - base[i] for i in range(3)]
    length = math.sqrt(sum(c * c for c in ax))
    d = [c / length for c in ax]
    up = (0.0, 0.0, 1.0) if abs(d[2]) < 0.9 else (1.0, 0.0, 0.0)
    u = [d[1] * up[2] - d[2] * up[1], d[2] * up[0] - d[0] * up[2], d[0] * up[1] - d[1] * up[0]]
    ul = math.sqrt(sum(c * c for c in u))
    u = [c / ul for c in u]
    v = [d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2], d[0] * u[1] - d[1] * u[0]]
    slope = radius / length
    for k in range(sides):
        t0 = 2.0 * math.pi * k / sides
        t1 = 2.0 * math.pi * (k + 1) / sides
        r0 = [math.cos(t0) * u[i] + math.sin(t0) * v[i] for i in range(3)]
        r1 = [math.cos(t1) * u[i] + math.sin(t1) * v[i] for i in range(3)]
        p0 = tuple(base[i] + radius * r0[i] for i in range(3))
        p1 = tuple(base[i] + radius * r1[i] for i in range(3))
        n0 = normalised([r0[i] + slope * d[i] for i in range(3)])
        n1 = normalised([r1[i] + slope * d[i] for i in range(3)])
        nt = normalised([n0[i] + n1[i] for i in range(3)])
        s0, s1 = k / sides, (k + 1) / sides
        tris.append([(p0, n0, (s0, 0)), (tuple(tip), nt, ((s0 + s1) * 0.5, 1)), (p1, n1, (s1, 0))])
        back = tuple(-c for c in d)
        tris.append([(tuple(base), back, (0.5, 0.5)), (p1, back, (s1, 0)), (p0, back, (s0, 0))])


def normalised(a):
    length = math.sqrt(sum(c * c for c in a))
    return tuple(c / length for c in a) if length > 0 else (0.0, 1.0, 0.0)


def arrow(tris, start, end, radius, head_length, head_radius):
    """A shaft from start to a cone whose tip is at end."""
    d = normalised([end[i] - start[i] for i in range(3)])
    neck = tuple(end[i] - head_length * d[i] for i in range(3))
    tube(tris, start, neck, radius, 12)
    cone(tris, neck, end, head_radius, 16)


def polyline(tris, points, radius, sides=8):
    for a, b in zip(points, points[1:]):
        tube(tris, a, b, radius, sides)


def ring_xz(tris, radius, thickness, y=0.0, segments=32):
    points = [(radius * math.cos(2 * math.pi * k / segments), y, radius * math.sin(2 * math.pi * k / segments))
              for k in range(segments + 1)]
    polyline(tris, points, thickness, 6)


def sphere(tris, centre, radius, rings=10, sides=16):
    def point(i, k):
        phi = math.pi * i / rings
        theta = 2 * math.pi * k / sides
        n = (math.sin(phi) * math.cos(theta), math.cos(phi), math.sin(phi) * math.sin(theta))
        return tuple(centre[j] + radius * n[j] for j in range(3)), n, (k / sides, i / rings)

    for i in range(rings):
        for k in range(sides):
            a, b, c, e = point(i, k), point(i + 1, k), point(i + 1, k + 1), point(i, k + 1)
            tris.append([a, b, c])
            tris.append([a, c, e])


def models():
    out = {}
    direction = []
    arrow(direction, (0.0, 16.0, 0.0), (0.0, -17.0, 0.0), 2.2, 9.0, 5.5)
    out["DirectionForce.vxm"] = direction

    indicator = []
    arrow(indicator, (0.0, 17.5, 0.0), (0.0, -17.5, 0.0), 0.5, 4.0, 1.6)
    out["DirectionForceIndicator.vxm"] = indicator

    # A horseshoe whose poles face -y.
    magnet = []
    arc = [(9.0 * math.cos(math.pi * k / 16), 6.0 + 9.0 * math.sin(math.pi * k / 16), 0.0) for k in range(17)]
    polyline(magnet, arc, 3.2, 12)
    tube(magnet, (9.0, 6.0, 0.0), (9.0, -14.0, 0.0), 3.2, 12)
    tube(magnet, (-9.0, 6.0, 0.0), (-9.0, -14.0, 0.0), 3.2, 12)
    out["MagnetForce.vxm"] = magnet

    # A ring around the axis, the shared indicator of the point-like forces.
    magnet_indicator = []
    ring_xz(magnet_indicator, 16.0, 0.5)
    out["MagnetForceIndicator.vxm"] = magnet_indicator

    # A knotted, wandering line.
    gnarl = []
    points = []
    for k in range(41):
        t = k / 40.0
        y = 16.0 - 32.0 * t
        points.append((6.0 * math.sin(7.0 * t) * math.cos(3.0 * t), y, 6.0 * math.sin(5.0 * t + 1.0)))
    polyline(gnarl, points, 1.8, 10)
    out["GnarlForce.vxm"] = gnarl
    out["GnarlForceIndicator.vxm"] = indicator

    # A helix about the axis.
    twist = []
    helix = [(8.0 * math.cos(4 * math.pi * k / 48), 15.0 - 30.0 * k / 48, 8.0 * math.sin(4 * math.pi * k / 48))
             for k in range(49)]
    polyline(twist, helix, 1.8, 10)
    tube(twist, (0.0, 16.0, 0.0), (0.0, -16.0, 0.0), 1.2, 10)
    out["TwistForce.vxm"] = twist
    out["TwistForceIndicator.vxm"] = indicator

    # An arrow that curls back on itself.
    curl = []
    spiral = [(10.0 * (1 - k / 40.0) * math.cos(3 * math.pi * k / 40), -4.0 * k / 40.0,
               10.0 * (1 - k / 40.0) * math.sin(3 * math.pi * k / 40)) for k in range(41)]
    polyline(curl, spiral, 1.8, 10)
    arrow(curl, (0.0, -4.0, 0.0), (0.0, -17.0, 0.0), 1.6, 6.0, 4.0)
    out["CurlForce.vxm"] = curl
    out["CurlForceIndicator.vxm"] = indicator

    # A plate across the axis with an arrow through it.
    planar = []
    for z0, z1 in ((-12.0, 12.0),):
        corners = [(-12.0, 0.0, z0), (12.0, 0.0, z0), (12.0, 0.0, z1), (-12.0, 0.0, z1)]
        for n, order in (((0.0, 1.0, 0.0), (0, 2, 1, 0, 3, 2)), ((0.0, -1.0, 0.0), (0, 1, 2, 0, 2, 3))):
            uv = ((0, 0), (1, 0), (1, 1), (0, 1))
            for i in range(0, 6, 3):
                planar.append([(corners[j], n, uv[j]) for j in order[i:i + 3]])
    arrow(planar, (0.0, 12.0, 0.0), (0.0, -16.0, 0.0), 1.6, 6.0, 4.0)
    out["PlanarForce.vxm"] = planar
    out["PlanarForceIndicator.vxm"] = indicator

    # A U-turn.
    ret = []
    u_turn = [(8.0 * math.cos(math.pi * k / 16), 8.0 + 8.0 * math.sin(math.pi * k / 16), 0.0) for k in range(17)]
    polyline(ret, u_turn, 1.8, 10)
    tube(ret, (8.0, 8.0, 0.0), (8.0, -6.0, 0.0), 1.8, 10)
    arrow(ret, (-8.0, 8.0, 0.0), (-8.0, -16.0, 0.0), 1.8, 6.0, 4.0)
    out["ReturnForce.vxm"] = ret

    # A sun: a ball with rays.
    sun = []
    sphere(sun, (0.0, 0.0, 0.0), 7.0)
    for k in range(8):
        t = 2 * math.pi * k / 8
        tube(sun, (9.0 * math.cos(t), 0.0, 9.0 * math.sin(t)), (15.0 * math.cos(t), 0.0, 15.0 * math.sin(t)), 1.2, 8)
    tube(sun, (0.0, 9.0, 0.0), (0.0, 15.0, 0.0), 1.2, 8)
    tube(sun, (0.0, -9.0, 0.0), (0.0, -15.0, 0.0), 1.2, 8)
    out["SeasonLightForce.vxm"] = sun

    # A cone opening along the axis.
    knockout = []
    cone(knockout, (0.0, -14.0, 0.0), (0.0, 14.0, 0.0), 12.0, 24)
    out["knockout_force.vxm"] = knockout
    return out


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "data/app_data"
    target = os.path.join(folder, "Force Models")
    os.makedirs(target, exist_ok=True)
    for name, tris in sorted(models().items()):
        write(os.path.join(target, name), tris)


if __name__ == "__main__":
    main()
