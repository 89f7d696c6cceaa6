#!/usr/bin/env bash
# Builds every libFuzzer target of fuzz/ with clang into build-fuzz/ and runs each over its seed
# corpus and then a fixed number of inputs of its own (fuzz/CMakeLists.txt's fuzz-ci target), so
# a crash once found and kept as a seed fails CI again. New inputs and crashes stay in
# build-fuzz/fuzz/ci/TARGET/.
#   bash scripts/fuzz.sh            20000 inputs a target after the seeds
#   bash scripts/fuzz.sh RUNS       as many as given
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20000}
bash scripts/bootstrap.sh
CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DZR50_BUILD_FUZZ=ON -DZR50_BUILD_WINDOW=OFF \
  -DZR50_BUILD_BENCH=OFF -DBUILD_TESTING=OFF -DZR50_FUZZ_CI_RUNS="$runs"
cmake --build build-fuzz --target fuzz-ci
