#!/usr/bin/env bash
# Sets up and builds the program, then runs its main job: a headless command-line export of a
# sample model to OBJ (with its MTL, material file and textures), printing where the files
# went; then, with a display, opens the model in the main window.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/tools/setup.sh"
cmake --build "$here/build" --parallel "$(nproc)" --target SylvaformDadedor
sample="${1:-$here/data/samples/broadleaf_tree.vpm}"
out="$here/build/export/$(basename "${sample%.*}").obj"
mkdir -p "$(dirname "$out")"
"$here/build/bin/SylvaformDadedor" "$sample" -export "$out"
echo "Files in $(dirname "$out"):"
ls -l "$(dirname "$out")"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$here/build/bin/SylvaformDadedor" "$sample"
fi
echo "No display (DISPLAY is not set): the window is not opened."
