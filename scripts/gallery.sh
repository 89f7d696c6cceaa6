#!/usr/bin/env bash
# Builds zr50-run and redraws the screen gallery, docs/screens/*.png, from docs/screens/gallery.zr50,
# and the window guide's animation, docs/recording/tour.gif, from docs/recording/tour.zr50.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja > /dev/null
cmake --build build --target zr50-run
./build/simulator/run/zr50-run docs/screens/gallery.zr50 > /dev/null
./build/simulator/run/zr50-run docs/recording/tour.zr50 > /dev/null
echo "gallery: $(ls docs/screens/*.png | wc -l) screens in docs/screens, and docs/recording/tour.gif"
