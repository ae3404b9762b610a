#!/usr/bin/env bash
# Makes the contents of the example drives' discs beside a copy of drives.json: the data DVD in G
# (an ISO 9660 image with Joliet and Rock Ridge names) and the three tracks of the audio CD in H
# (raw CD audio: 44.1 kHz, 16-bit little-endian stereo, whole sectors of 2352 bytes).
# Usage: make-discs.sh FOLDER   (the folder that holds the copy of drives.json)
set -euo pipefail
folder=${1:?usage: make-discs.sh FOLDER}
discs="$folder/discs"
mkdir -p "$discs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The data disc: a few documents, a photo-sized file past 1 MiB and a dot-file.
tree="$work/Example data disc"
mkdir -p "$tree/Documents" "$tree/Pictures"
printf 'This disc sits in drive G of the example drives.\nCopy it to an image with Drevik (Disc Backup).\n' >"$tree/README.txt"
printf 'Notes kept on the example data disc.\n' >"$tree/Documents/notes.txt"
printf 'settings=kept\n' >"$tree/Documents/.hidden-settings"
(yes 'Quellmore example picture data' || true) | head -c 3145728 >"$tree/Pictures/large-picture.raw"
xorriso -as mkisofs -quiet -V EXAMPLE_DATA -J -R -o "$discs/data-disc.iso.part" "$tree" 2>"$work/xorriso.log" ||
  { cat "$work/xorriso.log" >&2; exit 1; }
mv "$discs/data-disc.iso.part" "$discs/data-disc.iso"

# The audio CD: three tones of whole seconds (75 sectors each). A track's file ends with the
# silence of the next track's pause (its pregap in drives.json): 2 seconds, then 1, then none.
n=1
for tone in 440:8:2 554:6:1 659:7:0; do
  IFS=: read -r frequency seconds pause <<<"$tone"
  ffmpeg -v error -y -f lavfi -i "sine=frequency=$frequency:duration=$seconds:sample_rate=44100,apad=pad_dur=$pause" \
    -ac 2 -ar 44100 -f s16le -c:a pcm_s16le "$discs/tone-$n.raw.part"
  mv "$discs/tone-$n.raw.part" "$discs/tone-$n.raw"
  n=$((n + 1))
done
