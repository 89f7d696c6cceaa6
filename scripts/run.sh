#!/usr/bin/env bash
# Installs what is missing, builds the simulator and opens its window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
cmake -S . -B build -G Ninja
cmake --build build --target zr50-sim
exec ./build/simulator/qt/zr50-sim "$@"
