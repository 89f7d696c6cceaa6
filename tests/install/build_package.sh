#!/usr/bin/env bash
# build_package.sh BUILD OUTDIR: makes the .deb from the built programs with the build's own CPack
# configuration, into OUTDIR, as `cpack -G DEB` in the build folder does.
set -euo pipefail
build=$1 outdir=$2
source "$(dirname "$0")/keep_manifest.sh"
keep_install_manifest "$build"
rm -rf "$outdir"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$outdir" >/dev/null
ls "$outdir"/*.deb
