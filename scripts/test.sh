#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   bash scripts/test.sh             the normal build, in build/, and the page (scripts/web.sh
#                                    --build, in build-web/) with its browser tests
#   bash scripts/test.sh --sanitize  everything with AddressSanitizer and UndefinedBehaviorSanitizer,
#                                    in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=build
options=(-DZR50_WARNINGS_AS_ERRORS=ON)
web=0
case "${1:-}" in
  "")
    web=1
    options+=(-DZR50_TEST_WEB=ON)
    ;;
  --sanitize)
    build_dir=build-sanitize
    # Benchmarks measure nothing useful under the sanitizers.
    options+=(-DZR50_SANITIZE=ON -DZR50_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo)
    export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_stack_use_after_return=1}
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
    ;;
  *)
    echo "usage: bash scripts/test.sh [--sanitize]" >&2
    exit 2
    ;;
esac

bash scripts/bootstrap.sh
if (( web )); then
  bash scripts/web.sh --build
fi
cmake -S . -B "$build_dir" -G Ninja "${options[@]}"
cmake --build "$build_dir"
log="$build_dir/ctest-output.log"
if QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j 2 --output-log "$log"; then
  exit 0
fi
# LeakSanitizer's own thread that stops the others to look for leaks sometimes crashes while a
# window's threads are ending ("LeakSanitizer has encountered a fatal error"): a fault of the
# tool, not of the program. Only then are the failed tests run once more; any other failure, or
# the same one twice, stands.
if grep -q "LeakSanitizer has encountered a fatal error" "$log"; then
  echo "test.sh: LeakSanitizer itself crashed; running the failed tests once more" >&2
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure --rerun-failed
  exit
fi
exit 1
