#!/usr/bin/env bash
# Runs the page's tests N times over (default 10) in a fresh clone of the current commit, built
# from nothing in a temporary folder, to show whether they pass every time on this machine: a test
# that passes only sometimes, or leaves a browser, a profile or a server behind, shows up here.
#   bash scripts/repeat_web_tests.sh [N]
# Prints each run's ctest result line and what it left behind, then a summary; exits non-zero if
# any run failed or left something. Uncommitted changes are not part of the clone. With
# CCACHE_DIR set, the native build goes through ccache.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-10}
if [[ ! $runs =~ ^[1-9][0-9]*$ || $# -gt 1 ]]; then
  echo "usage: bash scripts/repeat_web_tests.sh [N]" >&2
  exit 2
fi

commit=$(git rev-parse HEAD)
if [[ -n $(git status --porcelain --untracked-files=no) ]]; then
  echo "repeat_web_tests: uncommitted changes are left out; testing $commit as committed" >&2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/zr50-repeat-XXXXXX")
# Stopped half-way, a browser of the run still writes in the folder: it is ended first.
cleanup() {
  local pids
  mapfile -t pids < <(pgrep -f -- "$work" || true)
  if ((${#pids[@]} > 0)); then
    kill -KILL "${pids[@]}" 2> /dev/null || true
    sleep 1
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

echo "repeat_web_tests: $commit in $work, $runs runs"
git clone --quiet --no-checkout . "$work/src"
git -C "$work/src" checkout --quiet --detach "$commit"
cd "$work/src"

build_log="$work/build.log"
cmake_options=(-G Ninja -DZR50_WARNINGS_AS_ERRORS=ON -DZR50_TEST_WEB=ON)
if [[ -n ${CCACHE_DIR:-} ]] && command -v ccache > /dev/null; then
  cmake_options+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths below the base folder are hashed relative to the build folder, so this clone shares
  # the cache with every other tree laid out the same way.
  export CCACHE_BASEDIR=$work
fi
started=$SECONDS
if ! { bash scripts/web.sh --build && cmake -S . -B build "${cmake_options[@]}" &&
  cmake --build build --target zr50-run; } > "$build_log" 2>&1; then
  tail -n 40 "$build_log"
  echo "repeat_web_tests: the build failed" >&2
  exit 1
fi
echo "built in $((SECONDS - started)) s"

failed=0
for ((run = 1; run <= runs; ++run)); do
  log="$work/run-$run.log"
  # Each run's profiles and scratch files in a folder of its own, to see what it left behind.
  scratch="$work/tmp-$run"
  mkdir "$scratch"
  status=passed
  if ! TMPDIR=$scratch ctest --test-dir build -R '^web\.' --output-on-failure > "$log" 2>&1; then
    status=FAILED
  fi
  result=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no result line")
  took=$(grep -oE 'Total Test time \(real\) = +[0-9.]+ sec' "$log" | grep -oE '[0-9.]+ sec' || echo "?")
  left=()
  mapfile -t files < <(find "$scratch" -mindepth 1 -maxdepth 1 -printf '%f\n')
  if ((${#files[@]} > 0)); then
    left+=("files: ${files[*]}")
  fi
  mapfile -t processes < <(pgrep -f -- "$scratch" || true)
  if ((${#processes[@]} > 0)); then
    left+=("processes: ${processes[*]}")
    kill -KILL "${processes[@]}" 2> /dev/null || true
  fi
  if ((${#left[@]} > 0)); then
    status=FAILED
  fi
  printf 'run %d of %d: %s: %s, %s%s\n' "$run" "$runs" "$status" "$result" "$took" \
    "$( ((${#left[@]} > 0)) && printf ', left behind: %s' "${left[*]}")"
  if [[ $status == FAILED ]]; then
    failed=$((failed + 1))
    sed -n '/The following tests FAILED/,$p' "$log"
    kept=$(mktemp "${TMPDIR:-/tmp}/zr50-repeat-run-$run-XXXXXX.log")
    cp "$log" "$kept"
    echo "  its whole output: $kept"
  fi
done

echo "repeat_web_tests: $runs runs of the web tests, $((runs - failed)) passed, $failed failed"
((failed == 0))
