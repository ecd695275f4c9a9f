#!/usr/bin/env bash
# Saves a picture of every window of the station into docs/screenshots/ (or the folder given):
# the real windows on a small data folder with a simulated unit reporting, drawn on a virtual
# display (xvfb-run). Each window area registers its pictures in tools/screenshots/*_shots.cpp.
#
#   scripts/screenshots.sh [NAME ...]      only the named pictures (see --list)
#   scripts/screenshots.sh --list
#
# Environment: BUILD_DIR (default: build-shots/ in the repository; an existing build folder is
# used as configured), OUT_DIR (default
# docs/screenshots/), JOBS for the build (default 2).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$repo/build-shots}"
out="${OUT_DIR:-$repo/docs/screenshots}"

"$repo/scripts/install-deps.sh"
# A build folder given in BUILD_DIR is used as it is configured.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRM_BUILD_TESTS=OFF \
    -DRM_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j"${JOBS:-2}" --target screenshots

if [ "${1:-}" = "--list" ]; then
  exec "$build/bin/screenshots" --list
fi
mkdir -p "$out"
# A screen large enough for the maximised main window; the same fonts every time.
unset QT_QPA_PLATFORM
exec xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/screenshots" "$out" "$@"
