#!/bin/bash
# Measures the headless bridge (zr50-run --paced --feed --serial pty) at its 20 cycles a second:
# processor share and resident memory with a feed of 20 samples a second, then under a flood of
# datagrams; counts the sentences a second that reach the pseudo-terminal.
#   bash scripts/measure_bridge.sh [SECONDS] [FLOOD_PER_SECOND]
# Needs a build in build/ and python3 (the senders; their own processor time does not count).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-30}
FLOOD=${2:-50000}
RUN=build/simulator/run/zr50-run
PORT=$((20000 + RANDOM % 20000))
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT

printf 'on\nrun forever\n' > "$WORK/bridge.zr50"
"$RUN" --paced --feed "$PORT" --serial pty "$WORK/bridge.zr50" > /dev/null 2> "$WORK/err" &
PID=$!
until grep -q '^serial line: ' "$WORK/err"; do sleep 0.05; done
PTS=$(sed -n 's/^serial line: //p' "$WORK/err")
cat "$PTS" > "$WORK/pty" &
sleep 5  # the splash

sender() {  # RATE a second, until killed
    python3 - "$PORT" "$1" <<'PY'
import socket, sys, time
port, rate = int(sys.argv[1]), int(sys.argv[2])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
period, batch = 1.0 / rate, max(1, rate // 1000)
start, sent = time.monotonic(), 0
while True:
    for _ in range(batch):
        try:
            s.sendto(b"%.2f,500,10\n" % (900 + sent % 100), ("127.0.0.1", port))
        except BlockingIOError:
            pass
        sent += 1
    delay = start + sent * period - time.monotonic()
    if delay > 0:
        time.sleep(delay)
PY
}

ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$PID/status"; }
HZ=$(getconf CLK_TCK)

measure() {  # NAME RATE
    sender "$2" &
    local spid=$! t0 c0 b0 r0 t1 c1 b1 r1
    sleep 1
    t0=$(date +%s.%N); c0=$(ticks); b0=$(stat -c %s "$WORK/pty"); r0=$(rss)
    sleep "$SECONDS_EACH"
    t1=$(date +%s.%N); c1=$(ticks); b1=$(stat -c %s "$WORK/pty"); r1=$(rss)
    kill "$spid"; wait "$spid" 2>/dev/null || true
    # GARMIN AT sentences are 17 bytes.
    awk -v n="$1" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$HZ" -v b0="$b0" -v b1="$b1" \
        -v r0="$r0" -v r1="$r1" 'BEGIN {
        e = t1 - t0
        printf "%-26s %5.1f s  cpu %.2f%% of one core  %.2f sentences/s  rss %d -> %d kB\n",
               n, e, 100 * (c1 - c0) / hz / e, (b1 - b0) / 17 / e, r0, r1 }'
}

measure "feed at 20/s" 20
measure "flood at $FLOOD/s" "$FLOOD"
kill -TERM "$PID"
wait "$PID" && echo "SIGTERM: exit status 0"
