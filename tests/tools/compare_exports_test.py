#!/usr/bin/env python3
"""The export comparison: planted changes on a small OBJ are accepted within the tolerances and
rejected beyond them or when anything but the numbers changes; two exports of the same samples
by the program are accepted.

    compare_exports_test.py PROGRAM SAMPLES_FOLDER"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "compare_exports.py")
PROGRAM, SAMPLES = (sys.argv[1:3] + [None, None])[:2]

# A quad of size 3 x 4 (diagonal 5): positions may move by 5e-5.
OLD = ("mtllib a.mtl\no quad\nv 0 0 0\nv 3 0 0\nv 3 4 0\nv 0 4 0\nvn 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
       "usemtl bark\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1\n")

# (name, old text replaced, new text, accepted)
CASES = [
    ("same", "", "", True),
    ("position within", "v 3 4 0", "v 3.00004 4 0", True),
    ("position beyond", "v 3 4 0", "v 3.00006 4 0", False),
    ("normal within", "vn 0 0 1", "vn 0.00009 0 1", True),
    ("normal beyond", "vn 0 0 1", "vn 0.00011 0 1", False),
    ("texture coordinate within", "vt 1 1", "vt 1.000009 1", True),
    ("texture coordinate beyond", "vt 1 1", "vt 1.000011 1", False),
    ("same number, other text", "v 3 0 0", "v 3.0 0 0", True),
    ("index", "f 1/1/1 3/3/1 4/4/1", "f 1/1/1 4/4/1 3/3/1", False),
    ("material", "usemtl bark", "usemtl leaf", False),
    ("object", "o quad", "o other", False),
    ("one vertex more", "v 0 4 0\n", "v 0 4 0\nv 0 5 0\n", False),
]


def run_tool(*args):
    return subprocess.run([sys.executable, TOOL] + list(args), capture_output=True, text=True, timeout=900)


class PlantedChanges(unittest.TestCase):
    def test_table(self):
        with tempfile.TemporaryDirectory() as folder:
            old = os.path.join(folder, "old.obj")
            with open(old, "w") as f:
                f.write(OLD)
            for name, before, after, accepted in CASES:
                self.assertIn(before, OLD, name)
                new = os.path.join(folder, "new.obj")
                with open(new, "w") as f:
                    f.write(OLD.replace(before, after, 1) if before else OLD)
                result = run_tool(old, new)
                self.assertEqual(result.returncode, 0 if accepted else 1, name + "\n" + result.stdout)

    def test_folders(self):
        with tempfile.TemporaryDirectory() as folder:
            for side in ("old", "new"):
                os.makedirs(os.path.join(folder, side, "quad"))
                with open(os.path.join(folder, side, "quad", "quad.obj"), "w") as f:
                    f.write(OLD)
                with open(os.path.join(folder, side, "quad", "quad.mtl"), "w") as f:
                    f.write("newmtl bark\n")
            old, new = os.path.join(folder, "old"), os.path.join(folder, "new")
            self.assertEqual(run_tool(old, new).returncode, 0)
            # Any other file must be identical, and none may be missing on one side.
            with open(os.path.join(new, "quad", "quad.mtl"), "w") as f:
                f.write("newmtl bark \n")
            self.assertEqual(run_tool(old, new).returncode, 1)
            os.remove(os.path.join(new, "quad", "quad.mtl"))
            result = run_tool(old, new)
            self.assertEqual(result.returncode, 1)
            self.assertIn("only in old", result.stdout)


@unittest.skipUnless(PROGRAM and SAMPLES, "needs the program and the samples folder")
class ProgramExports(unittest.TestCase):
    def test_two_exports_of_samples(self):
        with tempfile.TemporaryDirectory() as folder:
            samples = os.path.join(folder, "samples")
            os.makedirs(samples)
            for name in ("two_level_tree.vpm", "leaf_tree.vpm"):
                shutil.copy(os.path.join(SAMPLES, name), samples)
            for side in ("a", "b"):
                result = run_tool("--export", PROGRAM, os.path.join(folder, side), samples)
                self.assertEqual(result.returncode, 0, result.stdout)
            result = run_tool(os.path.join(folder, "a"), os.path.join(folder, "b"))
            self.assertEqual(result.returncode, 0, result.stdout)
            self.assertIn("two_level_tree/two_level_tree.obj: accepted", result.stdout)
            # A position moved by one unit is found.
            obj = os.path.join(folder, "b", "leaf_tree", "leaf_tree.obj")
            with open(obj) as f:
                lines = f.read().split("\n")
            first = next(i for i, line in enumerate(lines) if line.startswith("v "))
            x = float(lines[first].split()[1])
            lines[first] = "v %r %s" % (x + 1.0, " ".join(lines[first].split()[2:]))
            with open(obj, "w") as f:
                f.write("\n".join(lines))
            result = run_tool(os.path.join(folder, "a"), os.path.join(folder, "b"))
            self.assertEqual(result.returncode, 1, result.stdout)
            self.assertIn("leaf_tree/leaf_tree.obj: REJECTED", result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
