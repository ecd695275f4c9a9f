#!/usr/bin/env bash
# Installs what is missing, builds, and starts the station.
# Options are passed to repeater-monitor; see ./run.sh --help.
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) the station opens its main window (log-on
# first). Without one it says so and runs headless, on the UDP server at port 9000 unless a
# --link is given.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"

scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRM_BUILD_TESTS=OFF >/dev/null
cmake --build build
[ "${1:-}" = "--demo" ] && shift && exec scripts/demo.sh "$@"  # a dozen simulated sites

windowed=1
has_link=0
for arg in "$@"; do
  case "$arg" in
    --headless|--help|-h|--version) windowed=0 ;;
    --link|--link=*) has_link=1 ;;
  esac
done
if [ "$windowed" = 1 ] && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY and WAYLAND_DISPLAY are unset): starting the headless station" >&2
  set -- --headless "$@"
  if [ "$has_link" = 0 ]; then
    set -- "$@" --link udp:9000
  fi
fi
exec build/bin/repeater-monitor "$@"
