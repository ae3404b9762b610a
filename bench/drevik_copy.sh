#!/usr/bin/env bash
# Copies an emulated DVD of one data track into an ISO image with the drevik program (start-up,
# drive scan, medium reading, the copy road, the engine's reading module, the emulated drive) and
# times it against `dd` copying the same track file. The two take turns, the order swapping each
# round; the ratio of each round's pair counts, and the median of those ratios is the figure.
# Every image is checked against the track before any figure is printed.
#   bench/drevik_copy.sh [build-dir] [size-in-MB]      (default: build, 4096)
# Goal: drevik takes less than 1.5 times as long as dd.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
size_mb=${2:-4096}
runs=${RUNS:-5}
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

now() { date +%s.%N; }
# Each side copies into a new file and checks it; the seconds of the copy alone are printed.
copy_drevik() {
  rm -f "$work/out.iso"
  local t0 t1
  t0=$(now)
  "$drevik" D "$work/out.iso" -X > /dev/null 2> "$work/drevik.err" || { cat "$work/drevik.err" >&2; echo "drevik failed" >&2; exit 1; }
  t1=$(now)
  [ "$(stat -c %s "$work/out.iso")" = "$track_bytes" ] && [ "$(cksum < "$work/out.iso")" = "$track_sum" ] \
    || { echo "the ISO image differs from the track" >&2; exit 1; }
  rm -f "$work/out.iso"
  echo "$t1 - $t0" | bc -l
}
copy_dd() {
  rm -f "$work/out.dd"
  local t0 t1
  t0=$(now)
  dd if="$track" of="$work/out.dd" bs=1M status=none
  t1=$(now)
  [ "$(stat -c %s "$work/out.dd")" = "$track_bytes" ] || { echo "dd copied a different size" >&2; exit 1; }
  rm -f "$work/out.dd"
  echo "$t1 - $t0" | bc -l
}

ours=() theirs=() ratios=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then a=$(copy_drevik); b=$(copy_dd); else b=$(copy_dd); a=$(copy_drevik); fi
  ours+=("$a") theirs+=("$b") ratios+=("$(echo "$a / $b" | bc -l)")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio=$(median "${ratios[@]}")
printf 'disc: %d MB DVD, %d rounds\n' "$size_mb" "$runs"
printf 'drevik D out.iso -X: median %.2f s\n' "$(median "${ours[@]}")"
printf 'dd bs=1M           : median %.2f s\n' "$(median "${theirs[@]}")"
verdict=$(echo "$ratio < $goal" | bc -l)
printf 'ratio drevik/dd (median of rounds): %.2f (goal < %s) %s\n' "$ratio" "$goal" "$([ "$verdict" = 1 ] && echo PASS || echo MISS)"
