#!/usr/bin/env bash
# Builds the compute layers and the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ and runs the unit label there (no display needed). Slower than the normal suite:
# not part of the default CI run, which has to fit two cores (.ci/run runs it as a second stage
# when SYLVA_CI_SANITIZERS=1). The unit label includes the replay of the fuzz seed corpus.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/tools/setup.sh" >/dev/null
cmake -S "$here" -B "$here/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSYLVA_ASAN=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DSYLVA_BUILD_BENCH=OFF ${CMAKE_EXTRA_ARGS:-}
cd "$here/build-asan"
# Only the programs of the unit label (and the font tool, the planted library and the archive dump that three of them use).
targets="$(ninja -t targets all | sed -n 's/^\([a-z_]*_test\): phony$/\1/p' | grep -v -E '_(gl|gui)_test$|^cmake_') SylvaformMakeBitmapFont layer_check_planted SylvaformAbcDump"
cmake --build . --parallel "$(nproc)" --target $targets
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# use_tls=0: the leak check's walk over the threads' dynamic TLS crashes on this C library
# ("Tracer caught signal 11" in the program's OpenMP threads); what only TLS holds then shows as
# a leak of its library (suppressed below for the C and Qt platform libraries that keep such caches).
export LSAN_OPTIONS="suppressions=$here/tools/sanitizer_suppressions.txt:use_tls=0"
exec ctest --output-on-failure --parallel "$(nproc)" --timeout 1200 -L unit "$@"
