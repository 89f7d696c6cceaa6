#!/usr/bin/env bash
# check_guides.sh DEB SOURCE WORKDIR: the guides the window's help shows are in the .deb under
# /usr/share/doc/zr50-sim as the project has them (README.md, docs/*.md, docs/screens/README.md),
# and every picture they show and every guide they link is there too, the pictures byte for byte.
set -euo pipefail
deb=$1 source=$2 workdir=$3
source "$(dirname "$0")/unpack_deb.sh"
unpack_deb "$deb" "$workdir"
fail() { echo "check_guides: $*" >&2; exit 1; }

guides=(README.md docs/screens/README.md)
for guide in "$source"/docs/*.md; do
  guides+=("docs/$(basename "$guide")")
done
for guide in "${guides[@]}"; do
  [[ -f "$doc/$guide" ]] || fail "the package lacks /usr/share/doc/zr50-sim/$guide"
  cmp -s "$doc/$guide" "$source/$guide" || fail "/usr/share/doc/zr50-sim/$guide differs from $guide"
done

checked=0
for guide in "${guides[@]}"; do
  folder=$(dirname "$doc/$guide")
  # Pictures: ![words](path "title"); links: ](path.md#heading). Web addresses stay out.
  while IFS= read -r picture; do
    [[ -n "$picture" ]] || continue
    [[ -f "$folder/$picture" ]] || fail "$guide shows $picture, which the package lacks"
    original=$(realpath -m "$(dirname "$source/$guide")/$picture")
    cmp -s "$folder/$picture" "$original" || fail "$guide's $picture differs from the project's"
    checked=$((checked + 1))
  done < <(grep -oE '!\[[^]]*\]\([^) ]+' "$doc/$guide" | sed -E 's/.*\]\(//' | grep -vE '^[a-z]+:' || true)
  while IFS= read -r link; do
    [[ -n "$link" ]] || continue
    [[ -f "$folder/$link" ]] || fail "$guide links $link, which the package lacks"
    checked=$((checked + 1))
  done < <(grep -oE '\]\([^) #]+\.md' "$doc/$guide" | sed -E 's/^\]\(//' | grep -vE '^[a-z]+:' || true)
done
# The README alone shows two pictures and links a dozen guides: a count this low is a broken check.
(( checked > 20 )) || fail "only $checked pictures and links checked"
echo "check_guides: ${#guides[@]} guides, $checked pictures and links"
