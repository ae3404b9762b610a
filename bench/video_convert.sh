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
. "$here/bench/bench_lib.sh"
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

# streams FILE: the container and its streams (codec, size, frame rate, sample rate, channels).
streams() {
  ffprobe -v error -show_entries format=format_name:stream=codec_name,width,height,r_frame_rate,sample_rate,channels \
    -of csv=p=0 "$1" | grep -v '^$' | tr '\n' ' '
}

# Check both outputs once before timing anything.
"${ours[@]}" > /dev/null 2>&1 || { echo "failed: ${ours[*]}" >&2; exit 1; }
"${theirs[@]}" > /dev/null 2>&1 || { echo "failed: ${theirs[*]}" >&2; exit 1; }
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

convert_ours() { "${ours[@]}"; }
convert_theirs() { "${theirs[@]}"; }
bench_load
echo "clip: ${SECONDS_OF_VIDEO} s of 1280x720 H.264 at 30 fps with AAC stereo; options: $text"
bench_pairs "$RUNS" convert_ours convert_theirs
bench_report "conversion time, pellamy_convert / ffmpeg" 1.00
echo "misses: $BENCH_MISSES"
