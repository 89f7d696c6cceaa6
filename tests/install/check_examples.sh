#!/usr/bin/env bash
# check_examples.sh DEB SOURCE WORKDIR: the examples the .deb ships under
# /usr/share/doc/zr50-sim are the project's own files, byte for byte, and work with the packaged
# zr50-run: the FlightGear protocol file is well-formed XML, the self-checking scripts pass when run
# from the examples folder, and the bridge script comes up sending MAGELLAN sentences.
set -euo pipefail
deb=$1 source=$2 workdir=$3
source "$(dirname "$0")/unpack_deb.sh"
unpack_deb "$deb" "$workdir"
examples="$doc/examples"
run="$workdir/root/usr/bin/zr50-run"
fail() { echo "check_examples: $*" >&2; exit 1; }

# Installed name, then the file it comes from.
shipped=(
  "examples/checkpoints.profile docs/profiles/checkpoints.profile"
  "examples/climb-and-descent.csv docs/flights/climb-and-descent.csv"
  "examples/zr50.xml simulator/feed/zr50.xml"
  "examples/bridge.zr50 simulator/feed/bridge.zr50"
  "examples/qnh_knob.zr50 tests/run/scenarios/qnh_knob.zr50"
  "examples/qnh_1014_altimeter.txt tests/run/scenarios/qnh_1014_altimeter.txt"
  "examples/keyfast_knob.zr50 tests/run/scenarios/keyfast_knob.zr50"
  "examples/power_off.zr50 tests/run/scenarios/power_off.zr50"
  "serial-formats.md docs/serial-formats.md"
)
for pair in "${shipped[@]}"; do
  read -r installed original <<<"$pair"
  [[ -f "$doc/$installed" ]] || fail "the package lacks /usr/share/doc/zr50-sim/$installed"
  cmp -s "$doc/$installed" "$source/$original" || fail "/usr/share/doc/zr50-sim/$installed differs from $original"
done

xmllint --noout "$examples/zr50.xml" || fail "examples/zr50.xml is not well-formed XML"

# The scripts the README shows, as a user runs them: from the folder they were installed in.
if ! (cd "$examples" && "$run" --artifacts "$workdir/artifacts" qnh_knob.zr50 keyfast_knob.zr50 power_off.zr50) \
       >"$workdir/scripts.out" 2>"$workdir/scripts.err"; then
  cat "$workdir/scripts.err" >&2
  fail "the example scripts do not pass with the packaged zr50-run"
fi
grep -qx '3 passed, 0 failed' "$workdir/scripts.err" || fail "the example scripts said: $(cat "$workdir/scripts.err")"

# The bridge runs until stopped: a signal ends it with status 0, after it chose MAGELLAN.
status=0
(cd "$examples" && timeout --preserve-status -s TERM 2 "$run" bridge.zr50) >"$workdir/bridge.out" 2>"$workdir/bridge.err" || status=$?
(( status == 0 )) || fail "bridge.zr50 ended with status $status: $(head -c 500 "$workdir/bridge.err")"
grep -qm1 '^serial: \$MGL' "$workdir/bridge.out" || fail "bridge.zr50 sent no MAGELLAN sentence"
