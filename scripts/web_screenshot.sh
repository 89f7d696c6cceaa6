#!/usr/bin/env bash
# Pictures of the page for the README and docs/browser.md (docs/web-wide.png, docs/web-narrow.png), taken by headless
# Chromium from the built page (scripts/web_screenshot.mjs, through scripts/pictures.sh); look at them before committing.
set -euo pipefail
cd "$(dirname "$0")/.."
exec bash scripts/pictures.sh --only page
