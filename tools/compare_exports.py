#!/usr/bin/env python3
"""Compares two sets of exports of the same models, old against new, within set tolerances.

    tools/compare_exports.py OLD NEW
    tools/compare_exports.py --export PROGRAM FOLDER [SAMPLES_FOLDER]

OLD and NEW are two files or two folders; folders are paired by relative path (searched
recursively, in name order), and a file on one side only is a fault. An OBJ pair is accepted
when both have the same lines in the same order except for the numbers of their "v", "vn" and
"vt" lines, and those differ by at most:

- positions: 1e-5 of the model's size (the diagonal of the old file's bounding box);
- normals: 1e-4 in each component;
- texture coordinates: 1e-5 in each component.

So counts, faces and their indices, objects, groups and material assignments ("usemtl") must be
identical. Every other file (MTL, material lists, textures) must be identical byte for byte.
The exit code is 0 when every pair is accepted, 1 otherwise; each pair prints one line with the
largest deviations.

--export writes the OBJ export of every model (*.vpm) of SAMPLES_FOLDER (default: the plants
of data/samples and the test models of tests/data/models) into FOLDER, one subfolder per model, with the program's command line, so that
two builds' exports can be compared. Python standard library only.
"""
import math
import os
import subprocess
import sys
import tempfile

POSITION_TOLERANCE = 1e-5  # of the model's size
NORMAL_TOLERANCE = 1e-4
TEXCOORD_TOLERANCE = 1e-5
NUMBERED = {b"v": 3, b"vn": 3, b"vt": 2}


def read_obj(path):
    """The file's lines split into (tag, fields); answers the lines and the bounding box."""
    lines = []
    low = [math.inf] * 3
    high = [-math.inf] * 3
    with open(path, "rb") as f:
        for raw in f:
            fields = raw.split()
            tag = fields[0] if fields else b""
            if tag in NUMBERED:
                try:
                    values = [float(x) for x in fields[1:]]
                except ValueError:
                    values = None
                lines.append((tag, values, raw))
                if tag == b"v" and values is not None and len(values) >= 3:
                    for k in range(3):
                        low[k] = min(low[k], values[k])
                        high[k] = max(high[k], values[k])
            else:
                lines.append((tag, None, raw.rstrip(b"\r\n")))
    size = math.sqrt(sum((h - l) ** 2 for l, h in zip(low, high))) if low[0] <= high[0] else 0.0
    return lines, size


def compare_obj(old_path, new_path):
    """Answers (accepted, text)."""
    old, size = read_obj(old_path)
    new, _ = read_obj(new_path)
    if len(old) != len(new):
        return False, f"{len(old)} lines against {len(new)}"
    limits = {b"v": POSITION_TOLERANCE * size, b"vn": NORMAL_TOLERANCE, b"vt": TEXCOORD_TOLERANCE}
    worst = {b"v": 0.0, b"vn": 0.0, b"vt": 0.0}
    for number, (a, b) in enumerate(zip(old, new), start=1):
        tag = a[0]
        if tag != b[0]:
            return False, f"line {number}: {a[2][:60]!r} against {b[2][:60]!r}"
        if tag not in NUMBERED:
            if a[2] != b[2]:
                return False, f"line {number}: {a[2][:60]!r} against {b[2][:60]!r}"
            continue
        if a[1] is None or b[1] is None or len(a[1]) != len(b[1]):
            if a[2] != b[2]:
                return False, f"line {number}: {a[2][:60]!r} against {b[2][:60]!r}"
            continue
        deviation = max((abs(x - y) for x, y in zip(a[1], b[1])), default=0.0)
        if not deviation <= limits[tag]:
            return False, (f"line {number}: {tag.decode()} differs by {deviation:.3g}, more than "
                           f"{limits[tag]:.3g}")
        worst[tag] = max(worst[tag], deviation)
    return True, (f"positions within {worst[b'v']:.3g} (limit {limits[b'v']:.3g}), normals within "
                  f"{worst[b'vn']:.3g}, texture coordinates within {worst[b'vt']:.3g}")


def files_under(root):
    if os.path.isfile(root):
        return [""]
    found = []
    for folder, subfolders, names in os.walk(root):
        subfolders.sort()
        for name in sorted(names):
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def compare(old_root, new_root):
    old_files = files_under(old_root)
    new_files = files_under(new_root)
    faults = 0
    for relative in sorted(set(old_files) | set(new_files)):
        old_path = os.path.join(old_root, relative) if relative else old_root
        new_path = os.path.join(new_root, relative) if relative else new_root
        label = relative or os.path.basename(new_root)
        if relative not in old_files or relative not in new_files:
            print(f"{label}: only in {'new' if relative not in old_files else 'old'}")
            faults += 1
            continue
        if old_path.lower().endswith(".obj"):
            accepted, text = compare_obj(old_path, new_path)
        else:
            with open(old_path, "rb") as a, open(new_path, "rb") as b:
                accepted = a.read() == b.read()
            text = "identical" if accepted else "differs (compared byte for byte)"
        print(f"{label}: {'accepted' if accepted else 'REJECTED'}: {text}")
        faults += 0 if accepted else 1
    print(f"{len(set(old_files) | set(new_files)) - faults} accepted, {faults} rejected")
    return 0 if faults == 0 else 1


def export_samples(program, folder, sample_folders):
    os.makedirs(folder, exist_ok=True)
    failed = 0
    models = sorted((name, samples) for samples in sample_folders for name in os.listdir(samples))
    with tempfile.TemporaryDirectory() as config:
        env = dict(os.environ, XDG_CONFIG_HOME=config)
        for name, samples in models:
            if not name.endswith(".vpm"):
                continue
            model = name[:-4]
            out = os.path.join(folder, model)
            os.makedirs(out, exist_ok=True)
            result = subprocess.run([program, os.path.join(samples, name), "-export", os.path.join(out, model + ".obj")],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, timeout=600)
            if result.returncode != 0:
                print(f"{name}: the export failed ({result.returncode})")
                failed += 1
    return 0 if failed == 0 else 1


def main(argv):
    if len(argv) >= 3 and argv[0] == "--export":
        here = os.path.dirname(os.path.abspath(__file__))
        samples = [argv[3]] if len(argv) > 3 else [os.path.join(here, "..", "data", "samples"),
                                                   os.path.join(here, "..", "tests", "data", "models")]
        return export_samples(argv[1], argv[2], samples)
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if os.path.isdir(argv[0]) != os.path.isdir(argv[1]) or not os.path.exists(argv[0]) or not os.path.exists(argv[1]):
        print("OLD and NEW must be two files or two folders", file=sys.stderr)
        return 2
    return compare(argv[0], argv[1])


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
