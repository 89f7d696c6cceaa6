#!/usr/bin/env bash
# The instrument in a browser: installs what is missing (Emscripten, Chromium, node and the
# browser tests' pinned npm packages), builds the page into build-web/site/ (the firmware and the
# core compiled to WebAssembly, and the page's own files) and serves that folder.
#   bash scripts/web.sh            build, then serve it at http://127.0.0.1:8650/ (Ctrl+C stops)
#   bash scripts/web.sh --build    build only
# The folder works from any static web server; nothing in it asks for anything outside it.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=1
case "${1:-}" in
  "") ;;
  --build) serve=0 ;;
  *)
    echo "usage: bash scripts/web.sh [--build]" >&2
    exit 2
    ;;
esac

bash scripts/bootstrap.sh
# npm is Debian's package beside Debian's node, but comes with a node installed from elsewhere,
# whose package conflicts with Debian's: only a missing command is installed.
if ! command -v npm > /dev/null; then
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then
    sudo_cmd=(sudo)
  fi
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq npm
fi

# Debian's Emscripten finds its node modules here.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S . -B build-web -G Ninja -DZR50_BUILD_WEB=ON -DCMAKE_BUILD_TYPE=Release \
  -DZR50_WARNINGS_AS_ERRORS=ON > /dev/null
cmake --build build-web

# The browser tests' driver, exactly as the lock file pins it; it drives Debian's Chromium and
# never downloads a browser of its own.
lock=tests/web/package-lock.json
installed=tests/web/node_modules/.package-lock.json
if [[ ! -f "$installed" || "$lock" -nt "$installed" ]]; then
  (cd tests/web && npm ci --ignore-scripts --no-audit --no-fund)
fi

if (( serve )); then
  port=8650
  echo "The page is at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
fi
