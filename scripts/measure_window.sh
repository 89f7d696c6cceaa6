#!/usr/bin/env bash
# Measures the running window on a virtual X server (needs xvfb-run and a built zr50-sim):
#   processor load at the normal 20 cycles a second, over 1200 cycles (60 s) after the splash;
#   processor load and resident memory at x60 (1200 cycles a second) over 100,000 cycles;
#   resident memory added by 100,000 cycles run unpaced, after 1000 cycles to warm up;
#   the same two loads replaying docs/flights/climb-and-descent.csv, with the resident memory
#   over a whole replay at x60 (the communication window keeps up without growing);
#   the time from the program's start to the window's first paint;
#   processor load at 20 cycles a second and resident memory at x60 over 100,000 cycles with the
#   sentences going to a pseudo-terminal that nobody reads (its queue fills, then all are dropped).
# Usage: scripts/measure_window.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
sim="${1:-build}/simulator/qt/zr50-sim"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The script's own serial lines on standard output are off: what is measured is the window.
inputs='serial off
slider pressure 2400
slider vsi 2300
slider oat 2600'

run_window() {
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$sim" --no-settings --script "$1" "${@:2}" 2>/dev/null
}

printf '%s\non\nrun 100\ncpu\nrun 1200\ncpu\nclose\n' "$inputs" >"$work/cpu.txt"
run_window "$work/cpu.txt" | awk 'BEGIN { n = 0 }
  /^cpu:/ { cpu[n] = $2; wall[n] = $5; n++ }
  END {
    c = cpu[1] - cpu[0]; w = wall[1] - wall[0]
    printf "paced: 1200 cycles in %.1f s (%.1f a second), %d ms processor time: %.2f%% of one core\n",
           w / 1000, 1200000 / w, c, 100 * c / w
  }'

printf '%s\non\nrun 1080\nrss\nrun 100000\nrss\nclose\n' "$inputs" >"$work/memory.txt"
run_window "$work/memory.txt" --unpaced | awk 'BEGIN { n = 0 }
  /^rss:/ { rss[n++] = $2 }
  END { printf "unpaced: resident memory %d kB after 1000 cycles, %d kB after 100,000 more: %+d kB\n", rss[0], rss[1], rss[1] - rss[0] }'

printf '%s\non\nrun 1080\nrss\ncpu\nrun 12000\ncpu\nrun 88000\nrss\nclose\n' "$inputs" >"$work/x60.txt"
run_window "$work/x60.txt" --speed 60 | awk 'BEGIN { n = 0; m = 0 }
  /^cpu:/ { cpu[n] = $2; wall[n] = $5; n++ }
  /^rss:/ { rss[m++] = $2 }
  END {
    c = cpu[1] - cpu[0]; w = wall[1] - wall[0]
    printf "x60: 12,000 cycles in %.1f s (%.0f a second), %d ms processor time: %.2f%% of one core\n",
           w / 1000, 12000000 / w, c, 100 * c / w
    printf "x60: resident memory %d kB after 1000 cycles, %d kB after 100,000 more: %+d kB\n", rss[0], rss[1], rss[1] - rss[0]
  }'

replay="serial off
replay docs/flights/climb-and-descent.csv"
printf '%s\non\nrun 100\ncpu\nrun 1200\ncpu\nclose\n' "$replay" >"$work/replay_cpu.txt"
run_window "$work/replay_cpu.txt" | awk 'BEGIN { n = 0 }
  /^cpu:/ { cpu[n] = $2; wall[n] = $5; n++ }
  END {
    c = cpu[1] - cpu[0]; w = wall[1] - wall[0]
    printf "replay x1: 1200 cycles in %.1f s, %d ms processor time: %.2f%% of one core\n", w / 1000, c, 100 * c / w
  }'

printf '%s\non\nrun 1080\nrss\ncpu\nrun 12000\ncpu\nrun 8000\nrss\nclose\n' "$replay" >"$work/replay_x60.txt"
run_window "$work/replay_x60.txt" --speed 60 | awk 'BEGIN { n = 0; m = 0 }
  /^cpu:/ { cpu[n] = $2; wall[n] = $5; n++ }
  /^rss:/ { rss[m++] = $2 }
  END {
    c = cpu[1] - cpu[0]; w = wall[1] - wall[0]
    printf "replay x60: 12,000 cycles in %.1f s (%.0f a second), %d ms processor time: %.2f%% of one core\n",
           w / 1000, 12000000 / w, c, 100 * c / w
    printf "replay x60: resident memory %d kB after 1000 cycles, %d kB at the flight end 20,000 later: %+d kB\n", rss[0], rss[1], rss[1] - rss[0]
  }'

# The pty's queue takes about 1200 sentences: the first 1200 cycles are sent, the next all dropped.
printf '%s\non\nrun 100\ncpu\nrun 1200\ncpu\nrun 1200\ncpu\nclose\n' "$inputs" >"$work/pty_cpu.txt"
run_window "$work/pty_cpu.txt" --serial pty | awk 'BEGIN { n = 0; split("sent,dropped", what, ",") }
  /^cpu:/ { cpu[n] = $2; wall[n] = $5; n++ }
  END {
    for (i = 1; i <= 2; i++) {
      c = cpu[i] - cpu[i - 1]; w = wall[i] - wall[i - 1]
      printf "pty, nobody reading: 1200 cycles %s in %.1f s, %d ms processor time: %.2f%% of one core\n",
             what[i], w / 1000, c, 100 * c / w
    }
  }'

run_window "$work/x60.txt" --speed 60 --serial pty | awk 'BEGIN { m = 0 }
  /^rss:/ { rss[m++] = $2 }
  END { printf "pty, nobody reading, x60: resident memory %d kB after 1000 cycles, %d kB after 100,000 more: %+d kB\n", rss[0], rss[1], rss[1] - rss[0] }'

printf 'startup\nclose\n' >"$work/startup.txt"
for i in 1 2 3; do run_window "$work/startup.txt"; done | sed 's/^startup: /start-up: /'
