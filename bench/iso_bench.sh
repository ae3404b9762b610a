#!/usr/bin/env bash
# Speed and memory of the ISO 9660 image maker.
#
# Builds a tree of FOLDERS folders of FILES_PER_FOLDER small files plus four BIG_MB files, makes an
# ISO 9660 + Joliet + Rock Ridge image of it with tsm_mkimage (the engine's project API and image
# stream), and prints in one run:
#   - the time ratio against `genisoimage -J -R` on the same tree (goal: below 1),
#   - the time ratio against `cat` of all files into one file (goal: at most 1.3),
#   - the peak memory of tsm_mkimage and its growth per file over an empty tree (goal: < 300 bytes).
# Each tool runs 3 * RUNS times, in turns, on a warm page cache; the best time of each counts.
#
# Usage: bench/iso_bench.sh [build-dir]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/image_tree.sh"
build=${1:-$here/build}
tool=$build/tools/tsm_mkimage
FOLDERS=${FOLDERS:-200}
FILES_PER_FOLDER=${FILES_PER_FOLDER:-100}
SMALL_BYTES=${SMALL_BYTES:-10000}
BIG_MB=${BIG_MB:-256}
RUNS=${RUNS:-3}

if [ ! -x "$tool" ]; then
  echo "tsm_mkimage not found in $build/tools; build the target tsm_mkimage first" >&2
  exit 1
fi
for t in genisoimage /usr/bin/time; do
  command -v "$t" >/dev/null || { echo "$t is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
make_tree "$tree" "$FOLDERS" "$FILES_PER_FOLDER" "$SMALL_BYTES" "$BIG_MB"
files=$((FOLDERS * FILES_PER_FOLDER + 4))
mkdir "$work/empty"
out=$work/out

# Warm the page cache so that every tool reads the same cached data.
warm_cache "$tree"

catall() { cat_tree "$tree" "$out"; }

# The three tools take turns.
best=("" "" "")
run_tool() {
  local t
  case $1 in
    0) t=$(once "$tool" -J -R -V BENCH -o "$out" "$tree") ;;
    1) t=$(once genisoimage -quiet -J -R -V BENCH -o "$out" "$tree") ;;
    2) t=$(once catall) ;;
  esac
  best[$1]=$(min "${best[$1]}" "$t")
}
take_turns 3
t_ours=${best[0]}; t_geniso=${best[1]}; t_cat=${best[2]}

rss() {   # peak resident set in KB
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1
}
rss_tree=$(rss "$tool" -J -R -o "$out" "$tree"); rm -f "$out"
rss_empty=$(rss "$tool" -J -R -o "$out" "$work/empty"); rm -f "$out"

size=$(du -sb "$tree" | cut -f1)
calc() { awk "BEGIN { print $1 }"; }
printf 'tree: %d files, %d folders, %.2f GB\n' "$files" "$FOLDERS" "$(calc "$size / 1000000000")"
printf 'tsm_mkimage -J -R : %.2f s\n' "$t_ours"
printf 'genisoimage -J -R : %.2f s\n' "$t_geniso"
printf 'cat of all files  : %.2f s\n' "$t_cat"
printf 'ratio to genisoimage: %.2f (goal < 1)\n' "$(calc "$t_ours / $t_geniso")"
printf 'ratio to cat        : %.2f (goal <= 1.3)\n' "$(calc "$t_ours / $t_cat")"
printf 'peak memory: %d KB (empty tree %d KB); %.0f bytes per file (goal < 300)\n' \
  "$rss_tree" "$rss_empty" "$(calc "($rss_tree - $rss_empty) * 1024 / $files")"
