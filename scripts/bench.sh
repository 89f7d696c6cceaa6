#!/usr/bin/env bash
# Builds in Release and runs every benchmark: the Google Benchmark programs (measurement and
# sentence per cycle, drawing per flight page, firmware_cycle per screen, presenting a frame in the
# window), zr50-run on 1,000,000 cycles, and the running window's processor load and memory.
# Figures go to standard output. Usage: bash scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF > /dev/null
cmake --build "$build"

for bench in "$build"/bench/*_bench "$build"/simulator/qt/present_bench; do
  echo "== ${bench##*/}"
  QT_QPA_PLATFORM=offscreen "$bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    2>&1 | grep -E '^Benchmark|_median' || true
done

echo "== zr50-run, 1,000,000 cycles with serial output"
printf 'slider vsi 2000\non\nslider pressure 3000\nrun 1000080\n' > "$build/million.zr50"
/usr/bin/time -f 'wall %e s, user %U s, peak memory %M kB' "$build/simulator/run/zr50-run" "$build/million.zr50" > /dev/null

echo "== the window under Xvfb"
bash scripts/measure_window.sh "$build"
