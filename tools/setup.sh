#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs and configures the build in build/.
# Idempotent: packages already present are skipped; an existing build folder is reused.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qtbase5-dev libqt5opengl5-dev libqt5webkit5-dev qtbase5-dev-tools
  libglew-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils
  zlib1g-dev libpugixml-dev libfreeimage-dev libtiff-dev libopenexr-dev libhdf5-dev
  libosd-dev libnvtt-dev libnvtt-bin libglm-dev libassimp-dev assimp-utils hdf5-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libxml2-utils gzip locales fonts-dejavu-core imagemagick openexr
  clang-format clang-tidy
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A comma-decimal locale, for the tests that prove files do not depend on the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi

build_type="${BUILD_TYPE:-RelWithDebInfo}"
# Line tables only (file and line in debuggers and sanitizer reports): each of the hundred test
# programs links the libraries, and full debug info would make the build folder four times larger.
debug_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${debug_flags[@]}" "${launcher[@]}" ${CMAKE_EXTRA_ARGS:-}
