#!/usr/bin/env bash
# Speed of a data burn through the `corvale` program as a user runs it unattended, against the
# engine's own tools doing the same work, on an emulated writer with a blank BD-R at pace 0 (no
# waiting for a drive's speed). Each job named on the command line:
#   SIZE (MB, for example 1024 or 4096): one file of random bytes burned by
#         `corvale ISO FILE D -B BENCH -X` against `tsm_engine_burn -J -level 3 FILE` (the engine component's
#         own burn of the file) on the same drive; goal at most 1.15;
#   udf   the mixed tree (20,004 files in 200 folders, four of them 128 MB, about 1 GB) burned by
#         `corvale UDF 'TREE/*' D -B BENCH -X` (UDF 1.02, physical partition) against `tsm_udfimage
#         -udf 1.02` making the same file system into an image file; goal at most 1.2.
# Default: 1024 4096 udf.
#
# Before anything is timed, the track Corvale wrote is read back (osirrox for ISO 9660, 7z for
# UDF) and compared with the source, and the tool's output with it too. Then the two sides run in
# RUNS pairs that take turns, each after the previous output is removed and dirty pages are
# flushed; the figure is the median of the pairs' ratios. The drive's media and the tool's image
# are kept in memory (/dev/shm) where it has room: the sources stay on the disk, so the kernel
# does not copy between the two file systems and both sides read the data through their buffers,
# as a burn to a real drive does.
#
# Usage: bench/corvale_burn.sh [build-dir] [job ...]   (build-dir default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
. "$here/bench/image_tree.sh"
build=${1:-$here/build}
shift || true
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1024 4096 udf)
corvale=$build/bin/corvale
burn_tool=$build/tools/tsm_engine_burn
udf_tool=$build/tools/tsm_udfimage
RUNS=${RUNS:-5}

for t in "$corvale" "$burn_tool" "$udf_tool" "$build/bin/libtessamond.so"; do
  [ -e "$t" ] || { echo "$t not found; build the targets corvale, tessamond, tsm_engine_burn and tsm_udfimage" >&2; exit 2; }
done
bench_require_tools osirrox 7z
for j in "${jobs[@]}"; do
  [[ $j == udf || $j =~ ^[1-9][0-9]*$ ]] || { echo "unknown job '$j': a size in MB or udf" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/corvale_burn.XXXXXX")
# In memory, when /dev/shm has room for the largest job: on a disk, the kernel's writeback of one
# run's gigabytes falls into whichever run comes next and decides single pairs (at 4 GB a spread
# of 0.73-1.39).
media=$work
largest=1200   # MB: the udf job writes about 1.1 GB
for j in "${jobs[@]}"; do [[ $j =~ ^[0-9]+$ ]] && [ "$j" -gt "$largest" ] && largest=$j; done
shm_mb=$(df -Pm /dev/shm 2> /dev/null | awk 'NR == 2 { print $4 }' || true)
if [ -n "$shm_mb" ] && [ "$shm_mb" -gt $((largest + 512)) ]; then
  media=$(mktemp -d /dev/shm/corvale_burn.XXXXXX)
fi
trap 'rm -rf "$work" "$media"' EXIT
echo "media of the drive and the tool: $(df -P "$media" | awk 'NR == 2 { print $1 }')"

# One writer with a blank BD-R (25 GB).
desc=$media/drives.json
cat > "$desc" <<JSON
{"pace": 0, "drives": [{"letter": "D", "vendor": "BENCH", "product": "Writer", "writer": true,
  "medium": {"type": 18, "status": 0, "capacity": 12219392, "sessions": []}}]}
JSON
export QUELLMORE_EMULATED_DRIVES=$desc APPDATA=$work/appdata QT_QPA_PLATFORM=offscreen
unset DBUS_SESSION_BUS_ADDRESS || true
settings=$APPDATA/Quellmore/Quellmore
mkdir -p "$settings"
# No verification, no anti-sleep; ISO 9660 level 3 (a 4 GB file needs it); UDF 1.02 on a physical
# partition.
cat > "$settings/quellmore.ini" <<'INI'
[Quellmore]
Sleep=0
SaveLog=1
Confirm=0
Verify=0
Eject=0
AutoISO=0
ISOFileSystem=1
FileLength=2
AutoUDF=0
UDFVersion=0
UDFPartition=0
INI

track() { ls "$desc.media/D/"track-*.img; }
fresh() { rm -rf "$desc.media" "$media/out"; sync; }

# corvale_once TYPE SOURCE: one burn, which must end with the log's success line.
corvale_once() {
  rm -f "$settings/log.txt"
  "$corvale" "$1" "$2" D -B BENCH -X > /dev/null 2> "$work/corvale.err" \
    || { cat "$work/corvale.err" "$settings/log.txt" >&2; echo "corvale failed" >&2; exit 1; }
  grep -q "Burn process completed successfully" "$settings/log.txt" \
    || { cat "$settings/log.txt" >&2; echo "corvale did not report a completed burn" >&2; exit 1; }
}

bench_load
for job in "${jobs[@]}"; do
  echo
  if [ "$job" = udf ]; then
    src=$work/tree
    [ -d "$src" ] || make_tree "$src" 200 100 25000 128
    warm_cache "$src"
    fresh
    corvale_once UDF "$src/*"   # the folder's contents at the top, as the tool puts them
    check_udf "$(track)" "$src"
    "$udf_tool" -udf 1.02 -V BENCH -o "$media/out" "$src"
    check_udf "$media/out" "$src"
    ours() { "$corvale" UDF "$src/*" D -B BENCH -X; }
    theirs() { "$udf_tool" -udf 1.02 -V BENCH -o "$media/out" "$src"; }
    label="UDF burn of 20,004 files (corvale) / the same image made by tsm_udfimage"
    goal=1.2
  else
    src=$work/data.bin
    rm -f "$src"
    dd if=/dev/urandom of="$src" bs=1M count="$job" status=none
    cat "$src" > /dev/null
    for side in corvale tool; do
      fresh
      if [ "$side" = corvale ]; then corvale_once ISO "$src"; else "$burn_tool" -J -level 3 "$src" > /dev/null; fi
      # The file's name as the track's tree gives it (DATA.BIN without Joliet, data.bin with it).
      name=$(osirrox -indev "stdio:$(track)" -find / -type f 2> /dev/null | tr -d "'" | grep -i '^/data\.bin$' || true)
      osirrox -indev "stdio:$(track)" -extract "${name:-/data.bin}" "$work/back.bin" > /dev/null 2>&1 \
        || { echo "osirrox cannot read the track $side burned" >&2; exit 1; }
      cmp -s "$work/back.bin" "$src" || { echo "the track $side burned does not hold the file" >&2; exit 1; }
      rm -f "$work/back.bin"
    done
    ours() { "$corvale" ISO "$src" D -B BENCH -X; }
    theirs() { "$burn_tool" -J -level 3 "$src"; }
    label="burn of $job MB (corvale) / tsm_engine_burn"
    goal=1.15
  fi
  BENCH_BEFORE=fresh
  bench_pairs "$RUNS" ours theirs
  bench_report "$label" "$goal"
  rm -f "$work/data.bin"
done
echo "misses: $BENCH_MISSES"
