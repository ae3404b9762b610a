#!/usr/bin/env bash
# The drives scripts/run.sh starts the suite on. With an optical drive in the machine (or
# QUELLMORE_EMULATED_DRIVES set by the user): those, and nothing is printed on standard output.
# Without one: a copy of examples/drives in the user's data folder, made at the first run (the
# discs' contents made by examples/drives/make-discs.sh) and kept between runs; its description's
# path goes to standard output and a note to standard error.
# QM_SYS_BLOCK names the folder of the block devices (/sys/class/block) for tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -n "${QUELLMORE_EMULATED_DRIVES:-}" ]; then
  echo "$QUELLMORE_EMULATED_DRIVES"
  exit 0
fi
if compgen -G "${QM_SYS_BLOCK:-/sys/class/block}/sr*" >/dev/null; then
  exit 0
fi
data=${XDG_DATA_HOME:-}
[[ "$data" == /* ]] || data="$HOME/.local/share"
folder="$data/Quellmore/drives"
# A disc the user deleted is made again; a description the user changed is kept.
complete=true
for disc in data-disc.iso tone-1.raw tone-2.raw tone-3.raw; do
  [ -f "$folder/discs/$disc" ] || complete=false
done
if ! $complete; then
  mkdir -p "$folder"
  bash "$root/examples/drives/make-discs.sh" "$folder"
fi
[ -f "$folder/drives.json" ] || cp "$root/examples/drives/drives.json" "$folder/drives.json"
cat >&2 <<NOTE
No optical drive found: the suite runs on the example drives in $folder
  D: a blank DVD+R, E: a blank BD-RE, F: a blank CD-R (for Sonvell),
  G: a data DVD and H: an audio CD with CD-Text (for Drevik's Disc Backup).
What you burn stays on them between runs; to start again with blank discs, delete
  $folder/drives.json.media
NOTE
echo "$folder/drives.json"
