#!/usr/bin/env bash
# check_package_programs.sh DEB VERSION WORKDIR: the programs unpacked from the .deb start with
# the system's libraries and say the project's version.
set -euo pipefail
deb=$1 version=$2 workdir=$3
rm -rf "$workdir"
mkdir -p "$workdir"
dpkg -x "$deb" "$workdir"
status=0
for program in zr50-run zr50-sim; do
  if ldd "$workdir/usr/bin/$program" | grep 'not found'; then
    echo "$program: libraries not found" >&2
    status=1
  fi
  said=$(QT_QPA_PLATFORM=offscreen "$workdir/usr/bin/$program" --version 2>"$workdir/stderr") || true
  if [[ "$said" != "$program $version" ]]; then
    echo "$program --version said: $said $(cat "$workdir/stderr")" >&2
    echo "expected: $program $version" >&2
    status=1
  fi
done
exit $status
