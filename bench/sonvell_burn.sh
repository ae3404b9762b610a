#!/usr/bin/env bash
# Speed and memory of Sonvell's audio CD burn against FFmpeg decoding the same files on every core.
#
# Two inputs of an hour each: six 10-minute MP3 tracks (192 kbit/s, 44.1 kHz) and six 10-minute
# FLAC tracks (48 kHz, so they are resampled); pink noise, so the coders have real work.
#   ours:   `sonvell list.m3u D -B -X`, the whole program as a user runs it unattended (offscreen):
#           start-up, adding the files with their lengths and tags, the hand-over to the engine,
#           decoding to CD audio and writing, onto an emulated blank CD-R that writes as fast as it
#           can (made blank again before each burn)
#   theirs: `ffmpeg -i track -f s16le -ar 44100 -ac 2 track.raw` for the six tracks at once, as many
#           processes as the machine has cores
# Both outputs are checked before any figure is printed: the burn exits with 0, its disc holds six
# audio tracks, and each track is sample for sample what ffmpeg decoded, the rest of its last sector
# silent. The two take turns, RUNS pairs (default 5); the figure is the median of the pairs' time
# ratios (ours / ffmpeg's). Goals: a ratio of at most 1.2 for each input, and a peak memory of
# Sonvell's burn of at most 100 MB (ffmpeg's one process is printed beside it).
#
# Where the time goes (perf record and perf sched on both hours, 8 cores, load 2-5): the six files
# decode at once, one thread each, each written where it lies on the disc; our decoder takes 0.5 s
# for 10 minutes of MP3 where ffmpeg takes 0.6 s, and as long as ffmpeg for the FLAC files (the
# same resampler). What Sonvell adds is a fixed part: a burn of a 5-second tone takes 0.31-0.33 s
# from start to exit, the start of a Qt program with 165 shared libraries (about 0.1 s), the engine
# and drive start-up, the designed waits of the window's road (the 10 ms start and scan timers,
# the 100 ms between the burn's end and the end of the job) and the emulated drive's medium
# queries. Adding six files takes about 0.05 s more: the test decode, the tags, and the lengths,
# measured on the other cores meanwhile (an MP3's packets are counted, about 30 ms for 10 minutes;
# a FLAC file's STREAMINFO is read). Against ffmpeg's 0.8-0.9 s for the MP3 hour that fixed part
# is what separates the two; the FLAC hour, which ffmpeg decodes more slowly, carries it easily.
#
# Usage: bench/sonvell_burn.sh [build-dir]   (default: build; needs the programs built)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
sonvell=$build/bin/sonvell
RUNS=${RUNS:-5}
MINUTES=${MINUTES:-10}   # per track; six tracks
GOAL=1.2
MEMORY_GOAL_MB=100
[ -x "$sonvell" ] || { echo "missing $sonvell (build the suite first: bash scripts/build.sh)" >&2; exit 2; }
command -v ffmpeg >/dev/null && command -v python3 >/dev/null || { echo "ffmpeg or python3 is missing (scripts/setup.sh installs them)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (scripts/setup.sh installs it)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/sonvell_burn.XXXXXX")
trap 'rm -rf "$work"' EXIT
seconds_of_track=$((MINUTES * 60))
for i in 1 2 3 4 5 6; do
  src="anoisesrc=color=pink:amplitude=0.1:seed=$i:duration=$seconds_of_track,aformat=channel_layouts=stereo"
  ffmpeg -v error -nostdin -f lavfi -i "$src" -ar 44100 -c:a libmp3lame -b:a 192k "$work/track$i.mp3"
  ffmpeg -v error -nostdin -f lavfi -i "$src" -ar 48000 -sample_fmt s16 -c:a flac "$work/track$i.flac"
done
for kind in mp3 flac; do
  printf '%s\n' "$work"/track?."$kind" > "$work/$kind.m3u"
done
cat "$work"/track?.* > /dev/null   # both sides read from the page cache

# The emulated drive: a blank CD-R, written as fast as possible.
bench_sonvell_drive "$work"
cores=$(nproc)

burn() { rm -rf "$desc.media" && "$sonvell" "$work/$1.m3u" D -B -X; }
# The peak memory in KB of a burn (the largest resident set the kernel counted); fails with the burn.
burn_peak_kb() {
  rm -rf "$desc.media" && /usr/bin/time -o "$work/peak.txt" -f '%M' "$sonvell" "$work/$1.m3u" D -B -X > /dev/null 2>&1 &&
    tail -1 "$work/peak.txt"
}
decode() {
  printf '%s\0' "$work"/track?."$1" |
    xargs -0 -P "$cores" -I{} ffmpeg -v error -nostdin -y -i {} -f s16le -ar 44100 -ac 2 {}.raw
}

# The disc against ffmpeg's decode of each track.
check() {
  python3 - "$desc.media/D/medium.json" "$work" "$1" <<'EOF'
import json, os, sys
medium_path, work, kind = sys.argv[1:4]
tracks = json.load(open(medium_path))["sessions"][0]["tracks"]
if len(tracks) != 6 or any(t.get("format") != "audio" for t in tracks):
    sys.exit("%s: the burnt disc does not hold six audio tracks: %s" % (kind, medium_path))
with open(os.path.join(os.path.dirname(medium_path), tracks[0]["file"]), "rb") as disc:
    for i, t in enumerate(tracks):
        theirs = open(os.path.join(work, "track%d.%s.raw" % (i + 1, kind)), "rb").read()
        sectors = (len(theirs) + 2351) // 2352
        disc.seek(t.get("offset", 0) * 2352)   # the file holds every sector from address 0
        ours = disc.read(sectors * 2352)
        if ours[:len(theirs)] != theirs:
            sys.exit("%s: track %d on the disc differs from ffmpeg's decode" % (kind, i + 1))
        if len(ours) != sectors * 2352 or ours[len(theirs):].strip(b"\0"):
            sys.exit("%s: track %d on the disc holds more than ffmpeg's decode" % (kind, i + 1))
EOF
}

echo "input: $((6 * MINUTES)) minutes of MP3 (192 kbit/s, 44.1 kHz) and of FLAC (48 kHz), six tracks each"
for kind in mp3 flac; do
  # Check both outputs once before timing anything, and take the peak memory of each side.
  ours_kb=$(burn_peak_kb "$kind") || { echo "$kind: the burn failed" >&2; burn "$kind" >&2; exit 1; }
  decode "$kind"
  check "$kind"
  theirs_kb=$(bench_peak_kb ffmpeg -v error -nostdin -y -i "$work/track1.$kind" -f s16le -ar 44100 -ac 2 "$work/one.raw")
  bench_load
  bench_pairs "$RUNS" "burn $kind" "decode $kind"
  bench_report "sonvell burn / ffmpeg decode on $cores cores, $((6 * MINUTES)) minutes of $kind" "$GOAL"
  bench_value "sonvell burn, peak memory (ffmpeg's one process: $((theirs_kb / 1024)) MB), $((6 * MINUTES)) minutes of $kind" \
    "$((ours_kb / 1024))" "$MEMORY_GOAL_MB" MB
done
echo "misses: $BENCH_MISSES"
exit $((BENCH_MISSES > 0))
