#!/usr/bin/env bash
# Renders the station's icon (data/icons/repeater-monitor.svg) into the PNG sizes kept beside it,
# used by the window and by desktops without SVG support. Run after a change of the drawing;
# needs rsvg-convert (librsvg2-bin, in scripts/install-deps.sh).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
icons="$here/data/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "$icons/repeater-monitor-$size.png" \
    "$icons/repeater-monitor.svg"
done
