# Small-icon drawing shared by the icon scripts: shapes are inside tests, antialiased by
# coverage over 4 x 4 samples per pixel; later layers cover earlier ones. Writes RGBA PNGs.
import math, os, struct, zlib

def png(path, rows, size):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    open(path, "wb").write(data)

def segment(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)

def triangle(px, py, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0])
    s = [side(a, b), side(b, c), side(c, a)]
    return all(v >= 0 for v in s) or all(v <= 0 for v in s)

def render(layers, size):
    # layers: list of (inside(x, y) -> bool, (r, g, b, a)).
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = a = 0.0
            for sy in range(4):
                for sx in range(4):
                    px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                    colour = None
                    for inside, c in layers:
                        if inside(px, py):
                            colour = c
                    if colour:
                        w = colour[3] / 255.0
                        r += colour[0] * w; g += colour[1] * w; b += colour[2] * w; a += w
            if a > 0:
                row += [round(r / a), round(g / a), round(b / a), round(255 * a / 16)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    return rows
