#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
# Usage: scripts/test.sh            the normal build in build/
#        scripts/test.sh --sanitize the AddressSanitizer and UndefinedBehaviorSanitizer build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ "${1:-}" = "--sanitize" ]; then
  shift
  bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DQUELLMORE_SANITIZE=ON
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  cd build-asan
else
  bash scripts/build.sh build
  cd build
fi
ctest --output-on-failure -j "${QM_TEST_JOBS:-4}" "$@"
