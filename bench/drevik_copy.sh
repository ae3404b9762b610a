#!/usr/bin/env bash
# Copies an emulated DVD of one data track (size-in-MB of random bytes, default 4 GB) into an ISO
# image with the drevik program (start-up, drive scan, medium reading, the copy road, the engine's
# reading module, the emulated drive) and times it against `dd bs=1M` copying the same track file.
# The image is checked against the track (size and checksum) before anything is timed. Both run as
# whole processes in pairs that take turns, each after the previous output is removed and dirty
# pages are flushed; the figure is the median of the pairs' ratios.
#   bench/drevik_copy.sh [build-dir] [size-in-MB]      (default: build, 4096)
# Goal: drevik takes at most 1.5 times as long as dd.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
size_mb=${2:-4096}
runs=${RUNS:-7}
goal=1.5
drevik=$build/bin/drevik
[ -x "$drevik" ] || { echo "missing $drevik (build the target drevik)" >&2; exit 2; }
[ -f "$build/bin/libtessamond.so" ] || { echo "missing $build/bin/libtessamond.so" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/drevik_copy.XXXXXX")
trap 'rm -rf "$work"' EXIT
track=$work/track.img
dd if=/dev/urandom of="$track" bs=1M count="$size_mb" status=none
track_bytes=$(stat -c %s "$track")
track_sum=$(cksum < "$track")

# One reading drive with a pressed DVD holding the track, read as fast as the machine allows.
cat > "$work/drives.json" <<JSON
{"pace": 0, "drives": [{"letter": "D", "vendor": "BENCH", "product": "Reader", "writer": false,
  "medium": {"type": 4, "status": 2, "sessions": [{"tracks": [{"format": "data", "file": "track.img"}]}]}}]}
JSON
export APPDATA=$work/app QT_QPA_PLATFORM=offscreen QUELLMORE_EMULATED_DRIVES=$work/drives.json
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$APPDATA/Quellmore/Quellmore"
printf '[Quellmore]\nSleep=0\nSaveLog=0\n' > "$APPDATA/Quellmore/Quellmore/quellmore.ini"
cat "$track" > /dev/null   # both sides read from the page cache

# Each side copies into a new file; the image is checked against the track once before timing.
drevik_copy() { "$drevik" D "$work/out.iso" -X; }
dd_copy() { dd if="$track" of="$work/out.iso" bs=1M status=none; }
fresh() { rm -f "$work/out.iso"; sync; }

fresh
"$drevik" D "$work/out.iso" -X > /dev/null 2> "$work/drevik.err" || { cat "$work/drevik.err" >&2; echo "drevik failed" >&2; exit 1; }
[ "$(stat -c %s "$work/out.iso")" = "$track_bytes" ] && [ "$(cksum < "$work/out.iso")" = "$track_sum" ] \
  || { echo "the ISO image differs from the track" >&2; exit 1; }

BENCH_BEFORE=fresh
bench_load
printf 'disc: %d MB DVD\n' "$size_mb"
bench_pairs "$runs" drevik_copy dd_copy
bench_report "drevik D out.iso -X / dd bs=1M" "$goal"
echo "misses: $BENCH_MISSES"
