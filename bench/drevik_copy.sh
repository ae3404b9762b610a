#!/usr/bin/env bash
# Drevik copying a disc into an ISO image, as a user runs it, against `dd` copying the disc's track.
#
# Input: an emulated DVD-ROM in reader D holding one data track of SIZE_MB MB of random bytes
# (default 1 GiB), read at pace 0, so the drive is as fast as the machine (its track file sits in
# the page cache, as dd's input does). Ours: `drevik D out.iso -X`, the whole program (start-up,
# engine library, drive scan, medium reading, the copy road, the end with its log). The peer:
# `dd if=track of=out bs=1M conv=fsync`; the sync is there because drevik syncs its image before
# it puts it in place (a safe save), so both are timed until the image is on the disk.
#
# Two figures, each the median of RUNS pairs (default 9) that take turns, each run after the
# previous outputs are removed and dirty pages are flushed:
#   idle:   no load of the benchmark's own (the machine's load is printed beside it);
#   loaded: LOAD busy processes of its own (default: one per core) run all the time, so the copy
#           competes for the processors as it does beside a build; LOAD=0 leaves this figure out.
# The goal of both: drevik takes at most 1.2 times as long as dd. Beside each, without a goal: dd
# as its users run it, `dd bs=1M` without conv=fsync, which ends while the copy is still in the
# page cache. Before any figure is printed, the image of a first copy and the last image of each
# figure's runs are compared with the track.
# Also printed: drevik copying a 1 MB disc (its start-up and end alone), to show where the rest of
# the time goes.
#
# Usage: bench/drevik_copy.sh [build-dir] [size-in-MB]     (default: build, 1024)
#
# Where the time goes (perf, strace -c and perf sched on 1 GiB, idle and beside 8 busy processes):
# the copy is the kernel's. Drevik reads a batch of 512 sectors (1 MiB) from the emulated drive's
# track file while its writer thread writes the batch before into the image, and sends every
# 8 MiB of the image to the disk as it goes, so its sync before the rename takes milliseconds
# where dd's writes back the whole gigabyte. Of the copy threads' processor time (perf, beside
# busy processes), copying the track out of the page cache and the image into it takes half, the
# file system's allocation of the image a quarter, dropping its written pages a fifth; the code
# above the kernel (the engine, Qt, the emulated drive's reads) about 5 %. What dd does not have
# is drevik's start-up and end: about 0.09 s idle (the libraries, Qt and the window, the engine,
# the drive scan, two medium readings and the start-up dialogs' 10 ms timers; the log at the
# end), 0.15-0.25 s under load, when it waits for a processor as long as it runs; the "1 MB
# disc" line measures it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
size_mb=${2:-1024}
runs=${RUNS:-9}
load=${LOAD:-$(nproc)}
goal=1.2
drevik=$build/bin/drevik
[ -x "$drevik" ] || { echo "missing $drevik (build the target drevik)" >&2; exit 2; }
[ -f "$build/bin/libtessamond.so" ] || { echo "missing $build/bin/libtessamond.so" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/drevik_copy.XXXXXX")
busy=()
stop_load() {
  if ((${#busy[@]})); then kill "${busy[@]}" 2>/dev/null || true; wait "${busy[@]}" 2>/dev/null || true; fi
  busy=()
}
trap 'stop_load; rm -rf "$work"' EXIT

track=$work/track.img
dd if=/dev/urandom of="$track" bs=1M count="$size_mb" status=none
dd if=/dev/urandom of="$work/small.img" bs=1M count=1 status=none

# One reader with a pressed DVD holding the track, read as fast as the machine allows.
drives() {
  cat <<JSON
{"pace": 0, "drives": [{"letter": "D", "vendor": "BENCH", "product": "Reader", "writer": false,
  "medium": {"type": 4, "status": 2, "sessions": [{"tracks": [{"format": "data", "file": "$1"}]}]}}]}
JSON
}
drives track.img > "$work/drives.json"
drives small.img > "$work/small.json"
export APPDATA=$work/app QT_QPA_PLATFORM=offscreen QUELLMORE_EMULATED_DRIVES=$work/drives.json
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$APPDATA/Quellmore/Quellmore"
printf '[Quellmore]\nSleep=0\nSaveLog=0\n' > "$APPDATA/Quellmore/Quellmore/quellmore.ini"
cat "$track" "$work/small.img" > /dev/null   # both sides read from the page cache

drevik_copy() { "$drevik" D "$work/out.iso" -X; }
drevik_small() { QUELLMORE_EMULATED_DRIVES=$work/small.json "$drevik" D "$work/small.iso" -X; }
dd_copy() { dd if="$track" of="$work/out.dd" bs=1M conv=fsync status=none; }
dd_plain() { dd if="$track" of="$work/out.dd" bs=1M status=none; }
# Before each run: no output left (each side's last one is kept aside for the check), no dirty pages.
fresh() {
  local f
  for f in iso dd; do
    if [ -f "$work/out.$f" ]; then mv -f "$work/out.$f" "$work/kept.$f"; fi
  done
  rm -f "$work/small.iso"
  sync
}

# The last image of each side must be the disc, byte for byte.
check() {
  local f out
  for f in iso dd; do
    out=$work/out.$f
    [ -f "$out" ] || out=$work/kept.$f
    cmp -s "$out" "$track" || { echo "the $f image differs from the disc ($1)" >&2; exit 1; }
  done
}
fresh
"$drevik" D "$work/out.iso" -X > /dev/null 2> "$work/drevik.err" || { cat "$work/drevik.err" >&2; echo "drevik failed" >&2; exit 1; }
dd_copy
check "first copy"

# One figure: the pairs, the check of their last images, the ratio, and the 1 MB copies.
figure() {
  local mode=$1 small=() i
  bench_pairs "$runs" drevik_copy dd_copy
  bench_load   # over the last minute: the pairs' own time
  check "$mode"
  bench_report "$mode: drevik D out.iso -X / dd bs=1M conv=fsync" "$goal"
  bench_pairs "$runs" drevik_copy dd_plain
  check "$mode, dd without fsync"
  bench_report_beside "$mode: drevik D out.iso -X / dd bs=1M" "dd leaves its copy in the page cache"
  for ((i = 0; i < runs; i++)); do small+=("$(bench_seconds drevik_small)"); done
  cmp -s "$work/small.iso" "$work/small.img" || { echo "the 1 MB disc's image differs from it" >&2; exit 1; }
  printf '%s: drevik copying a 1 MB disc (start-up and end): median seconds %.3f\n' "$mode" "$(bench_median "${small[@]}")"
}

BENCH_BEFORE=fresh
printf 'disc: %d MB DVD-ROM, one data track; %d pairs per figure\n' "$size_mb" "$runs"
figure idle
if ((load > 0)); then
  for ((i = 0; i < load; i++)); do
    bash -c 'while :; do :; done' &
    busy+=($!)
  done
  sleep 5
  echo "loaded: $load busy processes of the benchmark's own beside the machine's load"
  figure loaded
  stop_load
fi
echo "misses: $BENCH_MISSES"
