#!/usr/bin/env python3
# Draws the small icons of the colour picker into data/app_data (run once; the outputs are
# committed): "Asset Bars/undo_faded.png", a faded grey arrow turning back to the left, and
# "AppStyle/eyedropper.png", a dropper lying from the top right to the bottom left.
# Shapes are distance fields, antialiased by coverage over 4 x 4 samples per pixel.
import math, os, struct, zlib

SIZE = 16

def png(path, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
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

def render(layers):
    # layers: list of (inside(x, y) -> bool, (r, g, b, a)); later layers cover earlier ones.
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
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

def undo_faded():
    cx, cy, radius = 8.5, 9.0, 4.5
    def arc(px, py):
        d = abs(math.hypot(px - cx, py - cy) - radius)
        angle = math.degrees(math.atan2(py - cy, px - cx))  # y down: -90 is the top
        return d < 1.1 and -90 < angle <= 90  # the right half, top to bottom
    def head(px, py):
        return triangle(px, py, (8.8, 1.2), (8.8, 7.8), (4.0, 4.5))
    grey = (150, 150, 150, 170)
    return render([(arc, grey), (head, grey)])

def eyedropper():
    def glass(px, py):
        return segment(px, py, 3.0, 13.0, 9.5, 6.5) < 1.6
    def tip(px, py):
        return segment(px, py, 1.8, 14.2, 3.2, 12.8) < 0.8
    def collar(px, py):
        return segment(px, py, 8.5, 5.5, 10.5, 7.5) < 1.1 or segment(px, py, 7.6, 8.4, 11.4, 4.6) < 0.9
    def bulb(px, py):
        return segment(px, py, 10.5, 5.5, 13.0, 3.0) < 2.1
    return render([(glass, (210, 225, 235, 255)), (tip, (60, 60, 60, 255)), (collar, (90, 90, 90, 255)),
                   (bulb, (45, 45, 45, 255))])

here = os.path.dirname(os.path.abspath(__file__))
app_data = os.path.join(here, "..", "data", "app_data")
png(os.path.join(app_data, "Asset Bars", "undo_faded.png"), undo_faded())
png(os.path.join(app_data, "AppStyle", "eyedropper.png"), eyedropper())
