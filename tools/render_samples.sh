#!/usr/bin/env bash
# Pictures of the textured plant samples for the README, into docs/samples/:
#   <name>_view.png     the program's own view of the model (the main window opened on it under
#                       Xvfb with Mesa, the view cut out of a screenshot)
#   <name>_blender.png  a Cycles render of its OBJ export (ground plane, sun, camera framing the
#                       plant), where Blender is installed
# Needs the built program (build/bin/SylvaformDadedor), xvfb-run and ImageMagick.
#
#   tools/render_samples.sh [name ...]      (default: every plant sample)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
program="$here/build/bin/SylvaformDadedor"
out="$here/docs/samples"
size="${RENDER_SIZE:-480}"
wait_seconds="${RENDER_WAIT:-15}"
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(broadleaf_tree conifer palm flowering_shrub grass_clump)

[ -x "$program" ] || { echo "Build the program first: cmake --build build -j4" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (Debian package xvfb)" >&2; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

for name in "${names[@]}"; do
  model="$here/data/samples/$name.vpm"
  [ -f "$model" ] || { echo "No sample $model" >&2; exit 1; }

  # The program's view: the window at a fixed screen size, so that the view sits at a known place.
  xvfb-run -a -s "-screen 0 1600x1200x24 +extension GLX -noreset" \
    env LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb bash -c '
    "$1" "$2" >"$3/program.log" 2>&1 &
    pid=$!
    sleep "$4"
    import -window root "$3/screen.png"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
  ' _ "$program" "$model" "$work" "$wait_seconds"
  convert "$work/screen.png" -crop 720x720+390+250 +repage -resize "${size}x${size}" "$out/${name}_view.png"
  echo "$out/${name}_view.png"

  # Blender's render of the OBJ export.
  if command -v blender >/dev/null; then
    mkdir -p "$work/$name"
    "$program" "$model" -export "$work/$name/$name.obj" >"$work/export.log"
    images="$(blender -b --factory-startup -t 4 -P "$here/tools/render_sample_blender.py" -- \
      "$work/$name/$name.obj" "$out/${name}_blender.png" "$size" 2>&1 | sed -n 's/^images: //p')"
    echo "$out/${name}_blender.png ($images images found)"
    [ "${images:-0}" -gt 0 ] || { echo "Blender found no image in the export of $name" >&2; exit 1; }
  fi
done
