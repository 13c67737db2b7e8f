#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over every source file of
# src/, on the compile commands of the test build (the one scripts/test.sh
# makes; built here first when it is not). Any finding fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang-tidy
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANE_SANITIZE=ON \
    -DORVANE_WERROR=ON >/dev/null
# Generated sources (moc) must exist before the files that include them are read.
cmake --build build/test
run-clang-tidy -quiet -p build/test -j "$(nproc)" "$PWD/src/"
