#!/usr/bin/env bash
# pgo_build.sh [build folder] [target...]: builds the compute files from a profile of the
# reference tree's computes (bench/README.md: "The compute files built from a profile").
# Stage one builds the compute benchmarks instrumented in the folder (default build-pgo) and
# runs them: one thread, eight threads and a first compute. Stage two reconfigures the same
# folder to build from the counts in <folder>/pgo-profile and builds the targets (default all).
# Both stages use one folder: GCC matches a function's counts by its source path.
# JOBS (default 3) sets the build's parallel jobs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$here/build-pgo}")"
shift || true
jobs="${JOBS:-3}"
profile="$build/pgo-profile"

# The flags of tools/setup.sh.
flags=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
command -v ccache >/dev/null && flags+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

cmake -S "$here" -B "$build" "${flags[@]}" -DSYLVA_PROFILE_DIR="$profile" -DSYLVA_PROFILE_GENERATE=ON
cmake --build "$build" --parallel "$jobs" --target bench_reference_tree bench_incremental
# Counts add up over runs: start from none.
rm -rf "$profile"
mkdir -p "$profile"
export OMP_WAIT_POLICY=passive
OMP_NUM_THREADS=1 "$build/bin/bench_reference_tree" --threads=1 --benchmark_filter='threads:1/' --benchmark_min_time=2
"$build/bin/bench_reference_tree" --threads=8 --benchmark_filter='threads:8/' --benchmark_min_time=1
"$build/bin/bench_incremental" --benchmark_filter='BM_FirstCompute/' --benchmark_min_time=1
if ! compgen -G "$profile/*.gcda" >/dev/null; then
  echo "pgo_build.sh: the training wrote no profile to $profile" >&2
  exit 1
fi

cmake -S "$here" -B "$build" -DSYLVA_PROFILE_GENERATE=OFF
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build "$build" --parallel "$jobs" "${targets[@]}"
