#!/usr/bin/env python3
"""Writes the sketch pad's textures into a data folder (run once; the outputs are committed):
"sketch/paper.dds", a pale drawing paper with a soft fibre grain (128 x 128, uncompressed with
mipmaps, through nvcompress from libnvtt-bin), and "sketch/graphite.tga", the soft grey of a
pencil line with a grainy alpha (64 x 64). The grain comes from a fixed hash, so the same run
writes the same files:
    tools/make_sketch_textures.py [data/app_data]
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_scene_textures import write_dds, write_tga  # noqa: E402


def grain(x, y, seed):
    """A value in 0..1 from integer coordinates (a fixed integer hash)."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def smooth_grain(x, y, cell, seed, size):
    """Grain interpolated over cells of the given size, wrapping at the texture size."""
    cells = size // cell
    gx, gy = x / cell, y / cell
    x0, y0 = int(gx), int(gy)
    fx, fy = gx - x0, gy - y0
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

    def at(i, j):
        return grain(i % cells, j % cells, seed)

    top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx
    bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx
    return top * (1 - fy) + bottom * fy


def paper(size=128):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            v = 0.55 * smooth_grain(x, y, 32, 1, size) + 0.3 * smooth_grain(x, y, 8, 2, size) \
                + 0.15 * grain(x, y, 3)
            shade = 0.94 + 0.06 * v
            row.append(tuple(max(0, min(255, int(c * shade + 0.5))) for c in (228, 224, 206)))
        rows.append(row)
    return rows


def graphite(size=64):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            v = 0.6 * smooth_grain(x, y, 4, 4, size) + 0.4 * grain(x, y, 5)
            alpha = int(255 * (0.55 + 0.45 * v) + 0.5)
            grey = int(51 + 30 * (1 - v) + 0.5)
            row.append((grey, grey, grey, alpha))
        rows.append(row)
    return rows


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "data/app_data"
    sketch = os.path.join(folder, "sketch")
    os.makedirs(sketch, exist_ok=True)
    write_dds(paper(), 128, 128, os.path.join(sketch, "paper.dds"))
    write_tga(os.path.join(sketch, "graphite.tga"), 64, 64, graphite())


if __name__ == "__main__":
    main()
