#!/usr/bin/env bash
# check_man_options.sh PROGRAM PAGE: every long option the program's --help lists is described
# in its manual page, so a new option cannot ship undocumented.
set -euo pipefail
program=$1 page=$2
help=$(QT_QPA_PLATFORM=offscreen "$program" --help)
text=$(MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null)
options=$(grep -oE -- '--[a-z][a-z-]+' <<<"$help" | grep -vx -- '--help-all' | sort -u)
[[ -n "$options" ]] || { echo "$program --help lists no options" >&2; exit 1; }
missing=0
for option in $options; do
  if ! grep -qE -- "^ +$option( |,|\$)|, $option( |\$)" <<<"$text"; then
    echo "$page does not describe $option" >&2
    missing=1
  fi
done
exit $missing
