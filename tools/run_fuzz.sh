#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz/ and fuzzes one target, starting from its seed corpus in tests/data/fuzz/<target>/
# (new inputs go to build-fuzz/corpus/<target>/, crashes to build-fuzz/crashes/).
#   tools/run_fuzz.sh <target> [seconds]     targets: model obj vxm raw_xml_mesh skd asset_library dds fbx
# A crash file can be replayed with: SYLVA_FUZZ_TARGET=<target> build-fuzz/bin/sylva_fuzz <file>
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
target="${1:?usage: tools/run_fuzz.sh <target> [seconds]}"
seconds="${2:-900}"
"$here/tools/setup.sh" >/dev/null
cmake -S "$here" -B "$here/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DSYLVA_ASAN=ON -DSYLVA_FUZZ=ON \
  -DSYLVA_BUILD_BENCH=OFF ${CMAKE_EXTRA_ARGS:-}
cmake --build "$here/build-fuzz" --parallel "${JOBS:-2}" --target sylva_fuzz
mkdir -p "$here/build-fuzz/corpus/$target" "$here/build-fuzz/crashes"
export SYLVA_FUZZ_TARGET="$target" QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$here/tools/sanitizer_suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
exec "$here/build-fuzz/bin/sylva_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$here/build-fuzz/crashes/$target-" \
  "$here/build-fuzz/corpus/$target" "$here/tests/data/fuzz/$target"
