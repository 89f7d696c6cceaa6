#!/usr/bin/env bash
# Writes docs/window.png, the README's picture of the window: a real zr50-sim window on a virtual
# X server (xvfb-run), switched on and run to the altimeter page at about 3000 ft; and
# docs/window-zoom2.png, the same on a high-resolution screen (QT_SCALE_FACTOR=2).
# Usage: scripts/window_screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
sim="${1:-build}/simulator/qt/zr50-sim"
script=$(mktemp)
trap 'rm -f "$script"' EXIT
cat >"$script" <<SCRIPT
slider vsi 0
slider oat 2300
on
slider pressure 2950
run 200
screenshot $PWD/docs/window.png
SCRIPT
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$sim" --script "$script" --unpaced
echo "wrote docs/window.png"
sed -i 's|docs/window.png|docs/window-zoom2.png|' "$script"
QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" "$sim" --script "$script" --unpaced
echo "wrote docs/window-zoom2.png"
