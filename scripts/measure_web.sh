#!/usr/bin/env bash
# The page's figures for docs/performance.md (scripts/measure_web.mjs says what each is): its size, load
# to the first LCD frame, the worker's share of a core at 20 cycles a second, memory over a long
# run, and the WebAssembly firmware cycle beside the native one.
#   bash scripts/measure_web.sh [MINUTES]   memory over MINUTES at x60 (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja > /dev/null
fi
cmake --build build --target zr50-run cycle_loop
node scripts/measure_web.mjs build/bench/cycle_loop build-web/simulator/web/cycle_loop.js "${1:-3}"
