#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UBSan) in
# build/fuzz and runs each for the given number of seconds, one after the
# other at the lowest priority.
#
#   scripts/fuzz.sh SECONDS [TARGET...]      e.g. scripts/fuzz.sh 120 fuzz_registry
#
# Every target runs when none is named. ORVANE_FUZZ_RUNS=N stops a target
# after N executions instead (whichever comes first). New inputs that reach new
# code are kept in build/fuzz/corpus/TARGET; a crashing or failing input is
# saved in build/fuzz/findings and the script exits non-zero. Reproduce one
# with: build/fuzz/fuzz/TARGET build/fuzz/findings/TARGET-crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ $# -lt 1 || ! $1 =~ ^[0-9]+$ ]]; then
    sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
seconds=$1
shift

all_targets=(fuzz_iniprofile fuzz_language fuzz_registry fuzz_setupfile fuzz_memorycodec
             fuzz_activity fuzz_history fuzz_operatorcard fuzz_cardidentify)
targets=("$@")
((${#targets[@]})) || targets=("${all_targets[@]}")

# The largest input each reader meets: a manager image is a selector byte
# and up to 65536 bytes, a setup image 512, an SLE4442 card 256.
max_len() {
    case $1 in
    fuzz_activity) echo 65537 ;;
    fuzz_memorycodec) echo 513 ;;
    fuzz_operatorcard) echo 256 ;;
    *) echo 16384 ;;
    esac
}

scripts/deps.sh clang libclang-rt-14-dev
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DORVANE_FUZZ=ON >/dev/null
nice -n 19 cmake --build build/fuzz --target fuzzers -j 2

mkdir -p build/fuzz/findings build/fuzz/logs
status=0
for target in "${targets[@]}"; do
    mkdir -p "build/fuzz/corpus/$target"
    log=build/fuzz/logs/$target.log
    echo "== $target: ${seconds}s (log: $log)"
    if nice -n 19 "build/fuzz/fuzz/$target" \
        -max_total_time="$seconds" -runs="${ORVANE_FUZZ_RUNS:--1}" -timeout=25 \
        -rss_limit_mb=2048 -max_len="$(max_len "$target")" -print_final_stats=1 \
        -artifact_prefix="build/fuzz/findings/$target-" \
        "build/fuzz/corpus/$target" "fuzz/corpus/$target" >"$log" 2>&1; then
        result=ok
    else
        result="FINDING (see $log)"
        status=1
    fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    took=$(sed -n 's/.*Done \([0-9]*\) runs in \([0-9]*\) second.*/\2/p' "$log" | tail -n 1)
    echo "   ${runs:-?} executions in ${took:-?}s: $result"
done
exit $status
