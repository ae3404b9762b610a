#!/usr/bin/env bash
# How Sonvell's time grows with its input, for the inputs that once took quadratic time: each case
# runs the whole program (`sonvell <list> D -B -X`, offscreen, on an emulated blank CD-R) on an input
# of size n and of size 4n, RUNS pairs in turns, and prints the median of the pairs' time ratios
# (4n / n). Linear work gives at most 4 (less, as the start-up of the program is the same for both);
# quadratic work gives 16. Goal: roughly linear, a ratio of at most 6.
#
#   CD-Text shortening   a CUE sheet whose one track has a title of 512 KiB / 2 MiB: the title is
#                        shortened to what the disc's CD-Text holds, and the disc is burnt
#   PLS reading          a PLS playlist of 8,000 / 32,000 entries
#   CUE reading          a CUE sheet of 8,000 / 32,000 files with a track each
#   track count          an M3U playlist of 1,000 / 4,000 entries
#   long line            an M3U playlist of one entry of 256 KiB / 1 MiB naming no file
#
# The playlists are refused (an audio CD holds 99 tracks; a missing entry): those runs must end with
# status 1 and the refusal on standard error; the burn with status 0 and the note of the shortened
# title in its log. Every output is checked once before anything is timed.
#
# Usage: bench/sonvell_growth.sh [build-dir]   (default: build; needs the programs built)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
sonvell=$build/bin/sonvell
RUNS=${RUNS:-5}
GOAL=6
[ -x "$sonvell" ] || { echo "missing $sonvell (build the suite first: bash scripts/build.sh)" >&2; exit 2; }
command -v ffmpeg >/dev/null && command -v python3 >/dev/null || { echo "ffmpeg or python3 is missing (scripts/setup.sh installs them)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sonvell_growth.XXXXXX")
trap 'rm -rf "$work"' EXIT
tone=$work/tone.wav
ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=4.5" -ar 44100 -ac 2 "$tone"

bench_sonvell_drive "$work"

# The inputs, each at n and 4n.
python3 - "$work" "$tone" <<'EOF'
import sys
work, tone = sys.argv[1], sys.argv[2]
def write(name, text):
    with open(f"{work}/{name}", "w", encoding="utf-8") as f:
        f.write(text)
for tag, chars in (("n", 512 * 1024), ("4n", 2048 * 1024)):
    write(f"title-{tag}.cue", f'FILE "{tone}" WAVE\n  TRACK 01 AUDIO\n    TITLE "{"t" * chars}"\n    INDEX 01 00:00:00\n')
for tag, count in (("n", 8000), ("4n", 32000)):
    write(f"list-{tag}.pls", "[playlist]\n" + "".join(f"File{i}={tone}\nTitle{i}=Song {i}\n" for i in range(1, count + 1))
          + f"NumberOfEntries={count}\nVersion=2\n")
    write(f"list-{tag}.cue", "".join(f'FILE "{tone}" WAVE\n  TRACK {i % 99 + 1:02d} AUDIO\n    TITLE "Song {i}"\n'
                                     f"    INDEX 01 00:00:00\n" for i in range(count)))
for tag, count in (("n", 1000), ("4n", 4000)):
    write(f"many-{tag}.m3u", "#EXTM3U\n" + "".join(f"#EXTINF:4,Band - Song {i}\n{tone}\n" for i in range(count)))
for tag, chars in (("n", 256 * 1024), ("4n", 1024 * 1024)):
    write(f"line-{tag}.m3u", "#EXTM3U\n/" + "x" * chars + ".wav\n")
EOF

burn() { rm -rf "$desc.media" && "$sonvell" "$1" D -B -X; }
# A run that must be refused: status 1 and the refusal on standard error.
refused() {
  local status=0
  rm -rf "$desc.media"
  "$sonvell" "$1" D -B -X 2> "$work/errors.txt" || status=$?
  [ "$status" = 1 ] && grep -q "$2" "$work/errors.txt"
}
title_n() { burn "$work/title-n.cue"; }
title_4n() { burn "$work/title-4n.cue"; }
pls_n() { refused "$work/list-n.pls" "at most 99 tracks"; }
pls_4n() { refused "$work/list-4n.pls" "at most 99 tracks"; }
cue_n() { refused "$work/list-n.cue" "at most 99 tracks"; }
cue_4n() { refused "$work/list-4n.cue" "at most 99 tracks"; }
many_n() { refused "$work/many-n.m3u" "at most 99 tracks"; }
many_4n() { refused "$work/many-4n.m3u" "at most 99 tracks"; }
line_n() { refused "$work/line-n.m3u" "cannot be burned: 1"; }
line_4n() { refused "$work/line-4n.m3u" "cannot be burned: 1"; }

# Check every output once before timing anything.
for tag in n 4n; do
  burn "$work/title-$tag.cue" 2> "$work/errors.txt" || { echo "the burn of title-$tag.cue failed" >&2; cat "$work/errors.txt" >&2; exit 1; }
  grep -q "the title of track 01 was shortened from" "$work/errors.txt" || { echo "title-$tag.cue: no note of the shortened title" >&2; exit 1; }
  grep -q "Burn process completed successfully" "$work/errors.txt" || { echo "title-$tag.cue: the burn did not complete" >&2; exit 1; }
  for case in pls cue many line; do
    "${case}_$tag" || { echo "$case ($tag): not refused as expected" >&2; cat "$work/errors.txt" >&2; exit 1; }
  done
done

for case in "title:CD-Text shortening (512 KiB / 2 MiB title)" "pls:PLS reading (8,000 / 32,000 entries)" \
            "cue:CUE reading (8,000 / 32,000 files)" "many:track count (1,000 / 4,000 entries)" \
            "line:long line (256 KiB / 1 MiB)"; do
  name=${case%%:*}
  bench_pairs "$RUNS" "${name}_4n" "${name}_n"
  bench_report "${case#*:}, time of 4n / time of n" "$GOAL"
done
exit $((BENCH_MISSES > 0))
