#!/usr/bin/env python3
"""The export checker: on small planted files it finds each fault it reports, and on samples that
the program exports (OBJ, skinned FBX beside it, Alembic, a wind cache) it finds none; the wind
caches of one animated export in PC2, Maya and Alembic move alike, and the archive's normals
light its moved faces from the front in every frame.

    check_exports_test.py PROGRAM ABC_DUMP SAMPLES_FOLDER"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check_exports.py")
PROGRAM, ABC_DUMP, SAMPLES = (sys.argv[1:4] + [None, None, None])[:3]

QUAD = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvn 0 0 1\n"
# (name, OBJ text, fault the checker must name, or None)
OBJ_CASES = [
    ("clean quad", QUAD + "f 1//1 2//1 3//1 4//1\n", None),
    ("against its normal", QUAD + "f 1//1 4//1 3//1 2//1\n", "wound against their normals"),
    ("duplicate", QUAD + "f 1//1 2//1 3//1\nf 3//1 1//1 2//1\n", "duplicate faces"),
    ("fan of three on one edge", QUAD + "v 0.5 -1 0\nv 0.5 0 1\nf 1//1 2//1 3//1\nf 2//1 1//1 5//1\n"
     "f 1//1 2//1 6//1\n", "non-manifold edges"),
    # Two corners a hundred-millionth apart: the sliver between them and the third has no area.
    ("sliver", QUAD + "v 1 1e-8 0\nf 1//1 2//1 5//1\n", "faces without area"),
    ("thin but with area", QUAD + "v 0.5 1e-4 0\nf 1//1 2//1 5//1\n", None),
]


def run_checker(paths, *extra):
    return subprocess.run([sys.executable, CHECKER, "--strict"] + list(extra) + paths,
                          capture_output=True, text=True, timeout=600)


def pc2(frames):
    points = len(frames[0]) // 3
    data = b"POINTCACHE2\x00" + struct.pack("<iiffi", 1, points, 0.0, 1.0, len(frames))
    for frame in frames:
        data += struct.pack("<%df" % len(frame), *frame)
    return data


def mcc(frames):
    """A one-file Maya cache (32-bit chunks) of one channel."""
    def chunk(tag, body):
        return tag + struct.pack(">I", len(body)) + body + b"\x00" * (-len(body) % 4)

    def group(kind, body):
        return b"FOR4" + struct.pack(">I", len(body) + 4) + kind + body
    data = group(b"CACH", chunk(b"VRSN", b"0.1\x00"))
    for frame in frames:
        data += group(b"MYCH", chunk(b"CHNM", b"tree\x00") + chunk(b"SIZE", struct.pack(">I", len(frame) // 3)) +
                      chunk(b"FVCA", struct.pack(">%df" % len(frame), *frame)))
    return data


class PlantedFiles(unittest.TestCase):
    def test_obj_faults(self):
        with tempfile.TemporaryDirectory() as folder:
            for name, text, fault in OBJ_CASES:
                path = os.path.join(folder, name.replace(" ", "_") + ".obj")
                with open(path, "w") as f:
                    f.write(text)
                result = run_checker([path])
                if fault is None:
                    self.assertEqual(result.returncode, 0, name + "\n" + result.stdout)
                else:
                    self.assertEqual(result.returncode, 1, name + "\n" + result.stdout)
                    self.assertIn(fault, result.stdout, name)

    @unittest.skipUnless(shutil.which("h5ls"), "needs h5ls (hdf5-tools)")
    def test_damaged_hdf5_archive(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "damaged.abc")
            with open(path, "wb") as f:
                f.write(b"\x89HDF\r\n\x1a\n" + b"\x00" * 64)
            result = run_checker([path])
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertIn("unreadable archive", result.stdout)

    def test_still_and_moving_caches(self):
        with tempfile.TemporaryDirectory() as folder:
            still = os.path.join(folder, "still.pc2")
            moving = os.path.join(folder, "moving.pc2")
            with open(still, "wb") as f:
                f.write(pc2([[0, 0, 0, 1, 0, 0]] * 3))
            with open(moving, "wb") as f:
                f.write(pc2([[0, 0, 0, 1, 0, 0], [0, 0, 0, 1, 0.5, 0], [0, 0, 0, 1, 1, 0]]))
            with open(os.path.join(folder, "still.mcc"), "wb") as f:
                f.write(mcc([[0, 0, 0, 1, 0, 0]] * 3))
            with open(os.path.join(folder, "moving.mcc"), "wb") as f:
                f.write(mcc([[0, 0, 0, 1, 0, 0], [0, 0, 0, 1, 0.5, 0], [0, 0, 0, 1, 1, 0]]))
            for ext in (".pc2", ".mcc"):
                result = run_checker([os.path.join(folder, "still" + ext)])
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("the cache holds still", result.stdout)
                result = run_checker([os.path.join(folder, "moving" + ext)])
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertIn("largest displacement from frame 0: 1", result.stdout)


@unittest.skipUnless(PROGRAM and os.path.exists(PROGRAM), "the program is not built")
class Samples(unittest.TestCase):
    # The samples whose faces, skins and bands went wrong once, and a tree with wind.
    SAMPLES = ["stitch_band", "legacy_tree", "detail_tree", "zone_tree"]

    def export(self, folder, sample, target, options):
        ini = os.path.join(folder, sample + "_" + os.path.splitext(target)[1][1:] + ".ini")
        with open(ini, "w") as f:
            f.write("[Options]\n" + options)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_CONFIG_HOME=folder)
        result = subprocess.run([PROGRAM, os.path.join(SAMPLES, sample + ".vpm"), "-export",
                                 os.path.join(folder, target), "-export_options", ini],
                                capture_output=True, text=True, timeout=300, env=env)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        return result.stdout

    def test_exports_of_the_samples_have_no_fault(self):
        with tempfile.TemporaryDirectory() as folder:
            for sample in self.SAMPLES:
                self.export(folder, sample, sample + ".obj", "TextureSkipWriting=true\n")
                self.export(folder, sample, sample + ".fbx", "TextureSkipWriting=true\nIncludeBones=true\n")
            self.export(folder, "stitch_band", "stitch_band.abc", "TextureSkipWriting=true\n")
            self.export(folder, "stitch_band", "stitch_band_hdf5.abc", "TextureSkipWriting=true\nCacheAlembicFormat=1\n")
            out = self.export(folder, "two_level_tree", "wind.fbx",
                              "TextureSkipWriting=true\nAnimationWind=true\nAnimationLength=1\nAnimationFPS=12\n"
                              "CacheFBXFormat=2\nAnimationWindStrength=1\n")
            self.assertIn("  point cache \"", out)
            result = run_checker([folder], "--abc-dump", ABC_DUMP)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            for sample in self.SAMPLES:
                self.assertIn(sample + ".fbx", result.stdout)
                self.assertIn("skinned points", result.stdout)
            self.assertIn("up +Y, front +Z, right +X, unit 100 cm", result.stdout)
            self.assertIn("stitch_band.abc", result.stdout)
            self.assertRegex(result.stdout, r"stitch_band_hdf5.abc\n  HDF5 archive: [1-9][0-9]* groups")
            self.assertIn("_ai_Application=Sylvaform Dadedor", result.stdout)
            self.assertIn(".pc2", result.stdout)

    def test_wind_caches_of_every_format_move_alike(self):
        # The animated tree at 12 frames a second: its PC2, Maya and Alembic caches hold the same
        # motion, read back by the checker; frame 12 is the animation's first second.
        animation = ("TextureSkipWriting=true\nAnimationWind=true\nAnimationLength=2\nAnimationFPS=12\n"
                     "AnimationWindStrength=1\n")
        with tempfile.TemporaryDirectory() as folder:
            for name, target, extra in [("pc2", "pc2/tree.fbx", "CacheFBXFormat=2\n"),
                                        ("maya", "maya/tree.fbx", "CacheFBXFormat=1\n"),
                                        ("abc", "abc/tree.abc", "")]:
                os.makedirs(os.path.join(folder, name))
                self.export(folder, "large_tree", target, animation + extra)
            caches = [os.path.join(folder, "pc2", "tree_fpc"), os.path.join(folder, "maya", "tree_fpc"),
                      os.path.join(folder, "abc", "tree.abc")]
            result = subprocess.run([sys.executable, CHECKER, "--abc-dump", ABC_DUMP] + caches,
                                    capture_output=True, text=True, timeout=600)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            figures = {}
            current = None
            for line in result.stdout.splitlines():
                if not line.startswith(" "):
                    current = os.path.splitext(line)[1]
                elif line.strip().startswith("displacement at frame 12:"):
                    figures[current] = float(line.split(":")[1])
            self.assertEqual(sorted(figures), [".abc", ".mcx", ".pc2"], result.stdout)
            # The archive's normals follow its moved faces in every frame.
            self.assertIn("winding against normals in later samples: at most 0 faces", result.stdout)
            self.assertNotIn("wound against", result.stdout)
            self.assertGreater(figures[".pc2"], 0.0)
            for ext, figure in figures.items():
                self.assertAlmostEqual(figure, figures[".pc2"], delta=1e-3 * figures[".pc2"], msg=ext)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
