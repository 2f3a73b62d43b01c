#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite. The GL and widget tests run under a
# virtual X server (Xvfb with Mesa's software renderer), started here.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/tools/setup.sh"
cmake --build "$here/build" --parallel "$(nproc)"
cd "$here/build"
export LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb
# OpenMP workers wait as the program's do (its executable chooses passive waiting): spinning
# workers of one test program would take the cores of the others running beside it.
if [ -z "${OMP_WAIT_POLICY:-}" ] && [ -z "${GOMP_SPINCOUNT:-}" ]; then
  export OMP_WAIT_POLICY=passive
fi
# -noreset: the server would otherwise reset whenever its last client leaves, and refuse the
# tests that connect meanwhile.
exec xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX -noreset" \
  ctest --output-on-failure --parallel "$(nproc)" --timeout 600 "$@"
