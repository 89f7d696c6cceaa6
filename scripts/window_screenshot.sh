#!/usr/bin/env bash
# Writes the window's pictures: docs/window.png, the README's picture of the window (a real
# zr50-sim window on a virtual X server, switched on and run to the altimeter page at about
# 3000 ft); docs/window-zoom2.png, the same on a high-resolution screen (QT_SCALE_FACTOR=2); and
# docs/window-replay.png, the window during a replay of the example flight. scripts/pictures.sh
# draws them, with the docs' other pictures.
# Usage: scripts/window_screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/pictures.sh --build "${1:-build}" --only window
