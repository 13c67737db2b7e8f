#!/usr/bin/env bash
# Builds the benchmarks optimised, runs them and prints one line per figure:
# "name: ours X, anchor Y, ratio Z", each anchor timed in the same run on
# this machine. Nothing here passes or fails: the ratios are to be read.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target bench_activity bench_setup >/dev/null
export QT_QPA_PLATFORM=offscreen
for bench in bench_activity bench_setup; do
    "build/release/benchmarks/$bench" 2>/dev/null | grep -E '^[a-z -]+: ours '
done
