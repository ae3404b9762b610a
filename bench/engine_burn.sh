#!/usr/bin/env bash
# Streams 1 GB through a burn to an emulated drive (component, engine library, image layout,
# emulated device) and prints the time ratio against `cat` copying the same bytes.
#   bench/engine_burn.sh [build-dir] [size-in-MB]
# The build folder must hold the engine library (bin/libtessamond.so) and tools/tsm_engine_burn.
# Goal: a ratio under 1.10.
set -euo pipefail
build=${1:-$(dirname "$0")/../build}
size_mb=${2:-1024}
runs=${RUNS:-3}
tool=$build/tools/tsm_engine_burn
[ -x "$tool" ] || { echo "missing $tool (build the target tsm_engine_burn)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/engine_burn.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/data.bin
dd if=/dev/urandom of="$src" bs=1M count="$size_mb" status=none
cat "$src" > /dev/null   # both sides read from the page cache

# One writer with a blank BD-R (25 GB), no pacing.
desc=$work/drives.json
cat > "$desc" <<JSON
{"pace": 0, "drives": [{"letter": "D", "vendor": "BENCH", "product": "Writer", "writer": true,
  "medium": {"type": 18, "status": 0, "capacity": 12219392, "sessions": []}}]}
JSON

now() { date +%s.%N; }
best() { printf '%s\n' "$@" | sort -g | head -1; }

cat_times=() burn_times=()
for ((i = 0; i < runs; i++)); do
  rm -f "$work/copy.bin"
  t0=$(now); cat "$src" > "$work/copy.bin"; t1=$(now)
  cat_times+=("$(echo "$t1 - $t0" | bc -l)")
  rm -f "$work/copy.bin"

  rm -rf "$desc.media"
  t0=$(now); QUELLMORE_EMULATED_DRIVES=$desc "$tool" "$src" > /dev/null; t1=$(now)
  burn_times+=("$(echo "$t1 - $t0" | bc -l)")
  # The burned track holds the file's bytes.
  track=$(ls "$desc.media/D/"track-*.img)
  [ "$(stat -c %s "$track")" -ge "$(stat -c %s "$src")" ] || { echo "burned track too short" >&2; exit 1; }
done

c=$(best "${cat_times[@]}") b=$(best "${burn_times[@]}")
printf 'size: %d MB, runs: %d (best of each)\n' "$size_mb" "$runs"
printf 'cat:  %.3f s\nburn: %.3f s\n' "$c" "$b"
printf 'ratio burn/cat: %.3f\n' "$(echo "$b / $c" | bc -l)"
