#!/usr/bin/env bash
# Decoding speed of the engine's audio decoder against ffmpeg: an hour of generated stereo audio in
# MP3 and FLAC, each decoded to CD audio (44.1 kHz, 16-bit, stereo) by tsm_decode and by
# `ffmpeg -i x -f s16le -ar 44100 -ac 2 out`. Prints seconds and the ratio (ours / ffmpeg; goal <= 1).
# Usage: bench/audio_decode.sh [build folder]   (default: build; needs the target tsm_decode)
set -euo pipefail
build=${1:-build}
decoder="$build/tools/tsm_decode"
[ -x "$decoder" ] || { echo "build the target tsm_decode first: cmake --build $build --target tsm_decode" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/audio_decode.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A tone sweep with some noise, so the encoders have real work to do.
src="anoisesrc=color=pink:amplitude=0.1:duration=3600,aformat=channel_layouts=stereo"
ffmpeg -v error -f lavfi -i "$src" -c:a libmp3lame -b:a 192k "$work/hour.mp3"
ffmpeg -v error -f lavfi -i "$src" -c:a flac "$work/hour.flac"

seconds() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N); echo "$e - $s" | bc -l; }
best() {   # the fastest of three runs
    local b=""
    for _ in 1 2 3; do
        local t; t=$(seconds "$@")
        if [ -z "$b" ] || (( $(echo "$t < $b" | bc -l) )); then b=$t; fi
    done
    echo "$b"
}

printf '%-6s %10s %10s %8s\n' format ours ffmpeg ratio
for f in mp3 flac; do
    ours=$(best "$decoder" "$work/hour.$f" "$work/ours.raw")
    theirs=$(best ffmpeg -v error -y -i "$work/hour.$f" -f s16le -ar 44100 -ac 2 "$work/theirs.raw")
    printf '%-6s %10.2f %10.2f %8.2f\n' "$f" "$ours" "$theirs" "$(echo "$ours / $theirs" | bc -l)"
done
