#!/usr/bin/env bash
# check_icons.sh STAGE: every hicolor icon is a PNG with an alpha channel at the size its folder
# names (a theme lookup trusts the folder), and every usual menu size is there.
set -euo pipefail
stage=$1
for size in 16 22 24 32 48 64 128 256; do
  icon="$stage/share/icons/hicolor/${size}x${size}/apps/org.zr50sim.Simulator.png"
  description=$(file -b "$icon")
  if [[ "$description" != "PNG image data, $size x $size, 8-bit/color RGBA"* ]]; then
    echo "$icon: $description" >&2
    exit 1
  fi
done
