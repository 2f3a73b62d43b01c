#!/usr/bin/env bash
# Side by side: ez-tree 1.1.0 in Node against our reference tree (bench_reference_tree), trees of
# about the same branch count (a trunk and three levels of branches), leaves off, branch vertices
# only.
#
#   bench/peers/run_ez_tree.sh [bench_reference_tree] [rounds] [N threads]
#
# Defaults: build/bin/bench_reference_tree, one round per allowed core, N = 8 (or every allowed
# core when fewer).
# Processors of one machine differ in speed, so every round pins both programs to the same core
# (taskset) and the next round moves to the next core: round r runs Node and ours on 1 thread on
# core c_r, then ours on N threads on the N cores c_r .. c_r+N-1. The ratios are taken round by
# round (same core, same moment), then the median is reported.
# BUSY=1 runs a busy loop on every allowed core during our runs (1 and N threads), for the
# speed-up a loaded machine gets; it slows everything else on the machine while it lasts.
# Installs ez-tree and three with npm into bench/peers/node_modules (package.json here) when they
# are missing. Needs node (v18 or later), npm, taskset and python3. Not run by CI.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ours="${1:-$here/../../build/bin/bench_reference_tree}"
mapfile -t cores < <(python3 -c 'import os; print(*sorted(os.sched_getaffinity(0)), sep="\n")')
rounds="${2:-${#cores[@]}}"
threads="${3:-$((${#cores[@]} < 8 ? ${#cores[@]} : 8))}"
[ -x "$ours" ] || { echo "no benchmark program at $ours (build the bench_reference_tree target)" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset is missing (util-linux)" >&2; exit 1; }
((threads <= ${#cores[@]})) || { echo "$threads threads but only ${#cores[@]} cores allowed" >&2; exit 1; }

if [ ! -f "$here/node_modules/@dgreenheck/ez-tree/build/ez-tree.es.js" ]; then
  echo "installing @dgreenheck/ez-tree and three into $here/node_modules" >&2
  (cd "$here" && npm install --silent --no-audit --no-fund >/dev/null)
fi

work="$(mktemp -d)"
busy=()
stop_busy() { for p in "${busy[@]}"; do kill "$p" 2>/dev/null || true; done; busy=(); }
trap 'stop_busy; rm -rf "$work"' EXIT
export OMP_WAIT_POLICY=passive

# ours THREADS CORELIST ROUND: one process, one thread count, pinned to the cores.
ours_run() {
  taskset -c "$2" "$ours" --threads="$1" --benchmark_filter="BM_ReferenceTree/threads:$1/" --benchmark_repetitions=1 \
    --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
run = json.load(sys.stdin)["benchmarks"][0]
print(json.dumps({"round": '"$3"', "threads": '"$1"', "cores": "'"$2"'", "branches": run["branches"],
                  "vertices": run["vertices"], "vertices_per_s": run["vertices/s"],
                  "branches_per_s": run["branches/s"]}))' >>"$work/ours.jsonl"
}

for ((r = 0; r < rounds; ++r)); do
  n=${#cores[@]}
  core=${cores[$((r % n))]}
  set_n=()
  for ((k = 0; k < threads; ++k)); do set_n+=("${cores[$(((r + k) % n))]}"); done
  list_n=$(IFS=,; echo "${set_n[*]}")
  echo "round $((r + 1)) of $rounds: core $core, $threads threads on cores $list_n" >&2
  taskset -c "$core" node "$here/ez_tree_peer.mjs" "$here/node_modules" 5 |
    python3 -c 'import json, sys; d = json.load(sys.stdin); d["round"] = '"$r"'; print(json.dumps(d))' >>"$work/peer.jsonl"
  if [ "${BUSY:-0}" = 1 ]; then
    for c in "${cores[@]}"; do taskset -c "$c" sh -c 'while :; do :; done' & busy+=($!); done
  fi
  ours_run 1 "$core" "$r"
  [ "$threads" -eq 1 ] || ours_run "$threads" "$list_n" "$r"
  stop_busy
done

python3 - "$work/peer.jsonl" "$work/ours.jsonl" "$threads" "${BUSY:-0}" <<'PY'
import json, statistics, sys
peer = {r["round"]: r for r in map(json.loads, open(sys.argv[1]))}
ours = [json.loads(l) for l in open(sys.argv[2])]
n, busy = int(sys.argv[3]), sys.argv[4] == "1"
one = {r["round"]: r for r in ours if r["threads"] == 1}
many = {r["round"]: r for r in ours if r["threads"] == n}
def med(values): return statistics.median(list(values))
def spread(values):
    v = sorted(values)
    return f"{v[0]:.2f}-{v[-1]:.2f}"
p0 = next(iter(peer.values()))
print(f"{len(peer)} rounds, each pinned to one core (rotating); ratios per round, then the median")
print(f"ez-tree 1.1.0 (Node, 1 core): {p0['branches']} branches, {p0['vertices']} branch vertices,"
      f" median {med(r['vertices_per_s'] for r in peer.values()):,.0f} vertices/s")
rows = [(1, one)] + ([(n, many)] if n != 1 else [])
for t, side in rows:
    s0 = next(iter(side.values()))
    print(f"ours on {t} thread(s), {t} core(s){' beside a busy loop on every core' if busy else ''}:"
          f" {s0['branches']:.0f} branches, {s0['vertices']:.0f} skin vertices,"
          f" median {med(r['vertices_per_s'] for r in side.values()):,.0f} vertices/s")
    rv = [side[k]["vertices_per_s"] / peer[k]["vertices_per_s"] for k in side if k in peer]
    rb = [side[k]["branches_per_s"] / peer[k]["branches_per_s"] for k in side if k in peer]
    print(f"  to ez-tree on one core: {med(rv):.2f}x vertices/s ({spread(rv)}), {med(rb):.2f}x branches/s ({spread(rb)})")
if n != 1:
    su = [many[k]["vertices_per_s"] / one[k]["vertices_per_s"] for k in many if k in one]
    print(f"speed-up of {n} threads on {n} cores over 1 thread on the first of them: {med(su):.2f} ({spread(su)})")
PY
