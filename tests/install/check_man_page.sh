#!/usr/bin/env bash
# check_man_page.sh PAGE: an installed manual page renders without a warning from man or groff,
# and its NAME line is one that mandb can put into the whatis database.
set -euo pipefail
page=$1
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
text=$(MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$errors")
if [[ -s "$errors" ]]; then
  cat "$errors" >&2
  exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
  grep -q "^$section\$" <<<"$text" || { echo "$page: no $section section" >&2; exit 1; }
done
lexgrog "$page" >/dev/null
