#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station.
# Options are passed to repeater-monitor; see ./run.sh --help.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRM_BUILD_TESTS=OFF >/dev/null
cmake --build build
[ "${1:-}" = "--demo" ] && shift && exec scripts/demo.sh "$@"  # a dozen simulated sites
if [ $# -eq 0 ]; then
  # Until the main window exists the station runs headless on the UDP server.
  set -- --headless --link udp:9000
fi
exec build/bin/repeater-monitor "$@"
