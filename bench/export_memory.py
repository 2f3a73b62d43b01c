#!/usr/bin/env python3
"""Peak memory of a command-line OBJ export against the geometry it writes.

    bench/export_memory.py [program] [model.vpm] [runs] [cores]

Defaults: build/bin/SylvaformDadedor, tests/data/models/large_tree.vpm, 5 runs, core 0. Cores is
one core or a comma-separated list ("3,7,11"): run i is pinned to the i-th core of the list, round
and round. Each run starts the program twice, pinned to its core: once with -h (its start-up:
libraries loaded, no model) and once exporting the model to OBJ in a temporary folder. It reports the medians of the
peak resident memory of both, the part above the start-up, and that part as a multiple of

- "geometry": the exported mesh as flat arrays, 12 bytes per position, 12 per normal, 8 per
  texture coordinate and 36 per triangle (three corners of three 4-byte indices), read from the
  OBJ's "v", "vn", "vt" and "f" lines (a quad counts as two triangles);
- "OBJ": the OBJ file's size.

Not run by CI.
"""
import os
import statistics
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
program = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "bin", "SylvaformDadedor")
model = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "tests", "data", "models", "large_tree.vpm")
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
cores = (sys.argv[4] if len(sys.argv) > 4 else "0").split(",")


def peak_kib(args, env, core):
    """Runs args pinned to the core and answers its peak resident memory in KiB."""
    process = subprocess.Popen(["taskset", "-c", core] + args, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=env)
    _, status, usage = os.wait4(process.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(args)} failed")
    return usage.ru_maxrss


def geometry_bytes(obj_path):
    counts = {"v": 0, "vn": 0, "vt": 0}
    triangles = 0
    with open(obj_path, "rb") as obj:
        for line in obj:
            tag = line.split(b" ", 1)[0].decode("ascii", "replace")
            if tag in counts:
                counts[tag] += 1
            elif tag == "f":
                triangles += max(0, len(line.split()) - 3)
    return counts["v"] * 12 + counts["vn"] * 12 + counts["vt"] * 8 + triangles * 36, counts, triangles


with tempfile.TemporaryDirectory() as work:
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
    out = os.path.join(work, "out.obj")
    start, export = [], []
    for run in range(runs):
        core = cores[run % len(cores)]
        start.append(peak_kib([program, "-h"], env, core))
        export.append(peak_kib([program, model, "-export", out], env, core))
    geometry, counts, triangles = geometry_bytes(out)
    obj_bytes = os.path.getsize(out)

mib = 1024.0 * 1024.0
start_b = statistics.median(start) * 1024.0
export_b = statistics.median(export) * 1024.0
above = export_b - start_b
print(f"{os.path.basename(model)}: {counts['v']} positions, {counts['vn']} normals, {counts['vt']} texture "
      f"coordinates, {triangles} triangles")
print(f"geometry {geometry / mib:.1f} MiB, OBJ {obj_bytes / mib:.1f} MiB")
print(f"peak resident memory (median of {runs}, cores {','.join(cores)}): start-up {start_b / mib:.1f} MiB, "
      f"export {export_b / mib:.1f} MiB, above start-up {above / mib:.1f} MiB")
print(f"above start-up: {above / geometry:.2f} x geometry, {above / obj_bytes:.2f} x OBJ")
