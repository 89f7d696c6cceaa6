#!/usr/bin/env bash
# Pictures of the page for the README and docs/browser.md (docs/web-wide.png, docs/web-narrow.png), taken by headless
# Chromium from the built page; look at them before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build
if [[ ! -f build/build.ninja ]]; then
  cmake -S . -B build -G Ninja > /dev/null
fi
cmake --build build --target zr50-run
node scripts/web_screenshot.mjs
