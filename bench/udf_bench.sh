#!/usr/bin/env bash
# Speed of the UDF image maker.
#
# Builds a tree of FOLDERS folders of FILES_PER_FOLDER small files plus four BIG_MB files, then
# makes with tsm_udfimage (the engine's project API, UDF writer and image stream):
#   - a UDF 2.50 image (metadata partition with its mirror), and
#   - an ISO 9660 + UDF 1.02 bridge image,
# and prints the time ratios against `cat` of all files into one file and, for the bridge (the
# variant it can write), against `genisoimage -udf` on the same tree.
# Every tool runs RUNS times, in turns, on a warm page cache; the best time of each counts.
#
# Usage: bench/udf_bench.sh [build-dir]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/image_tree.sh"
build=${1:-$here/build}
tool=$build/tools/tsm_udfimage
FOLDERS=${FOLDERS:-200}
FILES_PER_FOLDER=${FILES_PER_FOLDER:-100}
SMALL_BYTES=${SMALL_BYTES:-10000}
BIG_MB=${BIG_MB:-256}
RUNS=${RUNS:-3}

if [ ! -x "$tool" ]; then
  echo "tsm_udfimage not found in $build/tools; build the target tsm_udfimage first" >&2
  exit 1
fi
command -v genisoimage >/dev/null || { echo "genisoimage is missing (scripts/setup.sh installs it)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
make_tree "$tree" "$FOLDERS" "$FILES_PER_FOLDER" "$SMALL_BYTES" "$BIG_MB"
files=$((FOLDERS * FILES_PER_FOLDER + 4))
out=$work/out

# Flush the new tree to disk and warm the page cache so that every tool reads the same cached data.
sync
warm_cache "$tree"

catall() { cat_tree "$tree" "$out"; }

# The four commands take turns.
best=("" "" "" "")
run_tool() {
  local t
  case $1 in
    0) t=$(once "$tool" -udf 2.50 -V BENCH -o "$out" "$tree") ;;
    1) t=$(once "$tool" -iso -udf 1.02 -V BENCH -o "$out" "$tree") ;;
    2) t=$(once genisoimage -quiet -udf -V BENCH -o "$out" "$tree") ;;
    3) t=$(once catall) ;;
  esac
  best[$1]=$(min "${best[$1]}" "$t")
}
take_turns 4
t_udf250=${best[0]}; t_bridge=${best[1]}; t_geniso=${best[2]}; t_cat=${best[3]}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "tree: $files files in $FOLDERS folders, four files of $BIG_MB MB"
echo "seconds: udf2.50 $t_udf250, iso+udf1.02 $t_bridge, genisoimage -udf $t_geniso, cat $t_cat"
echo "UDF 2.50 / cat:                      $(ratio "$t_udf250" "$t_cat")"
echo "ISO+UDF 1.02 / cat:                  $(ratio "$t_bridge" "$t_cat")"
echo "ISO+UDF 1.02 / genisoimage -udf:     $(ratio "$t_bridge" "$t_geniso")"
