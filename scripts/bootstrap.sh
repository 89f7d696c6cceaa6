#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs, and only those that are missing.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev              # window: Widgets, Gui, Test; JPEG plugin
  qt6-base-private-dev      # the window's zoom sets Qt's own scale factor at run time
  qt6-serialport-dev        # the machine's serial ports, listed in the communication window's menu
  fonts-dejavu-core         # the window's labels render the same everywhere
  fonts-freefont-ttf        # control pictures (CR, STX, ETX) in the communication window
  libgtest-dev libgmock-dev # firmware and core tests
  libbenchmark-dev          # speed figures
  xvfb xauth                # the window under a virtual X server
  orca xdotool dbus         # what the screen reader says of the window, with real keys, on a
                            # session bus of the test's own (dbus-run-session)
  clang libclang-rt-14-dev  # libFuzzer target
  time                      # whole-process time and peak memory in the benchmark script
  libre2-dev                # script patterns (expect text, wait serial...) match in linear time
  libssl-dev                # the tests' stand-in FlightGear web server checks the handshake with
                            # OpenSSL's SHA-1 and base64, not with the client's own
  libxml2-utils             # xmllint: checks the protocol file and the JUnit reports
  desktop-file-utils appstream  # check the installed menu entry and metainfo
  dpkg-dev                  # dpkg-shlibdeps: the .deb's dependencies from its binaries
  man-db groff-base         # the manual pages render in the tests
  file binutils             # the installed icons' sizes; readelf finds run paths into the build
  emscripten                # the page: firmware and core compiled to WebAssembly (scripts/web.sh)
  nodejs                    # the page's tests (node --test); npm comes with it or from web.sh
  chromium                  # the page's tests run in headless Chromium
  python3                   # scripts/web.sh serves the page with its http.server
  locales libc-l10n         # localedef and system messages: a decimal-comma locale for the number
                            # reader's test, German messages for the serial caption's test
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$package")
  fi
done

if (( ${#missing[@]} == 0 )); then
  exit 0
fi

echo "bootstrap: installing ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  sudo_cmd=(sudo)
fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
