#!/usr/bin/env bash
# check_metadata.sh STAGE: the menu entry and the AppStream metainfo as Debian's tools see them.
# desktop-file-validate must print nothing at all (its hints are about menus showing the
# program twice); appstreamcli fails on errors and warnings. The metainfo's id, launchable and
# the desktop file's name must agree, or software centres show the program without its entry.
set -euo pipefail
stage=$1
desktop=$(echo "$stage"/share/applications/*.desktop)
metainfo=$(echo "$stage"/share/metainfo/*.metainfo.xml)

hints=$(desktop-file-validate "$desktop" 2>&1) || { echo "$hints" >&2; exit 1; }
if [[ -n "$hints" ]]; then
  echo "$hints" >&2
  exit 1
fi
appstreamcli validate --no-net "$metainfo"

id=$(xmllint --xpath 'string(/component/id)' "$metainfo")
launchable=$(xmllint --xpath 'string(/component/launchable[@type="desktop-id"])' "$metainfo")
release=$(xmllint --xpath 'string(/component/releases/release[1]/@version)' "$metainfo")
[[ "$(basename "$desktop")" == "$id.desktop" ]] || { echo "metainfo id $id does not name $desktop" >&2; exit 1; }
[[ "$launchable" == "$id.desktop" ]] || { echo "launchable $launchable is not $id.desktop" >&2; exit 1; }
[[ "$(basename "$metainfo")" == "$id.metainfo.xml" ]] || { echo "metainfo file is not named $id.metainfo.xml" >&2; exit 1; }
[[ "$release" == "$2" ]] || { echo "newest release in the metainfo is $release, the project is $2" >&2; exit 1; }
