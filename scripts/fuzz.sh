#!/usr/bin/env bash
# Builds the engine's libFuzzer targets with clang and runs each for a bounded time over its corpus.
# Usage: scripts/fuzz.sh [seconds per target, default 60]
# Without clang or libFuzzer it says so and exits 0. New inputs the fuzzer finds are kept in
# build-fuzz/corpus/<target> (the checked-in corpus is only read); a crash leaves its input in
# build-fuzz/artifacts/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
dir=build-fuzz

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ is not installed; nothing fuzzed."
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char *, unsigned long) { return 0; }' >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cpp" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz.sh: clang++ has no libFuzzer (-fsanitize=fuzzer); nothing fuzzed."
  exit 0
fi

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQUELLMORE_FUZZ=ON "${launcher[@]}" >/dev/null

# target name -> its checked-in corpus
declare -A corpora=([fuzz_sessions]=tests/fixtures/sessions/corpus)
status=0
for target in "${!corpora[@]}"; do
  cmake --build "$dir" --target "$target" -j "${QM_JOBS:-3}"
  binary=$(find "$dir" -type f -name "$target" -perm -u+x | head -n 1)
  work="$dir/corpus/$target"
  mkdir -p "$work" "$dir/artifacts"
  echo "fuzz.sh: $target for ${seconds}s over ${corpora[$target]}"
  if ! "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/artifacts/$target-" "$work" "${corpora[$target]}"; then
    echo "fuzz.sh: $target failed; the input is in $dir/artifacts/" >&2
    status=1
  fi
done
exit $status
