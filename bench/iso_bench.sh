#!/usr/bin/env bash
# Speed and memory of the ISO 9660 image maker.
#
# Input: a tree of FOLDERS folders of FILES_PER_FOLDER files of SMALL_BYTES bytes plus four files
# of BIG_MB MB (defaults: 20,004 files, 1.2 GB). tsm_mkimage (the engine's project API, layout and
# image stream) makes an ISO 9660 + Joliet + Rock Ridge image of it; the image is read back with
# osirrox and compared with the tree before anything is timed. Then, as whole processes, in pairs
# that take turns (the median of the pairs' ratios is the figure):
#   - against `cat` of the finished image into a new file (the machine's own copying speed; cat
#     moves the bytes inside the kernel with copy_file_range): goal at most 1.10;
#   - against `genisoimage -J -R -D` on the same tree (-D keeps folders deeper than eight levels
#     where they are, as tsm_mkimage does): goal below 1.
# Before each run the previous output is removed and dirty pages are flushed (sync).
# It also prints the look-ups (stat family, by name) and reads per small file, traced with strace
# (goal: at most one of each, every open relative to the folder), the checks of the open file that
# tell a file changed since it was added (goal: at most one per small file), and the peak memory
# per file over an empty tree (goal: under 300 bytes).
#
# Usage: bench/iso_bench.sh [build-dir]   (default: build; needs the target tsm_mkimage)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
. "$here/bench/image_tree.sh"
build=${1:-$here/build}
tool=$build/tools/tsm_mkimage
FOLDERS=${FOLDERS:-200}
FILES_PER_FOLDER=${FILES_PER_FOLDER:-100}
SMALL_BYTES=${SMALL_BYTES:-10000}
BIG_MB=${BIG_MB:-256}
RUNS=${RUNS:-7}

[ -x "$tool" ] || { echo "tsm_mkimage not found in $build/tools; build the target tsm_mkimage first" >&2; exit 2; }
for t in genisoimage osirrox strace /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "$t is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/iso_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
make_tree "$tree" "$FOLDERS" "$FILES_PER_FOLDER" "$SMALL_BYTES" "$BIG_MB"
files=$((FOLDERS * FILES_PER_FOLDER + 4))
mkdir "$work/empty"
warm_cache "$tree"

# The image, checked once: every later run makes the same bytes.
"$tool" -J -R -V BENCH -o "$work/image.iso" "$tree"
check_iso "$work/image.iso" "$tree"
cat "$work/image.iso" > /dev/null

ours() { "$tool" -J -R -V BENCH -o "$work/out" "$tree"; }
copy() { cat "$work/image.iso" > "$work/out"; }
peer() { genisoimage -quiet -J -R -D -V BENCH -o "$work/out" "$tree"; }
fresh() { rm -f "$work/out"; sync; }
BENCH_BEFORE=fresh

bench_load
printf 'tree: %d files in %d folders, %.2f GB; image %.2f GB\n' "$files" "$FOLDERS" \
  "$(du -sb "$tree" | awk '{ print $1 / 1e9 }')" "$(stat -c %s "$work/image.iso" | awk '{ print $1 / 1e9 }')"
bench_pairs "$RUNS" ours copy
bench_report "tsm_mkimage -J -R / cat of the image" 1.10
bench_pairs "$RUNS" ours peer
bench_report "tsm_mkimage -J -R / genisoimage -J -R -D" 1.00

read -r stats reads full checks < <(per_file_calls "$tree" "$tool" -J -R -V BENCH -o "$work/out" "$tree")
bench_value "look-ups per small file" "$stats" 1 "stat calls"
bench_value "reads per small file" "$reads" 1 "read calls"
bench_value "opens by full path" "$full" 0 "files"
bench_value "checks of the open file per small file" "$checks" 1 "fstat calls"

rss_tree=$(bench_peak_kb "$tool" -J -R -o "$work/out" "$tree")
rss_empty=$(bench_peak_kb "$tool" -J -R -o "$work/out" "$work/empty")
bench_value "peak memory per file" "$(awk -v a="$rss_tree" -v b="$rss_empty" -v n="$files" 'BEGIN { printf "%.0f", (a - b) * 1024 / n }')" 300 "bytes"
echo "misses: $BENCH_MISSES"
