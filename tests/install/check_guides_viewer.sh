#!/usr/bin/env bash
# check_guides_viewer.sh DEB WORKDIR TEST: the window's help viewer opens the guides the .deb
# installs: rendered, with their pictures, links between them followed (TEST is the viewer's test
# program, run over the unpacked /usr/share/doc/zr50-sim).
set -euo pipefail
deb=$1 workdir=$2 viewer_test=$3
source "$(dirname "$0")/unpack_deb.sh"
unpack_deb "$deb" "$workdir"
[[ -f "$doc/README.md" ]] || { echo "check_guides_viewer: the package has no $doc/README.md" >&2; exit 1; }
ZR50_GUIDES="$doc" "$viewer_test"
