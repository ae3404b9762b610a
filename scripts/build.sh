#!/usr/bin/env bash
# Configures and builds the suite. Usage: scripts/build.sh [build-dir] [extra cmake arguments...]
# QM_JOBS limits the parallel compile jobs; QM_TARGETS (names separated by blanks) builds only those
# targets; ccache is used when it is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
jobs=${QM_JOBS:-$(nproc)}
targets=()
for t in ${QM_TARGETS:-}; do
  targets+=(--target "$t")
done
cmake --build "$dir" -j "$jobs" "${targets[@]}"
