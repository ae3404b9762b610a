#!/usr/bin/env bash
# Installs what is needed, builds and runs every test.
# Usage: scripts/test.sh            the normal build in build/
#        scripts/test.sh --sanitize the AddressSanitizer and UndefinedBehaviorSanitizer build in build-asan/
# Further arguments go to ctest. The run fails when CTest lists fewer suites than there are
# tests/**/tst_*.cpp files (a suite whose registration was lost would otherwise just not run).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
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

# Every suite file is a test CTest knows, under the file's name.
expected=$(find "$root/tests" -name 'tst_*.cpp' -printf '%f\n' | sed 's/\.cpp$//' | sort)
listed=$(ctest -N | sed -n 's/^ *Test *#[0-9]*: *//p' | sort)
expected_count=$(grep -c . <<<"$expected" || true)
listed_count=$(grep -c . <<<"$listed" || true)
missing=$(comm -23 <(echo "$expected") <(echo "$listed"))
if [ "$listed_count" -lt "$expected_count" ] || [ -n "$missing" ]; then
  echo "CTest lists $listed_count tests, but tests/ holds $expected_count suites (tst_*.cpp)." >&2
  [ -z "$missing" ] || echo "Not registered:" $missing >&2
  exit 1
fi
echo "CTest lists all $expected_count suites of tests/."

ctest --output-on-failure -j "${QM_TEST_JOBS:-4}" "$@"
