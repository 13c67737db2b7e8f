#!/usr/bin/env bash
# Sets up the machine, builds the optimised program and starts it.
# Extra arguments go to the program (for example --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release --target orvane-setup
exec build/release/src/app/orvane-setup "$@"
