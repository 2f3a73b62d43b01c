#!/usr/bin/env python3
"""Writes the light's indicator meshes (mesh vertex text, ".vxm") into a data folder: the body
(an arrow along +y, which the view turns towards the light), the diffuse disc at its head, the
ambient ring around it and the highlight tip. The same run writes the same files:
    tools/make_light_meshes.py [data/app_data]
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_fan_meshes import tube, write  # noqa: E402


def ring_around_y(tris, y, radius, thickness, segments=32):
    """A ring of short tubes around the y axis in the plane at height y."""
    import math
    for k in range(segments):
        t0 = 2.0 * math.pi * k / segments
        t1 = 2.0 * math.pi * (k + 1) / segments
        a = (radius * math.cos(t0), y, radius * math.sin(t0))
        b = (radius * math.cos(t1), y, radius * math.sin(t1))
        tube(tris, a, b, thickness, 6)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "data/app_data"
    target = os.path.join(folder, "Scene Objects")
    os.makedirs(target, exist_ok=True)
    body = []
    tube(body, (0.0, -0.55, 0.0), (0.0, 0.25, 0.0), 0.045)
    tube(body, (0.0, -0.6, 0.0), (0.0, -0.5, 0.0), 0.09)
    write(os.path.join(target, "Light.vxm"), body)
    diffuse = []
    tube(diffuse, (0.0, 0.25, 0.0), (0.0, 0.36, 0.0), 0.24, 24)
    write(os.path.join(target, "LightDiffuse.vxm"), diffuse)
    ambient = []
    ring_around_y(ambient, 0.3, 0.38, 0.02)
    write(os.path.join(target, "LightAmbient.vxm"), ambient)
    highlight = []
    tube(highlight, (0.0, 0.36, 0.0), (0.0, 0.46, 0.0), 0.08, 16)
    write(os.path.join(target, "LightHighlight.vxm"), highlight)


if __name__ == "__main__":
    main()
