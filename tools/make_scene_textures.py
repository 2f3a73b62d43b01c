#!/usr/bin/env python3
"""Writes the textures of the view's scene objects into a data folder (run once; the outputs are
committed): "man.tga", the human figure that stands beside the height ruler for scale (64 x 128,
alpha outside the silhouette), and "Scene Objects/FanMap.dds" and "Scene Objects/LightMap.dds",
the brushed-metal maps of the wind object's and the light's indicators (uncompressed, with
mipmaps, through nvcompress from libnvtt-bin). The same run writes the same files:
    tools/make_scene_textures.py [data/app_data]
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def coverage(inside, x, y, samples=4):
    n = 0
    for sy in range(samples):
        for sx in range(samples):
            if inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                n += 1
    return n / (samples * samples)


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def figure(px, py):
    """A standing person, 128 units tall with the feet at y = 0 (y grows upwards)."""
    if math.hypot(px - 32, py - 114) < 9:  # head
        return True
    limbs = (
        ((32, 100), (32, 62), 9.5),  # torso
        ((32, 98), (18, 66), 4.0),   # arms
        ((32, 98), (46, 66), 4.0),
        ((28, 62), (25, 4), 5.0),    # legs
        ((36, 62), (39, 4), 5.0),
        ((25, 4), (19, 2), 3.0),     # feet
        ((39, 4), (45, 2), 3.0),
    )
    return any(segment_distance(px, py, a[0], a[1], b[0], b[1]) < r for a, b, r in limbs)


def write_tga(path, width, height, pixels):
    """Uncompressed 32-bit TGA, rows bottom-up; pixels as (r, g, b, a) rows from the bottom."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    body = bytearray()
    for row in pixels:
        for r, g, b, a in row:
            body += bytes((b, g, r, a))
    with open(path, "wb") as out:
        out.write(header + bytes(body))
    print("wrote", path)


def write_png(path, width, height, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    raw = b"".join(b"\0" + bytes(v for px in row for v in px) for row in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(data)


def metal(width, height, base, streaks):
    """Brushed metal: a vertical light falloff with fine horizontal streaks of fixed phases."""
    rows = []
    for y in range(height):
        shade = 0.85 + 0.15 * math.cos(math.pi * (y / (height - 1) - 0.5))
        streak = sum(a * math.sin(2 * math.pi * f * y / height + p) for f, a, p in streaks)
        rows.append([tuple(max(0, min(255, int(c * (shade + streak) + 0.5))) for c in base)] * width)
    return rows


def write_dds(png_rows, width, height, target):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "map.png")
        write_png(source, width, height, png_rows)
        subprocess.run(["nvcompress", "-silent", "-rgb", source, target], check=True)
    print("wrote", target)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "data/app_data"
    os.makedirs(os.path.join(folder, "Scene Objects"), exist_ok=True)

    rows = []
    for y in range(128):
        row = []
        for x in range(64):
            a = coverage(figure, x, y)
            row.append((96, 104, 112, int(255 * a + 0.5)))
        rows.append(row)
    write_tga(os.path.join(folder, "man.tga"), 64, 128, rows)

    write_dds(metal(64, 64, (200, 205, 212), ((7, 0.03, 0.4), (19, 0.02, 1.3))), 64, 64,
              os.path.join(folder, "Scene Objects", "FanMap.dds"))
    write_dds(metal(64, 64, (214, 206, 190), ((5, 0.03, 2.1), (23, 0.02, 0.2))), 64, 64,
              os.path.join(folder, "Scene Objects", "LightMap.dds"))


if __name__ == "__main__":
    main()
