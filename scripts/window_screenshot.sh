#!/usr/bin/env bash
# Writes docs/window.png, the README's picture of the window: a real zr50-sim window on a virtual
# X server (xvfb-run), switched on and run to the altimeter page at about 3000 ft; and
# docs/window-zoom2.png, the same on a high-resolution screen (QT_SCALE_FACTOR=2); and
# docs/window-replay.png, the window during a replay of the example flight.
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
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$sim" --no-settings --script "$script" --unpaced
echo "wrote docs/window.png"
sed -i 's|docs/window.png|docs/window-zoom2.png|' "$script"
QT_SCALE_FACTOR=2 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1600x1200x24" "$sim" --no-settings --script "$script" --unpaced
echo "wrote docs/window-zoom2.png"

# docs/window-replay.png: the example flight replayed, its VSI zeroed on the ground (the message
# taken away, out of VSI SETUP and the main menu), then on the VSI page (F2) three minutes in,
# climbing.
cat >"$script" <<SCRIPT
replay $PWD/docs/flights/climb-and-descent.csv
on
run 80
key select
run 2
key cw
run 2
key cw
run 2
key cw
run 2
key cw
run 2
key select
run 2
key cw
run 2
key select
run 2
key f1
run 2
key select
run 2
key ccw
run 2
key select
run 2
key ccw
run 2
key ccw
run 2
key ccw
run 2
key ccw
run 2
key select
run 2
key f2
run 3400
screenshot $PWD/docs/window-replay.png
SCRIPT
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$sim" --no-settings --script "$script" --unpaced
echo "wrote docs/window-replay.png"
