#!/usr/bin/env bash
# Speed of the image maker program: `tamberin ISO TREE IMAGE -X` against `genisoimage -J -R` and
# against the engine's own image tool (tsm_mkimage -J, the image benchmark's command) on the same
# tree of about 1 GB in 20,000 files.
#
# The three commands take turns in RUNS rounds, each round starting with the next one, on a warm
# page cache. Each round gives a pair of ratios (tamberin / genisoimage, tamberin / tsm_mkimage);
# the medians of those ratios are printed with their goals:
#   - tamberin / tsm_mkimage at most 1.10: the program adds no more than 10 % to the engine's work;
#   - tamberin / genisoimage, for reference against the peer tool.
# Every image is checked (its file count and volume label through isoinfo) before a figure counts.
#
# Usage: bench/tamberin_bench.sh [build-dir]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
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

# timed NAME CMD...: wall time of one run, the image checked; the image is removed afterwards.
timed() {
  local name=$1 s e
  shift
  rm -f "$out"
  sync
  s=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  e=$(date +%s.%N)
  check_image "$name"
  rm -f "$out"
  awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
}

declare -a t_ours t_geniso t_engine
for round in $(seq 0 $((RUNS - 1))); do
  for k in 0 1 2; do
    case $(( (round + k) % 3 )) in
      0) t_ours[round]=$(timed tamberin "$tamberin" ISO "$tree" "$out" -X) ;;
      1) t_geniso[round]=$(timed genisoimage genisoimage -quiet -J -R -V BENCH -o "$out" "$tree") ;;
      2) t_engine[round]=$(timed tsm_mkimage "$engine_tool" -J -V BENCH -o "$out" "$tree") ;;
    esac
  done
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratios() {   # ratios of t_ours to the named array, round by round
  local -n other=$1
  local i
  for i in "${!t_ours[@]}"; do awk -v a="${t_ours[i]}" -v b="${other[i]}" 'BEGIN { print a / b }'; done
}
r_geniso=$(median $(ratios t_geniso))
r_engine=$(median $(ratios t_engine))
verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r <= g) ? "PASS" : "MISS" }'; }

size=$(du -sb "$tree" | cut -f1)
printf 'tree: %d files, %d folders, %.2f GB; %d rounds\n' "$files" "$FOLDERS" "$(awk "BEGIN { print $size / 1e9 }")" "$RUNS"
printf 'median times: tamberin %.2f s, genisoimage -J -R %.2f s, tsm_mkimage -J %.2f s\n' \
  "$(median "${t_ours[@]}")" "$(median "${t_geniso[@]}")" "$(median "${t_engine[@]}")"
printf 'tamberin / tsm_mkimage: %.2f (goal <= 1.10) %s\n' "$r_engine" "$(verdict "$r_engine" 1.10)"
printf 'tamberin / genisoimage: %.2f (goal < 1) %s\n' "$r_geniso" "$(verdict "$r_geniso" 0.9999)"
