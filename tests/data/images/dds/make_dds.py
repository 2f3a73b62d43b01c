#!/usr/bin/env python3
# Writes the DDS fixtures of the texture tests from small PNG sources, with nvcompress and
# nvassemble (Debian's libnvtt-bin); run once in this folder, the outputs are committed.
# The sources' colours lie on one line through colour space and move along it linearly down
# and across the picture (three times faster down), so that block compression and mipmaps keep
# them close while a row, block or level turned the wrong way round differs by far more than
# the tests' tolerance. Alpha falls from top to bottom.
import os, struct, subprocess, zlib

def png(name, w, h, pix):
    rows = [b"\0" + b"".join(bytes(pix(x, y)) for x in range(w)) for y in range(h)]  # y = 0 at the top
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xffffffff)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(b"".join(rows))) + chunk(b"IEND", b"")
    open(name, "wb").write(data)

def gradient(w, h, alpha):
    def pixel(x, y):
        t = (x + 3 * y) / ((w - 1) + 3 * (h - 1))
        return (round(40 + 160 * t), round(20 + 230 * t), round(200 - 150 * t),
                round(255 - 191 * y / (h - 1)) if alpha else 255)
    return pixel

def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)

png("opaque_16x12.png", 16, 12, gradient(16, 12, False))
png("opaque_16x4.png", 16, 4, gradient(16, 4, False))
png("alpha_16x16.png", 16, 16, gradient(16, 16, True))
png("alpha_16x12.png", 16, 12, gradient(16, 12, True))

run("nvcompress", "-bc1", "opaque_16x12.png", "dxt1_16x12.dds")          # 5 levels: 12, 6, 3, 1, 1 tall
run("nvcompress", "-bc1", "-nomips", "opaque_16x4.png", "dxt1_16x4.dds")  # mipmap count 0
run("nvcompress", "-bc2", "-alpha", "alpha_16x16.png", "dxt3_16x16.dds")
run("nvcompress", "-bc3", "-alpha", "alpha_16x16.png", "dxt5_16x16.dds")
run("nvcompress", "-rgb", "-alpha", "alpha_16x12.png", "bgra_16x12.dds")  # 32-bit, alpha flag

def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]

def put_u32(data, at, v):
    struct.pack_into("<I", data, at, v)

# A short chain: the DXT5 file's first three levels and a mipmap count of 3.
d = bytearray(open("dxt5_16x16.dds", "rb").read())
put_u32(d, 28, 3)
open("dxt5_16x16_short.dds", "wb").write(bytes(d[:128 + 16 * 16 + 4 * 16 + 1 * 16]))

# Uncompressed without the alpha flag: the 32-bit file with its alpha bytes dropped.
d = bytearray(open("bgra_16x12.dds", "rb").read())
header, pixels = d[:128], d[128:]
put_u32(header, 20, 16 * 3)         # pitch
put_u32(header, 80, 0x40)           # RGB, no alpha
put_u32(header, 88, 24)             # bit count
put_u32(header, 104, 0)             # alpha mask
bgr = bytearray()
for i in range(0, len(pixels), 4):
    bgr += pixels[i:i + 3]
open("bgr_16x12.dds", "wb").write(bytes(header + bgr))

# A cube map of six faces (nvassemble stores them uncompressed).
faces = []
for i in range(6):
    faces.append("face%d.png" % i)
    png(faces[-1], 16, 16, lambda x, y, i=i: (40 * i, 16 * y, 255 - 16 * x, 255))
run("nvassemble", "-cube", *faces)
os.rename("output.dds", "cube_16.dds")
for f in faces:
    os.remove(f)

# Not a DDS file: the DXT1 file with a wrong magic.
d = bytearray(open("dxt1_16x12.dds", "rb").read())
d[0:4] = b"DDX "
open("bad_magic.dds", "wb").write(bytes(d))
