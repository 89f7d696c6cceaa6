#!/bin/bash
# Measures the headless X-Plane bridge (zr50-run --paced --xplane --serial pty) at its 20 cycles a
# second: processor share and resident memory while a stand-in X-Plane answers at 20 a second,
# then while it floods the client's port with answers; counts the sentences a second that reach
# the pseudo-terminal, and checks that SIGTERM ends it with status 0 after the rate-0 requests.
#   bash scripts/measure_xplane_bridge.sh [SECONDS] [FLOOD_PER_SECOND]
# Needs a build in build/ and python3 (the stand-in; its own processor time does not count).
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-30}
FLOOD=${2:-50000}
RUN=build/simulator/run/zr50-run
PORT=$((20000 + RANDOM % 20000))
WORK=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$WORK"' EXIT

# The stand-in: reads the requests, then answers the port they came from at the rate in
# $WORK/rate (re-read every second), writes every request it sees to $WORK/requests and the
# answers it has sent so far to $WORK/sent (every second).
python3 - "$PORT" "$WORK" <<'PY' &
import os, socket, struct, sys, time
port, work = int(sys.argv[1]), sys.argv[2]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", port))
s.setblocking(False)
client, rate, sent, start, checked, total = None, 20, 0, time.monotonic(), 0.0, 0
log = open(os.path.join(work, "requests"), "a", buffering=1)
while True:
    try:
        while True:
            data, client = s.recvfrom(1024)
            freq, index = struct.unpack_from("<ii", data, 5)
            log.write("%d %d\n" % (index, freq))
    except BlockingIOError:
        pass
    now = time.monotonic()
    if now - checked > 1:
        checked = now
        with open(os.path.join(work, "sent.new"), "w") as f:
            f.write("%d\n" % total)
        os.replace(os.path.join(work, "sent.new"), os.path.join(work, "sent"))
        try:
            new = int(open(os.path.join(work, "rate")).read())
        except (OSError, ValueError):
            new = rate
        if new != rate:
            rate, sent, start = new, 0, now
    if client is None:
        start, sent = now, 0
        time.sleep(0.01)
        continue
    due = start + sent / rate - now
    if due > 0:
        time.sleep(min(due, 0.01))
        continue
    batch = max(1, rate // 1000)
    for _ in range(batch):
        feet = 5000 + sent % 1000
        try:
            s.sendto(b"RREF," + struct.pack("<ififif", 1, feet, 2, 500.0, 3, -5.0), client)
            total += 1
        except BlockingIOError:
            pass
        sent += 1
PY
echo 20 > "$WORK/rate"

printf 'on\nrun forever\n' > "$WORK/bridge.zr50"
"$RUN" --paced --xplane ":$PORT" --serial pty "$WORK/bridge.zr50" > /dev/null 2> "$WORK/err" &
PID=$!
until grep -q '^serial line: ' "$WORK/err"; do sleep 0.05; done
PTS=$(sed -n 's/^serial line: //p' "$WORK/err")
cat "$PTS" > "$WORK/pty" 2>/dev/null &
sleep 5  # the splash

ticks() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$PID/status"; }
HZ=$(getconf CLK_TCK)

measure() {  # NAME RATE
    echo "$2" > "$WORK/rate"
    sleep 2
    local t0 c0 b0 r0 s0 t1 c1 b1 r1 s1
    t0=$(date +%s.%N); c0=$(ticks); b0=$(stat -c %s "$WORK/pty"); r0=$(rss); s0=$(cat "$WORK/sent")
    sleep "$SECONDS_EACH"
    t1=$(date +%s.%N); c1=$(ticks); b1=$(stat -c %s "$WORK/pty"); r1=$(rss); s1=$(cat "$WORK/sent")
    # GARMIN AT sentences are 17 bytes.
    awk -v n="$1" -v t0="$t0" -v t1="$t1" -v c0="$c0" -v c1="$c1" -v hz="$HZ" -v b0="$b0" -v b1="$b1" \
        -v r0="$r0" -v r1="$r1" -v s0="$s0" -v s1="$s1" 'BEGIN {
        e = t1 - t0
        printf "%-26s %5.1f s  %.0f answers/s sent  cpu %.2f%% of one core  %.2f sentences/s  rss %d -> %d kB\n",
               n, e, (s1 - s0) / e, 100 * (c1 - c0) / hz / e, (b1 - b0) / 17 / e, r0, r1 }'
}

measure "X-Plane at 20/s" 20
measure "flood at $FLOOD/s" "$FLOOD"
echo 20 > "$WORK/rate"
sleep 1.5
kill -TERM "$PID"
wait "$PID" && echo "SIGTERM: exit status 0"
sleep 0.5
echo "rate-0 requests after SIGTERM: $(grep -c ' 0$' "$WORK/requests" || true)"
