#!/usr/bin/env bash
# Speed and size of the UDF image maker.
#
# Input: a tree of FOLDERS folders of FILES_PER_FOLDER files of SMALL_BYTES bytes plus four files
# of BIG_MB MB (defaults: 20,004 files, 1.2 GB). tsm_udfimage (the engine's project API, UDF writer
# and image stream) makes
#   - a UDF 2.50 image (metadata partition), and
#   - an ISO 9660 + UDF 1.02 bridge image;
# each is read back with 7z and compared with the tree before anything is timed. Then, as whole
# processes, in pairs that take turns (each after the previous output is removed and dirty pages
# are flushed; the median of the pairs' ratios is the figure):
#   - UDF 2.50 against `cat` of the finished image into a new file: goal at most 1.10;
#   - the bridge against `genisoimage -udf -D` on the same tree (-D keeps deep folders where they
#     are, as tsm_udfimage does): goal below 1.
# Size: SMALL_FILES (default 100,000) files of one byte in 100 folders, made into a UDF 2.50 image
# and an ISO 9660 image (tsm_mkimage, level 2, no Joliet): the UDF image is checked with 7z and
# must be no larger than the ISO image (small files live inside their file entries).
#
# Usage: bench/udf_bench.sh [build-dir]   (default: build; needs tsm_udfimage and tsm_mkimage)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
. "$here/bench/image_tree.sh"
build=${1:-$here/build}
tool=$build/tools/tsm_udfimage
mkimage=$build/tools/tsm_mkimage
FOLDERS=${FOLDERS:-200}
FILES_PER_FOLDER=${FILES_PER_FOLDER:-100}
SMALL_BYTES=${SMALL_BYTES:-10000}
BIG_MB=${BIG_MB:-256}
SMALL_FILES=${SMALL_FILES:-100000}
RUNS=${RUNS:-7}

for t in "$tool" "$mkimage"; do
  [ -x "$t" ] || { echo "$t not found; build the targets tsm_udfimage and tsm_mkimage first" >&2; exit 2; }
done
for t in genisoimage 7z; do
  command -v "$t" >/dev/null || { echo "$t is missing (scripts/setup.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/udf_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
make_tree "$tree" "$FOLDERS" "$FILES_PER_FOLDER" "$SMALL_BYTES" "$BIG_MB"
files=$((FOLDERS * FILES_PER_FOLDER + 4))
warm_cache "$tree"

"$tool" -udf 2.50 -V BENCH -o "$work/image.udf" "$tree"
check_udf "$work/image.udf" "$tree"
"$tool" -iso -udf 1.02 -V BENCH -o "$work/bridge.iso" "$tree"
check_udf "$work/bridge.iso" "$tree"
cat "$work/image.udf" > /dev/null

udf250() { "$tool" -udf 2.50 -V BENCH -o "$work/out" "$tree"; }
bridge() { "$tool" -iso -udf 1.02 -V BENCH -o "$work/out" "$tree"; }
copy() { cat "$work/image.udf" > "$work/out"; }
peer() { genisoimage -quiet -udf -D -V BENCH -o "$work/out" "$tree"; }
fresh() { rm -f "$work/out"; sync; }
BENCH_BEFORE=fresh

bench_load
echo "tree: $files files in $FOLDERS folders, four files of $BIG_MB MB"
bench_pairs "$RUNS" udf250 copy
bench_report "tsm_udfimage -udf 2.50 / cat of the image" 1.10
bench_pairs "$RUNS" bridge peer
bench_report "tsm_udfimage -iso -udf 1.02 / genisoimage -udf -D" 1.00

# Many one-byte files.
rm -rf "$tree" "$work/image.udf" "$work/bridge.iso"
python3 - "$work/small" "$SMALL_FILES" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "folder%03d" % (i % 100))
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, "f%06d" % i), "wb") as f:
        f.write(bytes([i % 256]))
PY
"$tool" -udf 2.50 -V BENCH -o "$work/small.udf" "$work/small"
check_udf "$work/small.udf" "$work/small"
"$mkimage" -V BENCH -o "$work/small.iso" "$work/small"
udf_mb=$(stat -c %s "$work/small.udf" | awk '{ printf "%.1f", $1 / 1048576 }')
iso_mb=$(stat -c %s "$work/small.iso" | awk '{ printf "%.1f", $1 / 1048576 }')
echo "$SMALL_FILES one-byte files: UDF 2.50 image $udf_mb MB, ISO 9660 image $iso_mb MB"
bench_value "UDF 2.50 image size / ISO 9660 image size" "$(awk -v a="$udf_mb" -v b="$iso_mb" 'BEGIN { printf "%.3f", a / b }')" 1 ""
echo "misses: $BENCH_MISSES"
