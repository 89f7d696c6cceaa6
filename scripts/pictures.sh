#!/usr/bin/env bash
# Redraws every picture of README.md and docs/ from the real programs, as scripts/pictures.txt
# lists them: the window under Xvfb, the page in headless Chromium, the run report printed by
# Chromium, the LCD's gallery and tour from zr50-run, the glyph sheets. Then it prints, for each
# picture, whether it is new, changed or unchanged and its size, and says where a size is not the
# table's (the docs tests hold the committed pictures to the table: update it with the pictures).
#
# Usage: scripts/pictures.sh [--build DIR] [--no-build] [--only MAKER[,MAKER...]] [OUT]
#   OUT    the folder that stands for docs/ (default: docs/ itself); made if missing
#   DIR    the native build (default: build), built first unless --no-build; the page is built
#          into build-web/
#   MAKER  window, page, report, gallery or glyphs (default: all of them)
# Exit status 1 when a picture could not be drawn or its size is not the table's.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=build
only=window,page,report,gallery,glyphs
out=
make=yes
while (($#)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --no-build) make=; shift ;;
    -h | --help) sed -n '2,14s/^# \{0,1\}//p' "$0"; exit 0 ;;
    -*) echo "pictures.sh: unknown option '$1'" >&2; exit 2 ;;
    *) out=$1; shift ;;
  esac
done
cd "$here"
build=$(realpath -m "$build")
out=$(realpath -m "${out:-docs}")
table=$here/scripts/pictures.txt
for maker in ${only//,/ }; do
  case $maker in
    window | page | report | gallery | glyphs) ;;
    *) echo "pictures.sh: unknown maker '$maker'; expected window, page, report, gallery or glyphs" >&2; exit 2 ;;
  esac
