#!/usr/bin/env bash
# install_tree.sh BUILD STAGE EXPECTED: installs BUILD under the prefix STAGE and checks that it
# holds exactly the files listed in EXPECTED, that the programs carry no run path into the build
# folder, and that the menu entry starts a program that was installed.
set -euo pipefail
build=$1 stage=$2 expected=$3
source "$(dirname "$0")/keep_manifest.sh"
keep_install_manifest "$build"

rm -rf "$stage"
cmake --install "$build" --prefix "$stage" >/dev/null

if ! diff -u "$expected" <(cd "$stage" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort); then
  echo "install_tree: the installed files differ from $expected (- expected, + installed)" >&2
  exit 1
fi

for program in "$stage"/bin/*; do
  if readelf -d "$program" | grep -E '\((RPATH|RUNPATH)\)' | grep -F "$build"; then
    echo "install_tree: $program keeps a run path into the build folder" >&2
    exit 1
  fi
done

exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$stage"/share/applications/*.desktop)
icon_name=$(sed -n 's/^Icon=//p' "$stage"/share/applications/*.desktop)
[[ -x "$stage/bin/$exec_name" ]] || { echo "install_tree: the menu entry starts '$exec_name', not installed" >&2; exit 1; }
[[ -f "$stage/share/icons/hicolor/48x48/apps/$icon_name.png" ]] || { echo "install_tree: no icon '$icon_name'" >&2; exit 1; }
