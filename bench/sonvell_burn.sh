#!/usr/bin/env bash
# Speed of Sonvell's audio CD burn against FFmpeg decoding the same files.
#
# Makes an hour of audio as six 10-minute tracks (three MP3 at 192 kbit/s, three FLAC; pink noise,
# so the encoders and decoders have real work), then burns them with
# `sonvell list.m3u D -B -X` (the whole program, offscreen: start-up, adding, the hand-over to the
# engine, decoding to CD audio and writing) onto an emulated blank CD-R that writes as fast as it
# can, and decodes them with `ffmpeg -i track -f s16le -ar 44100 -ac 2` to raw CD audio, one file
# after the other. Both outputs are checked before any figure is printed: the burn exits with 0 and
# its disc holds six audio tracks, at least as much audio as FFmpeg decoded and the FLAC tracks'
# samples exactly. The two take turns, RUNS pairs (default 5); the figure is the median of the
# pairs' time ratios (ours / ffmpeg). Goal: no slower than FFmpeg's decode alone (ratio <= 1).
#
# Usage: bench/sonvell_burn.sh [build-dir]   (default: build; needs the programs built)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
sonvell=$build/bin/sonvell
RUNS=${RUNS:-5}
MINUTES=${MINUTES:-10}   # per track; six tracks
[ -x "$sonvell" ] || { echo "missing $sonvell (build the suite first: bash scripts/build.sh)" >&2; exit 2; }
command -v ffmpeg >/dev/null && command -v python3 >/dev/null || { echo "ffmpeg or python3 is missing (scripts/setup.sh installs them)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sonvell_burn.XXXXXX")
trap 'rm -rf "$work"' EXIT
seconds_of_track=$((MINUTES * 60))
tracks=()
for i in 1 2 3; do
  src="anoisesrc=color=pink:amplitude=0.1:seed=$i:duration=$seconds_of_track,aformat=channel_layouts=stereo"
  ffmpeg -v error -nostdin -f lavfi -i "$src" -ar 44100 -c:a libmp3lame -b:a 192k "$work/track$i.mp3"
  ffmpeg -v error -nostdin -f lavfi -i "$src" -ar 48000 -sample_fmt s16 -c:a flac "$work/track$i.flac"
  tracks+=("$work/track$i.mp3" "$work/track$i.flac")
done
printf '%s\n' "${tracks[@]}" > "$work/list.m3u"
cat "${tracks[@]}" > /dev/null   # both sides read from the page cache

# The emulated drive: a blank CD-R, written as fast as possible; its disc is made blank again
# before each burn.
bench_sonvell_drive "$work"

burn() { rm -rf "$desc.media" && "$sonvell" "$work/list.m3u" D -B -X; }
decode() {
  local i=0 t
  for t in "${tracks[@]}"; do
    ffmpeg -v error -nostdin -y -i "$t" -f s16le -ar 44100 -ac 2 "$work/theirs$i.raw" || return 1
    i=$((i + 1))
  done
}

# Check both outputs once before timing anything.
bench_seconds burn > /dev/null
bench_seconds decode > /dev/null
python3 - "$desc.media/D/medium.json" "$work" <<'EOF' || exit 1
import json, os, sys
medium_path, work = sys.argv[1], sys.argv[2]
medium = json.load(open(medium_path))
tracks = medium["sessions"][0]["tracks"]
if len(tracks) != 6 or any(t.get("format") != "audio" for t in tracks):
    sys.exit("the burnt disc does not hold six audio tracks: %s" % medium_path)
image = open(os.path.join(os.path.dirname(medium_path), tracks[0]["file"]), "rb").read()
theirs = [open(os.path.join(work, "theirs%d.raw" % i), "rb").read() for i in range(6)]
if len(image) < sum(len(t) for t in theirs):
    sys.exit("the burnt disc holds less audio than ffmpeg decoded")
for i in (1, 3, 5):   # the FLAC tracks, sample for sample
    start = tracks[i]["start"] * 2352
    if image[start:start + len(theirs[i])] != theirs[i]:
        sys.exit("track %d on the disc differs from ffmpeg's decode" % (i + 1))
EOF

echo "input: $((6 * MINUTES)) minutes of audio, three MP3 (192 kbit/s, 44.1 kHz) and three FLAC (48 kHz) tracks"
bench_load
bench_pairs "$RUNS" burn decode
bench_report "sonvell burn / ffmpeg decode" 1.00
echo "misses: $BENCH_MISSES"