done
wants() { [[ ",$only," == *",$1,"* ]]; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$out"
python3 scripts/pictures_table.py snapshot "$table" "$out" > "$scratch/before"

targets=()
wants window && targets+=(zr50-sim)
{ wants report || wants gallery || wants page; } && targets+=(zr50-run)
wants glyphs && targets+=(glyph-sheets)
if [[ -n $make ]] && ((${#targets[@]})); then
  [[ -f $build/build.ninja ]] || cmake -S . -B "$build" -G Ninja > /dev/null
  cmake --build "$build" --target "${targets[@]}"
fi
sim=$build/simulator/qt/zr50-sim
runner=$build/simulator/run/zr50-run

# ---- the window ----------------------------------------------------------------------------------
# The same look on every machine: Qt's Fusion style with no desktop theme, and a fontconfig of its
# own that knows only the system's fonts and takes DejaVu Sans for sans-serif and anything it
# does not have, DejaVu Sans Mono for monospace.
{
  printf '<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n'
  printf '  <dir>/usr/share/fonts</dir>\n  <cachedir>/var/cache/fontconfig</cachedir>\n'
  for alias in 'Sans Serif:DejaVu Sans' 'Sans:DejaVu Sans' 'sans-serif:DejaVu Sans' \
    'Monospace:DejaVu Sans Mono' 'monospace:DejaVu Sans Mono'; do
    printf '  <match target="pattern"><test name="family"><string>%s</string></test>' "${alias%%:*}"
    printf '<edit name="family" mode="prepend" binding="strong"><string>%s</string></edit></match>\n' "${alias#*:}"
  done
  printf '  <match target="pattern"><edit name="family" mode="append" binding="weak"><string>DejaVu Sans</string></edit></match>\n'
  printf '  <match target="font"><edit name="antialias" mode="assign"><bool>true</bool></edit>'
  printf '<edit name="hintstyle" mode="assign"><const>hintslight</const></edit>'
  printf '<edit name="rgba" mode="assign"><const>none</const></edit></match>\n</fontconfig>\n'
} > "$scratch/fonts.conf"

# Runs zr50-sim on the X server xvfb-run started (DISPLAY) with a script that ends in `cpu`, a
# flood of `dump`s and `run forever`. Its output is read up to the `cpu` line and then no more, so
# the window blocks writing the dumps into the full pipe: it stands still, no cycle run after the
# picture's moment, and the X server keeps what it last painted, which is saved whole, menu bar
# included. Then the output is drained and the window ended. Args: OUT SIM ARGS...
take_window_picture() {
  local picture=$1 fifo pid status=0
  shift
  python3 "$PICTURES_HERE/scripts/x_window_picture.py" --park-pointer
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  "$@" > "$fifo" &
  pid=$!
  exec 3< "$fifo"
  rm -f "$fifo"
  # grep reads ahead a block at most: the dumps behind the line still fill the pipe.
  if ! grep -q -m 1 '^cpu: ' <&3; then
    echo "pictures.sh: zr50-sim ended before its picture" >&2
    wait "$pid" || true
    return 1
  fi
  # Long enough for the dumps to fill the pipe and the last paint to reach the X server.
  sleep 1
  python3 "$PICTURES_HERE/scripts/x_window_picture.py" --pid "$pid" "$picture" || status=$?
  cat <&3 > /dev/null &
  kill "$pid"
  wait "$pid" || true
  exec 3<&-
  return $status
}

# window_picture OUT SCREEN SCALE ARGS... : the script in $scratch/window.zr50.
window_picture() {
  local picture=$1 screen=$2 scale=$3
  shift 3
  {
    cat "$scratch/window.zr50"
    # The window's own picture brings the communication window and the strip up to the moment,
    # and one more cycle lets them paint.
    printf 'screenshot %s\nrun 1\ncpu\n' "$scratch/form.png"
    # Some 2 MB, past any pipe's buffer.
    for ((i = 0; i < 2000; i++)); do printf 'dump\n'; done
    printf 'run forever\n'
  } > "$scratch/shot.zr50"
  mkdir -p -m 700 "$scratch/runtime"
  XDG_RUNTIME_DIR=$scratch/runtime env -u QT_QPA_PLATFORMTHEME -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION \
    -u QT_SCALE_FACTOR ${scale:+QT_SCALE_FACTOR=$scale} QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_FONT_DPI=96 \
    FONTCONFIG_FILE="$scratch/fonts.conf" PICTURES_HERE="$here" \
    xvfb-run -a -s "-screen 0 ${screen}x24 -dpi 96 -nolisten tcp" \
    bash -c "$(declare -f take_window_picture); take_window_picture \"\$@\"" _ \
    "$picture" "$sim" --no-settings "$@" --script "$scratch/shot.zr50"
}

draw_window() {
  # The altimeter page at about 3000 ft; on a 1x screen and at QT_SCALE_FACTOR=2.
  cat > "$scratch/window.zr50" <<'SCRIPT'
slider vsi 0
slider oat 2300
on
slider pressure 2950
run 200
SCRIPT
  # Paced (x60): unpaced, the cycles leave the LCD no time to paint on the X server.
  window_picture "$out/window.png" 1280x1024 "" --speed 60
  window_picture "$out/window-zoom2.png" 1600x1200 2 --speed 60
  # The example flight replayed, its VSI zeroed on the ground (the message taken away, out of VSI
  # SETUP and the main menu), then on the VSI page (F2) three minutes in, climbing.
  {
    printf 'replay %s\non\nrun 80\n' "$here/docs/flights/climb-and-descent.csv"
    for key in select cw cw cw cw select cw select f1 select ccw select ccw ccw ccw ccw select f2; do
      printf 'key %s\nrun %d\n' "$key" 2
    done
    printf 'run 3398\n'
  } > "$scratch/window.zr50"
  window_picture "$out/window-replay.png" 1280x1024 "" --speed 10
}

# ---- the page, the report, the LCD, the glyphs ----------------------------------------------------------
draw_page() {
  [[ -z $make ]] || bash scripts/web.sh --build
  ZR50_RUN=${ZR50_RUN:-$runner} node scripts/web_screenshot.mjs "$out"
}

draw_report() {
  # The check-point profile's report, as the bench guide describes it, printed on A4.
  mkdir -p "$scratch/report"
  cp docs/profiles/checkpoints.profile "$scratch/report/"
  printf 'on\nset altitude 400 ft\nrun 80\nzero vsi\nprofile checkpoints.profile\nrun 34400\n' > "$scratch/report/checkpoints.zr50"
  # Dated at the last change to the report or the profile, so it changes only with them.
  local epoch
  epoch=$(git log -1 --format=%at -- simulator/core/report docs/profiles 2> /dev/null || true)
  (cd "$scratch/report" && SOURCE_DATE_EPOCH=${epoch:-0} "$runner" --report check.html checkpoints.zr50 > /dev/null)
  [[ -d build-web/site ]] || bash scripts/web.sh --build
  ZR50_RUN=${ZR50_RUN:-$runner} node scripts/report_picture.mjs "$scratch/report/check.html" "$scratch/report/check.pdf"
  pdftoppm -png -scale-to-x 595 -scale-to-y 842 -f 1 -l 1 -singlefile "$scratch/report/check.pdf" "$scratch/report/page"
  mv "$scratch/report/page.png" "$out/report.png"
}

draw_gallery() {
  # The scripts write docs/screens/... and docs/recording/... from the folder they run in.
  mkdir -p "$out/screens" "$out/recording" "$scratch/gallery"
  ln -s "$out" "$scratch/gallery/docs"
  (cd "$scratch/gallery" && "$runner" "$here/docs/screens/gallery.zr50" > /dev/null &&
    "$runner" "$here/docs/recording/tour.zr50" > /dev/null)
}

draw_glyphs() {
  mkdir -p "$out/glyphs"
  "$build/tools/glyph-sheets" "$out/glyphs" > /dev/null
}

failed=0
for maker in window page report gallery glyphs; do
  if wants "$maker"; then
    echo "pictures.sh: drawing $maker"
    "draw_$maker" || { echo "pictures.sh: $maker failed" >&2; failed=1; }
  fi
done
python3 scripts/pictures_table.py changes "$table" "$out" "$scratch/before" "$only" || failed=1
exit $failed
