#!/usr/bin/env bash
# Speed of Pellamy's video conversion against FFmpeg's command line with the same parameters.
#
# Makes a 60-second 1280x720 clip (H.264 at 30 frames per second with AAC stereo), then converts
# it into a DVD program stream with pellamy_convert (the encoder component, as the conversion
# window runs it) and with `ffmpeg -i clip <option text> out.mpg`, the option text being the one
# pellamy_convert prints for the same parameters (NTSC, scaled to 720x480). Our worker runs at the
# weakest nice value, so ffmpeg runs under `nice -n 19` as well. Each output is checked with
# ffprobe before any figure is printed. The two take turns, RUNS pairs (default 5); the figure is
# the median of the pairs' time ratios (ours / ffmpeg). Goal: no slower than ffmpeg (ratio <= 1).
#
# Usage: bench/video_convert.sh [build-dir]   (default: build; needs the target pellamy_convert)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
tool=$build/tools/pellamy_convert
RUNS=${RUNS:-5}
SECONDS_OF_VIDEO=${SECONDS_OF_VIDEO:-60}
[ -x "$tool" ] || { echo "missing $tool (build the target pellamy_convert)" >&2; exit 2; }
command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null || { echo "ffmpeg is missing (scripts/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/video_convert.XXXXXX")
trap 'rm -rf "$work"' EXIT
clip=$work/clip.mp4
ffmpeg -v error -nostdin -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$SECONDS_OF_VIDEO" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$SECONDS_OF_VIDEO" -ac 2 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac -b:a 128k "$clip"
cat "$clip" > /dev/null   # both sides read from the page cache

text=$("$tool" --options)
mapfile -d '' options < <(python3 -c 'import shlex, sys; sys.stdout.write("\0".join(shlex.split(sys.argv[1])))' "$text")
ours=(    "$tool" "$clip" "$work/ours.mpg")
theirs=(nice -n 19 ffmpeg -v error -nostdin -y -i "$clip" "${options[@]}" "$work/theirs.mpg")

# seconds CMD...: wall time of one run; a failing command ends the benchmark.
seconds() {
  local s e
  s=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  e=$(date +%s.%N)
  awk -v s="$s" -v e="$e" 'BEGIN { printf "%.3f", e - s }'
}

# streams FILE: the container and its streams (codec, size, frame rate, sample rate, channels).
streams() {
  ffprobe -v error -show_entries format=format_name:stream=codec_name,width,height,r_frame_rate,sample_rate,channels \
    -of csv=p=0 "$1" | grep -v '^$' | tr '\n' ' '
}

# Check both outputs once before timing anything.
seconds "${ours[@]}" > /dev/null
seconds "${theirs[@]}" > /dev/null
want="dvd_nav_packet,0/0 mpeg2video,720,480,30000/1001, ac3,48000,2,0/0 mpeg "
for side in ours theirs; do
  got=$(streams "$work/$side.mpg")
  if [ "$got" != "$want" ]; then
    echo "the $side output is not the DVD program stream wanted:" >&2
    echo "  got:    $got" >&2
    echo "  wanted: $want" >&2
    exit 1
  fi
done

ratios=() ours_times=() their_times=()
for ((i = 0; i < RUNS; i++)); do
  # Alternate which side goes first, so neither always meets the other's leftovers.
  if ((i % 2 == 0)); then
    a=$(seconds "${ours[@]}"); b=$(seconds "${theirs[@]}")
  else
    b=$(seconds "${theirs[@]}"); a=$(seconds "${ours[@]}")
  fi
  ours_times+=("$a") their_times+=("$b")
  ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

ratio=$(median "${ratios[@]}")
echo "clip: ${SECONDS_OF_VIDEO} s of 1280x720 H.264 at 30 fps with AAC stereo; options: $text"
echo "pairs: $RUNS; ratios: ${ratios[*]}"
printf 'median seconds: pellamy_convert %.2f, ffmpeg %.2f\n' "$(median "${ours_times[@]}")" "$(median "${their_times[@]}")"
verdict=$(awk -v r="$ratio" 'BEGIN { print (r <= 1.0) ? "PASS" : "MISS" }')
printf 'conversion time, ours / ffmpeg (median of pairs): %.3f   goal <= 1.00: %s\n' "$ratio" "$verdict"
