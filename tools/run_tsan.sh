#!/usr/bin/env bash
# Builds the unit test programs that run work on several threads with ThreadSanitizer (clang,
# with LLVM's OpenMP runtime and its Archer tool, so that OpenMP barriers and tasks are seen) in
# build-tsan/ and runs their thread tests: the tests that compare one and many threads or that
# start threads of their own. Any report fails the run; the reports are in build-tsan/tsan/. A
# failed test is listed but does not fail the run: the timing tests cannot hold under the sanitizer,
# which runs the compute ten times slower (the shell's legacy sample alone takes over ten minutes).
#   tools/run_tsan.sh [gtest filter]      (default: the thread tests and the collision solve's)
# Not part of the default CI run (slow); JOBS sets the build's parallel jobs (default 3).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
filter="${1:-*Thread*:*Parallel*:*Worker*:CollisionSolveTest.*}"
"$here/tools/setup.sh" >/dev/null
cmake -S "$here" -B "$here/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLVA_TSAN=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DSYLVA_BUILD_BENCH=OFF ${CMAKE_EXTRA_ARGS:-} >/dev/null
programs=(lumcommon_source_test dadedor_node_core_test dadedor_generation_test dadedor_assets_test
  dadedor_branch_test dadedor_leaves_test dadedor_spine_test dadedor_surfaces_test dadedor_details_test
  dadedor_tree_model_test dadedor_tree_geometry_test dadedor_exporters_test dadedor_document_test
  dadedor_render_tools_test dadedor_shell_test)
cmake --build "$here/build-tsan" --parallel "${JOBS:-3}" --target "${programs[@]}" SylvaformDadedor
archer="$(ls /usr/lib/llvm-*/lib/libarcher.so 2>/dev/null | sort -V | tail -n 1 || true)"
export OMP_TOOL_LIBRARIES="$archer"
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:history_size=4:suppressions=$here/tools/tsan_suppressions.txt${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
export XDG_CONFIG_HOME="$(mktemp -d)" QT_QPA_PLATFORM=offscreen
logs="$here/build-tsan/tsan"
rm -rf "$logs" && mkdir -p "$logs"
failed=0
for p in "${programs[@]}"; do
  log="$logs/$p.txt"
  rc=0
  (cd "$here/build-tsan" && "bin/$p" --gtest_filter="$filter" >"$log" 2>&1) || rc=$?
  races="$(grep -c '^WARNING: ThreadSanitizer' "$log" || true)"
  echo "$p: exit $rc, $races reports"
  if [ "$races" -ne 0 ]; then failed=1; fi
done
exit "$failed"
