#!/usr/bin/env python3
# Writes the small image files of the image tests (run once; the outputs are committed).
import struct, zlib

def png(name, width, height, colour_type, depth, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    raw = b"".join(b"\0" + r for r in rows)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    open(name, "wb").write(data)

# 8-bit RGB, 2x2: top row red, green; bottom row blue, (10, 20, 30).
png("rgb24.png", 2, 2, 2, 8, [bytes([255, 0, 0, 0, 255, 0]), bytes([0, 0, 255, 10, 20, 30])])
# 8-bit RGBA, 2x1: alpha 0 and 128.
png("rgba32.png", 2, 1, 6, 8, [bytes([1, 2, 3, 0, 4, 5, 6, 128])])
# 16-bit grey, 2x1: 65535 and 0.
png("grey16.png", 2, 1, 0, 16, [struct.pack(">HH", 65535, 0)])
# 16-bit RGBA, 1x1: (65535, 32768, 0, 65535).
png("rgba64.png", 1, 1, 6, 16, [struct.pack(">HHHH", 65535, 32768, 0, 65535)])
# The 8-bit RGB picture under a misleading extension.
open("rgb24_named.dat", "wb").write(open("rgb24.png", "rb").read())
# Float RGB (portable float map, little-endian), 2x1: (2.0, -1.0, 0.5) and (0.25, 1.0, 0.0).
open("rgbf.pfm", "wb").write(b"PF\n2 1\n-1.0\n" + struct.pack("<6f", 2.0, -1.0, 0.5, 0.25, 1.0, 0.0))
# Not an image at all.
open("broken.png", "wb").write(b"\x89PNG\r\n\x1a\nthis is not a picture")
