#!/usr/bin/env bash
# Speed and memory of the image maker program as a user runs it: `tamberin ISO 'TREE/*' IMAGE -X`
# (ISO 9660 level 3 with Joliet, label BENCH) against the engine's own image tool with the same
# settings (`tsm_mkimage -J -level 3`) and against `genisoimage -J -iso-level 3`, on each tree named:
#   mixed   20,004 files in 200 folders: 20,000 of 25,000 bytes and four of 128 MB (about 1 GB);
#   N       N files of one byte, 100 to a folder (100000 and 300000 are the goals' sizes).
# Default: mixed 100000 300000.
#
# Before anything is timed, the image Tamberin made is read back with 7z and compared with the
# tree: every file's bytes and its modification time (to the second, as the image records it), the
# Joliet tree's file count and the volume label; the peers' images are checked for their file
# count and label. Then, in RUNS pairs that take turns on a warm page cache, each after the
# previous image is removed and dirty pages are flushed, the medians of the pairs' ratios (Tamberin
# saves its image safely: written beside the target and synced to the disk before it takes the
# target's name, so each peer's image is synced too, `sync IMAGE`, as drevik_copy.sh times dd with
# conv=fsync), each tree's figures under the machine's load when they were taken:
#   - tamberin / tsm_mkimage at most 1.2, and of the processor seconds at most 1.5;
#   - tamberin / genisoimage at most 0.85;
#   - without a goal: tamberin / genisoimage as its users run it, without the sync;
# and the peak memory (resident, whole process, median of three runs each):
#   - tamberin / genisoimage at most 1.25;
#   - tamberin / tsm_mkimage at most 2;
#   - when both 100000 and 300000 ran: tamberin's growth per file between them at most 300 bytes.
#
# Usage: bench/tamberin_bench.sh [build-dir] [tree ...]   (build-dir default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
. "$here/bench/image_tree.sh"
build=${1:-$here/build}
shift || true
trees=("$@")
[ ${#trees[@]} -gt 0 ] || trees=(mixed 100000 300000)
tamberin=$build/bin/tamberin
engine_tool=$build/tools/tsm_mkimage
RUNS=${RUNS:-5}

for t in "$tamberin" "$engine_tool"; do
  [ -x "$t" ] || { echo "$t not found; build the targets tamberin and tsm_mkimage first" >&2; exit 2; }
done
bench_require_tools genisoimage isoinfo 7z /usr/bin/time
for t in "${trees[@]}"; do
  [[ $t == mixed || $t =~ ^[1-9][0-9]*$ ]] || { echo "unknown tree '$t': mixed or a number of files" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tamberin_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$work/out.iso

# Tamberin's settings: ISO 9660 level 3 with Joliet, label BENCH, no anti-sleep, no saved log.
bench_image_settings "$work" <<'INI'
AutoISO=0
ISOFileSystem=1
FileLength=2
ISODiscLabel=BENCH
INI

# one_byte_tree DIR N: N files of one byte, 100 to a folder.
one_byte_tree() {
  python3 - "$1" "$2" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "folder%04d" % (i // 100))
    if i % 100 == 0:
        os.makedirs(d)
    with open(os.path.join(d, "file%06d.dat" % i), "wb") as f:
        f.write(bytes([i % 256]))
PY
}

# listing DIR: every file's path, size and modification time to the second.
listing() { (cd "$1" && find . -type f -printf '%P %s %TY-%Tm-%Td %TH:%TM:%.2TS\n' | sort); }

# check_count_label NAME FILES: the image's Joliet tree holds FILES files, its label is BENCH.
check_count_label() {
  local listed label
  listed=$(isoinfo -J -f -i "$out" | grep -c '\.\(dat\|bin\)\(;1\)\?$' || true)
  label=$(isoinfo -d -i "$out" | sed -n 's/^Volume id: //p')
  if [ "$listed" -ne "$2" ] || [ "$label" != BENCH ]; then
    echo "$1 made a wrong image: $listed of $2 files, label '$label'" >&2
    exit 1
  fi
}

# check_tamberin TREE FILES: the image read back (7z, Joliet names) is the tree, bytes and times.
check_tamberin() {
  local x=$work/back
  rm -rf "$x"
  7z x -y -o"$x" "$out" > "$work/7z.out" 2>&1 || { cat "$work/7z.out" >&2; echo "7z cannot read tamberin's image" >&2; exit 1; }
  diff -r "$x" "$1" > /dev/null || { echo "tamberin: the files read back differ from the tree" >&2; exit 1; }
  if ! diff <(listing "$x") <(listing "$1") > "$work/dates.diff"; then
    head -4 "$work/dates.diff" >&2
    echo "tamberin: the files read back have other sizes or times than the tree" >&2
    exit 1
  fi
  rm -rf "$x"
  check_count_label tamberin "$2"
}

# peak_median CMD...: the median peak memory (KB) of three runs.
peak_median() {
  local a b c
  a=$(rm -f "$out"; bench_peak_kb "$@"); b=$(rm -f "$out"; bench_peak_kb "$@"); c=$(rm -f "$out"; bench_peak_kb "$@")
  bench_median "$a" "$b" "$c"
}

ours() { "$tamberin" ISO "$tree/*" "$out" -X; }   # the folder's contents at the top, as the peers put them
engine() { "$engine_tool" -J -level 3 -V BENCH -o "$out" "$tree" && sync "$out"; }
geniso_plain() { genisoimage -quiet -J -iso-level 3 -V BENCH -o "$out" "$tree"; }
geniso() { geniso_plain && sync "$out"; }
fresh() { rm -f "$out"; sync; }

bench_load
declare -A peak
for name in "${trees[@]}"; do
  tree=$work/tree
  rm -rf "$tree"
  if [ "$name" = mixed ]; then
    make_tree "$tree" 200 100 25000 128
    files=20004
  else
    one_byte_tree "$tree" "$name"
    files=$name
  fi
  warm_cache "$tree"
  fresh; ours > /dev/null 2>&1 || { echo "tamberin failed" >&2; exit 1; }
  check_tamberin "$tree" "$files"
  fresh; engine > /dev/null 2>&1 || { echo "tsm_mkimage failed" >&2; exit 1; }
  check_count_label tsm_mkimage "$files"
  fresh; geniso > /dev/null 2>&1 || { echo "genisoimage failed" >&2; exit 1; }
  check_count_label genisoimage "$files"

  printf '\ntree %s: %d files, %.2f GB; %d pairs\n' "$name" "$files" "$(du -sb "$tree" | awk '{ print $1 / 1e9 }')" "$RUNS"
  bench_load
  BENCH_BEFORE=fresh
  bench_pairs "$RUNS" ours engine
  bench_report "$name: tamberin / tsm_mkimage" 1.2
  bench_report "$name: tamberin / tsm_mkimage" 1.5 cpu
  bench_load
  bench_pairs "$RUNS" ours geniso
  bench_report "$name: tamberin / genisoimage" 0.85
  bench_pairs "$RUNS" ours geniso_plain
  check_count_label genisoimage "$files"
  bench_report_beside "$name: tamberin / genisoimage without sync" "genisoimage leaves its image in the page cache"
  BENCH_BEFORE=
  ours_kb=$(peak_median "$tamberin" ISO "$tree/*" "$out" -X)
  tool_kb=$(peak_median "$engine_tool" -J -level 3 -V BENCH -o "$out" "$tree")
  geniso_kb=$(peak_median genisoimage -quiet -J -iso-level 3 -V BENCH -o "$out" "$tree")
  peak[$name]=$ours_kb
  printf '%s: peak memory tamberin %d KB, tsm_mkimage %d KB, genisoimage %d KB\n' "$name" "$ours_kb" "$tool_kb" "$geniso_kb"
  bench_value "$name: peak memory tamberin / genisoimage" "$(awk -v a="$ours_kb" -v b="$geniso_kb" 'BEGIN { printf "%.2f", a / b }')" 1.25 ""
  bench_value "$name: peak memory tamberin / tsm_mkimage" "$(awk -v a="$ours_kb" -v b="$tool_kb" 'BEGIN { printf "%.2f", a / b }')" 2 ""
done

if [ -n "${peak[100000]:-}" ] && [ -n "${peak[300000]:-}" ]; then
  echo
  bench_value "tamberin's peak memory growth per file, 100,000 to 300,000 files" \
    "$(awk -v a="${peak[300000]}" -v b="${peak[100000]}" 'BEGIN { printf "%.0f", (a - b) * 1024 / 200000 }')" 300 bytes
fi
echo "misses: $BENCH_MISSES"
