#!/usr/bin/env bash
# CI's checks beside the test suite:
# 1. the libraries that use a precompiled header compiled without it (build-nopch/, -O0), so
#    that a file that compiles only through the precompiled header is found;
# 2. the files with per-target vector kernels compiled by clang too (tools/run_fuzz.sh builds
#    with it); a file it cannot compile fails the run;
# 3. clang-tidy (.clang-tidy: bug-prone and performance checks) on the C++ files changed since
#    SYLVA_CHECK_BASE (origin/main unless set; the last commit when there is no such branch),
#    with that build's compile commands. Findings are printed as warnings and do not fail the run
#    (fixing one may change results, which must stay the same); a file clang cannot compile,
#    or a missing clang-tidy, fails it.
#     tools/run_checks.sh [file...]    (files: tidy these instead of the changed ones)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
build="$here/build-nopch"
command -v clang-tidy >/dev/null || { echo "clang-tidy is missing: run tools/setup.sh"; exit 1; }

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
# -O0 and no debug information: only whether each file compiles on its own is asked here.
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DCMAKE_C_FLAGS_DEBUG=-O0 \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DSYLVA_BUILD_TESTS=OFF -DSYLVA_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
# The libraries that build with a precompiled header (the others build without one anyway).
libraries=(lumcommon sylva_core sylva_export sylva_generators sylva_document sylva_ui)
cmake --build "$build" --parallel "${SYLVA_CHECK_JOBS:-$(nproc)}" --target "${libraries[@]}"
echo "The libraries compile without precompiled headers."

# The files with per-target vector kernels (and those that include one) compiled by clang as well:
# tools/run_fuzz.sh builds with clang, which refuses vector code that GCC takes (a vector returned
# between a function with the vector's instructions and one without).
if ! command -v clang++ >/dev/null || ! echo '#include <omp.h>' | clang++ -fopenmp -x c++ -fsyntax-only - 2>/dev/null; then
  echo "clang with OpenMP is missing: the kernels are not compiled by clang."
else
  mapfile -t kernels < <(python3 - "$build" "$here" <<'PY'
import functools, json, os, re, shlex, sys
build, here = sys.argv[1], sys.argv[2]
marked = re.compile(r"__attribute__\(\((?:[^)]*,\s*)?target\(")
def text_of(path):
    try:
        return open(path, errors="replace").read()
    except OSError:
        return ""
@functools.lru_cache(maxsize=None)
def header_has_kernels(path):
    return marked.search(text_of(path)) is not None
for e in json.load(open(os.path.join(build, "compile_commands.json"))):
    f = e["file"]
    if not f.startswith(here + "/") or f.startswith(build + "/") or not f.endswith(".cpp"):
        continue
    text = text_of(f)
    headers = [os.path.join(here, h) for h in re.findall(r'^#include "([^"]+)"', text, re.M)]
    if marked.search(text) or any(header_has_kernels(h) for h in headers):
        args = shlex.split(e["command"])
        out = args.index("-o")
        args = ["clang++"] + args[1:out] + ["-o", "/dev/null"] + args[out + 2:]
        print(shlex.join(args + ["-Wno-unknown-warning-option", "-w"]))
PY
  )
  [ ${#kernels[@]} -gt 0 ] || { echo "No file with per-target kernels found in the compile commands."; exit 1; }
  echo "clang on ${#kernels[@]} file(s) with per-target kernels."
  printf '%s\n' "${kernels[@]}" | (cd "$build" && xargs -d '\n' -n 1 -P "${SYLVA_CHECK_JOBS:-$(nproc)}" sh -c 'eval "$0"') ||
    { echo "clang cannot compile a file with per-target kernels (above)."; exit 1; }
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  base="${SYLVA_CHECK_BASE:-origin/main}"
  git rev-parse -q --verify "$base" >/dev/null || base=HEAD~1
  mapfile -t files < <(git diff --name-only --diff-filter=AM "$(git merge-base "$base" HEAD)" -- \
    '*.cpp' | grep -Ev '^(tests|bench|tools)/' || true)
fi
# Only the files the build compiles (a header is tidied through the files that include it).
mapfile -t files < <(for f in "${files[@]}"; do
  grep -q "\"file\": \"$here/$f\"" "$build/compile_commands.json" && echo "$f"; done || true)
if [ ${#files[@]} -eq 0 ]; then
  echo "clang-tidy: no changed source file to check."
  exit 0
fi
echo "clang-tidy on ${#files[@]} file(s)."
status=0
printf '%s\n' "${files[@]}" | xargs -P "${SYLVA_CHECK_JOBS:-$(nproc)}" -n 4 \
  clang-tidy -p "$build" --quiet || status=1
exit $status
