#!/usr/bin/env bash
# Builds zr50-run and redraws the screen gallery, docs/screens/*.png, from docs/screens/gallery.zr50,
# and the window guide's animation, docs/recording/tour.gif, from docs/recording/tour.zr50
# (scripts/pictures.sh draws them, with the docs' other pictures).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/bootstrap.sh
exec bash scripts/pictures.sh --only gallery
