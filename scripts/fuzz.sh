#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (-fsanitize=fuzzer,address,undefined, the libraries they
# test instrumented too) in build-fuzz/ and runs each for a bounded time over its seed corpus.
#
# Usage: scripts/fuzz.sh [seconds per harness (default 60)] [harness name ...]
#   QM_JOBS limits the compile jobs, as in scripts/build.sh; QM_FUZZ_SEED fixes the fuzzer's seed
#   (CI uses one, so that a run finds the same inputs again).
# New inputs that widen the coverage go to build-fuzz/corpus/<name>/ (the seed corpus in
# tests/fixtures is only read); a crash, hang or sanitizer report leaves its input as
# build-fuzz/artifacts/<name>-crash-*, -timeout-*, -oom-* ... and makes the script fail.
# Without clang and its libFuzzer the script says so and exits 0 (1 under CI, QM_CI set).
set -euo pipefail
cd "$(dirname "$0")/.."

# The harnesses, one a line: name, CMake target, seed corpus.
HARNESSES=(
  "ini        fuzz_ini        tests/fixtures/ini/corpus"
  "language   fuzz_language   tests/fixtures/language/corpus"
  "filelist   fuzz_filelist   tests/fixtures/filelist/corpus"
  "templist   fuzz_templist   tests/fixtures/templist/corpus"
  "cuesheet   fuzz_cuesheet   tests/fixtures/cuesheet/corpus"
  "cuedisc    fuzz_cuedisc    tests/fixtures/cuedisc/corpus"
  "drives     fuzz_drives     tests/fixtures/drives/corpus"
  "sessions   fuzz_sessions   tests/fixtures/sessions/corpus"
  "playlists  fuzz_playlists  tests/fixtures/playlists/corpus"
  "cuecompletion fuzz_cuecompletion tests/fixtures/cuecompletion/corpus"
  "commandline fuzz_commandline tests/fixtures/commandline/corpus"
  "themes     fuzz_themes     tests/fixtures/themes/corpus"
  "update     fuzz_update     tests/fixtures/update/corpus"
  "ifo        fuzz_ifo        tests/fixtures/ifo/corpus"
  "continuation fuzz_continuation tests/fixtures/continuation/corpus"
)

seconds=${1:-60}
shift || true
wanted=("$@")

CC=${CC:-clang}
CXX=${CXX:-clang++}
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' > "$probe/probe.cpp"
if ! command -v "$CXX" >/dev/null 2>&1 \
   || ! "$CXX" -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz.sh: clang with libFuzzer ($CXX -fsanitize=fuzzer) is not available; no harness was run."
  echo "fuzz.sh: on Debian: apt-get install clang libclang-rt-dev. The corpora still run as tests (ctest -R fuzz)."
  # Under CI a missing tool is a failure, as for the tests (scripts/setup.sh installs it).
  [ -z "${QM_CI:-}" ] || exit 1
  exit 0
fi

selected=()
for line in "${HARNESSES[@]}"; do
  read -r name target corpus <<<"$line"
  if [ ${#wanted[@]} -eq 0 ] || [[ " ${wanted[*]} " == *" $name "* ]]; then
    selected+=("$name $target $corpus")
  fi
done
if [ ${#selected[@]} -eq 0 ]; then
  echo "fuzz.sh: no harness named ${wanted[*]}" >&2
  exit 2
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build-fuzz -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUELLMORE_FUZZ=ON -DQUELLMORE_SANITIZE=ON \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
targets=()
for line in "${selected[@]}"; do
  read -r name target corpus <<<"$line"
  targets+=("$target")
done
cmake --build build-fuzz -j "${QM_JOBS:-$(nproc)}" --target "${targets[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p build-fuzz/artifacts
failed=()
for line in "${selected[@]}"; do
  read -r name target corpus <<<"$line"
  mkdir -p "build-fuzz/corpus/$name"
  echo "== $name: ${seconds} s over $corpus"
  if ! "build-fuzz/bin/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 -seed="${QM_FUZZ_SEED:-0}" \
       -artifact_prefix="build-fuzz/artifacts/$name-" "build-fuzz/corpus/$name" "$corpus" \
       >"build-fuzz/$name.log" 2>&1; then
    failed+=("$name")
    tail -n 40 "build-fuzz/$name.log"
  fi
  grep -E '^(#[0-9]+ +DONE|Done|stat::number_of_executed_units)' "build-fuzz/$name.log" | tail -n 2 || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz.sh: findings in ${failed[*]} (inputs in build-fuzz/artifacts/, logs in build-fuzz/<name>.log)" >&2
  exit 1
fi
echo "fuzz.sh: no findings."
