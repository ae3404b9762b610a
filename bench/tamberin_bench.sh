#!/usr/bin/env bash
# Speed of the image maker program: `tamberin ISO TREE IMAGE -X` against `genisoimage -J -R` and
# against the engine's own image tool (tsm_mkimage -J, the image benchmark's command) on the same
# tree of about 1 GB in 20,000 files.
#
# Tamberin runs in RUNS pairs with each peer, the two sides taking turns, on a warm page cache; the
# medians of the pairs' ratios are printed with their goals:
#   - tamberin / tsm_mkimage at most 1.10: the program adds no more than 10 % to the engine's work;
#   - tamberin / genisoimage, for reference against the peer tool.
# The image each command makes is checked (its file count and volume label through isoinfo)
# before anything is timed.
#
# Usage: bench/tamberin_bench.sh [build-dir]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
. "$here/bench/image_tree.sh"
build=${1:-$here/build}
tamberin=$build/bin/tamberin
engine_tool=$build/tools/tsm_mkimage
FOLDERS=${FOLDERS:-200}
FILES_PER_FOLDER=${FILES_PER_FOLDER:-100}
SMALL_BYTES=${SMALL_BYTES:-25000}
BIG_MB=${BIG_MB:-128}
RUNS=${RUNS:-5}

for t in "$tamberin" "$engine_tool"; do
  [ -x "$t" ] || { echo "$t not found; build the targets tamberin and tsm_mkimage first" >&2; exit 1; }
done
for t in genisoimage isoinfo; do
  command -v "$t" >/dev/null || { echo "$t is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree
make_tree "$tree" "$FOLDERS" "$FILES_PER_FOLDER" "$SMALL_BYTES" "$BIG_MB"
files=$((FOLDERS * FILES_PER_FOLDER + 4))
out=$work/out.iso

# Tamberin's settings: ISO 9660 level 3 with Joliet, label BENCH, no anti-sleep, no saved log.
export APPDATA=$work/appdata QT_QPA_PLATFORM=offscreen
unset QUELLMORE_EMULATED_DRIVES DBUS_SESSION_BUS_ADDRESS || true
mkdir -p "$APPDATA/Quellmore/Quellmore"
cat > "$APPDATA/Quellmore/Quellmore/quellmore.ini" <<'INI'
[Quellmore]
Sleep=0
SaveLog=0
Confirm=0
AutoISO=0
ISOFileSystem=1
FileLength=2
ISODiscLabel=BENCH
INI

warm_cache "$tree"

# check_image NAME: the image holds every file and the label; else the benchmark stops.
check_image() {
  local listed label
  listed=$(isoinfo -J -f -i "$out" | grep -c '\.\(dat\|bin\)\(;1\)\?$' || true)
  label=$(isoinfo -d -i "$out" | sed -n 's/^Volume id: //p')
  if [ "$listed" -ne "$files" ] || [ "$label" != BENCH ]; then
    echo "$1 made a wrong image: $listed of $files files, label '$label'" >&2
    exit 1
  fi
}

ours() { "$tamberin" ISO "$tree" "$out" -X; }
geniso() { genisoimage -quiet -J -R -V BENCH -o "$out" "$tree"; }
engine() { "$engine_tool" -J -V BENCH -o "$out" "$tree"; }
for side in ours geniso engine; do
  rm -f "$out"
  "$side" > /dev/null 2>&1 || { echo "failed: $side" >&2; exit 1; }
  check_image "$side"
done

fresh() { rm -f "$out"; sync; }
BENCH_BEFORE=fresh
size=$(du -sb "$tree" | cut -f1)
printf 'tree: %d files, %d folders, %.2f GB; %d pairs\n' "$files" "$FOLDERS" "$(awk "BEGIN { print $size / 1e9 }")" "$RUNS"
bench_load
bench_pairs "$RUNS" ours engine
bench_report "tamberin / tsm_mkimage" 1.10
bench_pairs "$RUNS" ours geniso
bench_report "tamberin / genisoimage -J -R" 0.9999
echo "misses: $BENCH_MISSES"
