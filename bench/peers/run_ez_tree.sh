#!/usr/bin/env bash
# Side by side: ez-tree 1.1.0 in Node against our reference tree (bench_reference_tree), trees of
# about the same branch count (a trunk and three levels of branches), leaves off, branch vertices
# only.
# Installs ez-tree and three with npm into a temporary folder, then runs the two in turn, round
# after round (Node, ours on 1 thread, ours on N threads), and prints the medians and the ratios.
#
#   bench/peers/run_ez_tree.sh [bench_reference_tree] [rounds] [N threads]
#
# Defaults: build/bin/bench_reference_tree, 5 rounds, N = the number of processors. Needs node
# (v18 or later), npm with access to its registry, and python3. Not run by CI.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ours="${1:-$here/../../build/bin/bench_reference_tree}"
rounds="${2:-5}"
threads="${3:-$(nproc)}"
[ -x "$ours" ] || { echo "no benchmark program at $ours (build the bench_reference_tree target)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo "installing @dgreenheck/ez-tree@1.1.0 and three into $work" >&2
(cd "$work" && npm install --silent --no-audit --no-fund --no-save @dgreenheck/ez-tree@1.1.0 three >/dev/null)

for ((r = 1; r <= rounds; ++r)); do
  echo "round $r of $rounds" >&2
  node "$here/ez_tree_peer.mjs" "$work/node_modules" 5 >>"$work/peer.jsonl"
  for t in 1 "$threads"; do
    "$ours" --threads="$t" --benchmark_filter="BM_ReferenceTree/threads:$t/" --benchmark_repetitions=1 \
      --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
run = json.load(sys.stdin)["benchmarks"][0]
print(json.dumps({"threads": '"$t"', "branches": run["branches"], "vertices": run["vertices"],
                  "vertices_per_s": run["vertices/s"], "branches_per_s": run["branches/s"]}))' >>"$work/ours.jsonl"
  done
done

python3 - "$work/peer.jsonl" "$work/ours.jsonl" "$threads" <<'PY'
import json, statistics, sys
peer = [json.loads(l) for l in open(sys.argv[1])]
ours = [json.loads(l) for l in open(sys.argv[2])]
n = int(sys.argv[3])
def med(rows, key): return statistics.median(r[key] for r in rows)
print(f"ez-tree 1.1.0 (Node, 1 thread): {peer[0]['branches']} branches, {peer[0]['vertices']} branch vertices")
print(f"  {med(peer, 'vertices_per_s'):,.0f} vertices/s, {med(peer, 'branches_per_s'):,.0f} branches/s")
for t in sorted({1, n}):
    rows = [r for r in ours if r["threads"] == t]
    print(f"ours on {t} thread(s): {rows[0]['branches']:.0f} branches, {rows[0]['vertices']:.0f} skin vertices")
    print(f"  {med(rows, 'vertices_per_s'):,.0f} vertices/s, {med(rows, 'branches_per_s'):,.0f} branches/s")
    # Ratios pair by pair (round k of ours against round k of the peer), then the median.
    rv = statistics.median(o["vertices_per_s"] / p["vertices_per_s"] for o, p in zip(rows, peer))
    rb = statistics.median(o["branches_per_s"] / p["branches_per_s"] for o, p in zip(rows, peer))
    print(f"  ratio to ez-tree: {rv:.2f}x vertices/s, {rb:.2f}x branches/s")
PY
