#!/usr/bin/env bash
# Speed of a burn to an emulated drive against a plain copy of the same data.
#
# Input: one file of SIZE_MB MB (default 1 GB) of random bytes. tsm_engine_burn burns it as a data
# disc through the engine component (start-up, library loading, drive scan, layout, image stream)
# to an emulated writer with a blank BD-R at pace 0 (no waiting for a drive's speed); the peer is
# `cat` copying the file into a new file (cat moves the bytes inside the kernel with
# copy_file_range). The burned track is read back with osirrox and compared with the file before
# anything is timed. Both run as whole processes in pairs that take turns, each after the previous
# output is removed and dirty pages are flushed; the figure is the median of the pairs' ratios.
# Goal: the burn takes at most 1.05 times as long as the copy.
#
# Usage: bench/engine_burn.sh [build-dir] [size-in-MB]
#   (the build folder must hold bin/libtessamond.so and tools/tsm_engine_burn)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
size_mb=${2:-1024}
RUNS=${RUNS:-9}
tool=$build/tools/tsm_engine_burn
[ -x "$tool" ] || { echo "missing $tool (build the target tsm_engine_burn)" >&2; exit 2; }
command -v osirrox >/dev/null || { echo "osirrox is missing (scripts/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/engine_burn.XXXXXX")
trap 'rm -rf "$work"' EXIT
src=$work/data.bin
dd if=/dev/urandom of="$src" bs=1M count="$size_mb" status=none
cat "$src" > /dev/null   # both sides read from the page cache

# One writer with a blank BD-R (25 GB).
desc=$work/drives.json
cat > "$desc" <<JSON
{"pace": 0, "drives": [{"letter": "D", "vendor": "BENCH", "product": "Writer", "writer": true,
  "medium": {"type": 18, "status": 0, "capacity": 12219392, "sessions": []}}]}
JSON
export QUELLMORE_EMULATED_DRIVES=$desc

burn() { "$tool" "$src"; }
copy() { cat "$src" > "$work/copy.bin"; }
fresh() { rm -rf "$desc.media" "$work/copy.bin"; sync; }

# The burned track holds the file (a plain ISO 9660 name: the tool sets no Rock Ridge).
fresh
burn > /dev/null
track=$(ls "$desc.media/D/"track-*.img)
osirrox -indev "$track" -extract /DATA.BIN "$work/back.bin" > /dev/null 2>&1 || { echo "osirrox cannot read the burned track" >&2; exit 1; }
cmp -s "$work/back.bin" "$src" || { echo "the burned track does not hold the file" >&2; exit 1; }
rm -f "$work/back.bin"

BENCH_BEFORE=fresh
bench_load
echo "data: $size_mb MB"
bench_pairs "$RUNS" burn copy
bench_report "burn to an emulated drive / cat" 1.05
echo "misses: $BENCH_MISSES"
