#!/usr/bin/env bash
# Decoding speed of the engine's audio decoder against ffmpeg.
#
# Input: an hour (SECONDS_OF_AUDIO) of generated stereo pink noise in MP3 (192 kbit/s) and FLAC.
# tsm_decode (the engine's decoder) and `ffmpeg -i x -f s16le -ar 44100 -ac 2 out` each decode a
# file to CD audio (44.1 kHz, 16-bit, stereo), as whole processes; ffmpeg uses as many threads as
# its decoders can, as ours do. Before anything is timed ours is compared with ffmpeg's decode
# (the same samples; ours padded with silence to whole CD sectors). Then the two run in pairs that
# take turns; the figure is the median of the pairs' ratios (ours / ffmpeg).
# Goal: no slower than ffmpeg (ratio at most 1.00) for each format.
#
# Usage: bench/audio_decode.sh [build folder]   (default: build; needs the target tsm_decode)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
RUNS=${RUNS:-7}
SECONDS_OF_AUDIO=${SECONDS_OF_AUDIO:-3600}
decoder="$build/tools/tsm_decode"
[ -x "$decoder" ] || { echo "build the target tsm_decode first: cmake --build $build --target tsm_decode" >&2; exit 2; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing (scripts/setup.sh installs it)" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/audio_decode.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Noise, so the encoders have real work to do.
src="anoisesrc=color=pink:amplitude=0.1:duration=$SECONDS_OF_AUDIO,aformat=channel_layouts=stereo"
ffmpeg -v error -f lavfi -i "$src" -c:a libmp3lame -b:a 192k "$work/hour.mp3"
ffmpeg -v error -f lavfi -i "$src" -c:a flac "$work/hour.flac"

bench_load
echo "audio: $SECONDS_OF_AUDIO s of stereo noise"
for f in mp3 flac; do
  ours() { "$decoder" "$work/hour.$f" "$work/ours.raw"; }
  theirs() { ffmpeg -v error -nostdin -y -i "$work/hour.$f" -f s16le -ar 44100 -ac 2 "$work/theirs.raw"; }
  ours; theirs
  a=$(stat -c %s "$work/ours.raw") b=$(stat -c %s "$work/theirs.raw")
  if [ "$a" -ne $(( (b + 2351) / 2352 * 2352 )) ] || ! cmp -s -n "$b" "$work/ours.raw" "$work/theirs.raw"; then
    echo "$f: our decode ($a bytes) differs from ffmpeg's ($b bytes)" >&2
    exit 1
  fi
  bench_pairs "$RUNS" ours theirs
  bench_report "$f: tsm_decode / ffmpeg -f s16le" 1.00
done
echo "misses: $BENCH_MISSES"
