#!/usr/bin/env bash
# Short names that clash: the image maker program on one folder of FILES files (default 32,000)
# whose names share their first 33 characters, as a screenshots folder holds them
# ("Screenshot from 2026-12-13 10-00-00001.png", ...). In an ISO 9660 level 2 image without Joliet
# every name is cut to 31 characters, so all of them clash and are numbered
# (SCREENSHOT_FROM_2026_12_13_.PNG, SCREENSHOT_FROM_2026_12_132.PNG, ...); in a UDF image they keep
# their own names. The peer is the same program making the UDF image of the same folder: the
# numbering may cost the level 2 image at most a few times the UDF image's time.
#
# Before anything is timed, the level 2 image's names are read back with isoinfo and compared
# with the names the numbering gives (computed here on its own: the first name as cut, then for
# each other name the first number from 2 whose numbered name is free), and the UDF image's file
# count is read back with 7z. Then, in RUNS pairs that take turns on a warm page cache, each after
# the previous image is removed and dirty pages are flushed, the median of the pairs' ratios:
#   - tamberin level 2 / tamberin UDF at most 3.
#
# Usage: bench/names_bench.sh [build-dir]   (build-dir default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
tamberin=$build/bin/tamberin
FILES=${FILES:-32000}
RUNS=${RUNS:-5}

[ -x "$tamberin" ] || { echo "$tamberin not found; build the target tamberin first" >&2; exit 2; }
bench_require_tools isoinfo 7z python3

work=$(mktemp -d "${TMPDIR:-/tmp}/names_bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
out=$work/out.iso
tree=$work/shots

# ISO 9660 level 2 without Joliet: names of at most 31 characters, upper-cased. No anti-sleep, no
# saved log, no question at the end.
bench_image_settings "$work" <<'INI'
AutoISO=0
ISOFileSystem=0
FileLength=1
ISODiscLabel=SHOTS
INI

python3 - "$tree" "$FILES" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
os.makedirs(root)
for i in range(1, n + 1):
    with open(os.path.join(root, "Screenshot from 2026-12-13 10-00-%05d.png" % i), "wb") as f:
        f.write(bytes([i % 256]))
PY
find "$tree" -type f -print0 | xargs -0 cat > /dev/null

level2() { "$tamberin" ISO "$tree/*" "$out" -X; }
udf() { "$tamberin" UDF "$tree/*" "$out" -X; }
fresh() { rm -f "$out"; sync; }

# The names the numbering gives FILES clashing names of 31 characters at most: the first keeps
# its cut name; each other one takes the first number n from 2 whose name is still free: the cut
# stem's first 31 - 4 - digits(n) characters, n and ".PNG" (a stem cut shorter for more digits can
# meet a name given before: "..._12_1" + "10" is "..._12_" + "110").
expected_names() {
  python3 - "$FILES" <<'PY'
import sys
files = int(sys.argv[1])
stem, ext = "SCREENSHOT_FROM_2026_12_13_10_00_00001"[:27], ".PNG"
used = {stem + ext}
n = 2   # all names are one name: the numbers below n are taken
for _ in range(files - 1):
    while True:
        name = stem[:31 - len(ext) - len(str(n))] + str(n) + ext
        n += 1
        if name not in used:
            used.add(name)
            break
print("\n".join(sorted(used)))
PY
}

fresh; level2 > /dev/null 2>&1 || { echo "tamberin (level 2) failed" >&2; exit 1; }
isoinfo -f -i "$out" | sed -e 's|^/||' -e 's|;1$||' | sort > "$work/level2.names"
if ! diff -q <(expected_names) "$work/level2.names" > /dev/null; then
  diff <(expected_names) "$work/level2.names" | head -6 >&2
  echo "tamberin's level 2 image holds other names than the numbering gives" >&2
  exit 1
fi
fresh; udf > /dev/null 2>&1 || { echo "tamberin (UDF) failed" >&2; exit 1; }
udf_files=$(7z l -tudf "$out" | grep -c 'Screenshot from 2026-12-13 10-00-[0-9]*\.png$' || true)
[ "$udf_files" -eq "$FILES" ] || { echo "tamberin's UDF image holds $udf_files of $FILES files" >&2; exit 1; }

bench_load
printf '\n%d clashing names in one folder; %d pairs\n' "$FILES" "$RUNS"
BENCH_BEFORE=fresh
bench_pairs "$RUNS" level2 udf
bench_report "tamberin level 2 / tamberin UDF" 3
echo "misses: $BENCH_MISSES"
