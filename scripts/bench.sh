#!/usr/bin/env bash
# Builds the benchmarks optimised, runs them and prints one line per figure:
# "name: ours X, anchor Y, ratio Z", each anchor timed in the same run on
# this machine. Nothing here passes or fails: the ratios are to be read.
# BENCH_IDLE_SECONDS shortens the idle window (60 s by default).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
nice cmake --build build/release -j2 --target bench_activity bench_startup bench_setup \
    bench_cardreader bench_onewirelink bench_idle pcscd_fixture >/dev/null
export QT_QPA_PLATFORM=offscreen
bin=build/release/benchmarks

figures() {
    "$bin/$1" 2>/dev/null | grep -E '^[a-z -]+: ours '
}

# The device figures share pcscd and the vpcd reader with the device tests
# of every checkout on this machine: they run under its lock, with the
# pcscd the test fixture starts when none runs (and stops again).
# The setup save figure runs among them only to keep the order of the table.
device_figures() {
    # Not local: the trap runs once the function has returned.
    fixture=build/release/tests/pcscd_fixture
    pidfile=build/release/bench-pcscd.pid
    "$fixture" start "$pidfile" build/release/bench-pcscd.log >/dev/null
    trap '"$fixture" stop "$pidfile" >/dev/null' EXIT
    figures bench_startup
    figures bench_setup
    figures bench_cardreader
    figures bench_onewirelink
    figures bench_idle
}

figures bench_activity
export -f figures device_figures
export bin
# -o: the programs started under the lock do not hold it themselves.
flock -o /tmp/orvane-devices.lock bash -c device_figures
