#!/usr/bin/env bash
# Verification of a written disc of many small files in one folder, through the corvale program
# (the job road, the engine component, the engine's disc reader, the emulated drive), against 7z
# reading the same files back from the written session.
#
# Each round burns the compilation twice to a blank emulated DVD+R, once with verification and once
# without, the order swapping each round; the verification's time is the difference of the pair.
# Then `7z t` reads every file of the written UDF session. The medians of the rounds are the
# figures. Every run is checked before any figure is printed: corvale's exit status and its log
# line "Verify process completed successfully (N files checked)", and 7z's file count.
#   bench/corvale_verify.sh [build-dir] [files]      (default: build, 20000)
# Goal: verifying takes no longer than reading the files back plus one second.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
files=${2:-20000}
runs=${RUNS:-5}
slack=1.0
corvale=$build/bin/corvale
[ -x "$corvale" ] || { echo "missing $corvale (build the target corvale)" >&2; exit 2; }
[ -f "$build/bin/libtessamond.so" ] || { echo "missing $build/bin/libtessamond.so" >&2; exit 2; }
command -v 7z > /dev/null || { echo "7z is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvale_verify.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/many"
# Small files of a few hundred bytes, each different.
awk -v n="$files" -v dir="$work/src/many" 'BEGIN {
  for (i = 0; i < n; i++) {
    f = sprintf("%s/file%06d.txt", dir, i)
    for (j = 0; j < 12; j++) printf "line %d of file %d with some text to read back\n", j, i > f
    close(f)
  }
}'
cat "$work"/src/many/* > /dev/null   # the sources come from the page cache on every run

cat > "$work/drives.json" <<JSON
{"pace": 0, "drives": [{"letter": "D", "vendor": "BENCH", "product": "Writer", "writer": true,
  "medium": {"type": 11, "status": 0, "sessions": []}}]}
JSON
export APPDATA=$work/app QT_QPA_PLATFORM=offscreen QUELLMORE_EMULATED_DRIVES=$work/drives.json
unset DBUS_SESSION_BUS_ADDRESS
settings=$APPDATA/Quellmore/Quellmore
mkdir -p "$settings"

now() { date +%s.%N; }
# Burns the compilation as UDF to a blank disc, with (1) or without (0) verification; prints the
# seconds the program ran.
burn() {
  local verify=$1 t0 t1
  printf '[Quellmore]\nSleep=0\nSaveLog=1\nVerify=%s\n' "$verify" > "$settings/quellmore.ini"
  rm -rf "$work/drives.json.media" "$settings/log.txt"
  t0=$(now)
  "$corvale" UDF "$work/src/*" D -B BENCH -X > /dev/null 2> "$work/corvale.err" \
    || { cat "$work/corvale.err" "$settings/log.txt" >&2; echo "corvale failed" >&2; exit 1; }
  t1=$(now)
  grep -q "Burn process completed successfully" "$settings/log.txt" || { cat "$settings/log.txt" >&2; exit 1; }
  if [ "$verify" = 1 ]; then
    grep -q "Verify process completed successfully ($files files checked)" "$settings/log.txt" \
      || { cat "$settings/log.txt" >&2; echo "the verification did not check every file" >&2; exit 1; }
  fi
  echo "$t1 - $t0" | bc -l
}
# 7z reads every file of the written session back; prints its seconds.
read_back() {
  local track t0 t1
  track=$(ls "$work"/drives.json.media/D/track-*.img)
  t0=$(now)
  7z t -tudf "$track" > "$work/7z.out" 2>&1 || { cat "$work/7z.out" >&2; echo "7z failed" >&2; exit 1; }
  t1=$(now)
  grep -q "^Files: $files\$" "$work/7z.out" || { cat "$work/7z.out" >&2; echo "7z read another number of files" >&2; exit 1; }
  echo "$t1 - $t0" | bc -l
}

verifies=() reads=()
for ((i = 0; i < runs; i++)); do
  if ((i % 2 == 0)); then plain=$(burn 0); with=$(burn 1); else with=$(burn 1); plain=$(burn 0); fi
  reads+=("$(read_back)")
  verifies+=("$(echo "$with - $plain" | bc -l)")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
verify=$(median "${verifies[@]}")
read=$(median "${reads[@]}")
printf 'disc: %d files of about 600 bytes in one folder, UDF on an emulated DVD+R, %d rounds\n' "$files" "$runs"
printf 'corvale verification (burn with it minus burn without): median %.2f s\n' "$verify"
printf '7z t reading the files back                           : median %.2f s\n' "$read"
printf 'ratio verification/7z: %.1f\n' "$(echo "$verify / $read" | bc -l)"
verdict=$(echo "$verify <= $read + $slack" | bc -l)
printf 'goal: verification <= reading back + %s s (%.2f <= %.2f) %s\n' "$slack" "$verify" "$(echo "$read + $slack" | bc -l)" \
  "$([ "$verdict" = 1 ] && echo PASS || echo MISS)"
