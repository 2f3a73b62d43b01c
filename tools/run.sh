#!/usr/bin/env bash
# Sets up and builds the program, then runs its main job.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/tools/setup.sh"
cmake --build "$here/build" --parallel "$(nproc)" --target SylvaformDadedor
"$here/build/bin/SylvaformDadedor" -h
