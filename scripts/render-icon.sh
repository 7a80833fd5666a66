#!/usr/bin/env bash
# Renders res/lexibell.svg to the PNG sizes the program ships (res/icons). Needs rsvg-convert
# (Debian: librsvg2-bin); run it after changing the SVG and commit the PNGs.
set -euo pipefail
cd "$(dirname "$0")/../res"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" lexibell.svg -o "icons/lexibell-$size.png"
done
