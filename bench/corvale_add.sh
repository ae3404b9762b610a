#!/usr/bin/env bash
# Adding speed and memory of Corvale's adding scan.
#
# Input: a tree of FOLDERS folders of FILES_PER_FOLDER small files plus one folder of BIG_FOLDER
# files (defaults: 120,000 files in 1,002 folders). corvale_addtool adds it to a new compilation
# (the adding scan of qm_compilation, as every compiler runs it) and saves it as a file list; the
# peer is `find -printf '%s %T@ %p\n'` over the same tree, the least a program can do to list
# every item with its size and time. The list is opened again and its totals compared with the
# tree before anything is timed. Both run as whole processes in pairs that take turns; the figure
# is the median of the pairs' ratios. Goals: adding at most 1.3 times find; the peak memory of
# adding, over an empty run, under 700 bytes per item. Also printed: the save and open times.
#
# The program's road, the one the add dialog, a drop and the command line share: `corvale DATA
# 'TREE/*' D -B BENCH -X` adds the tree's contents from its command line as a user starts it, on an
# emulated drive without a disc, so that the run ends right after the adding with the "no disc"
# refusal. Checked first: that refusal is all the run says (no item was skipped or refused). Timed
# against `find -printf` in pairs as above (the figure holds the program's start-up, about 0.05 s);
# goals 1.3 and, over a run that adds one file, 700 bytes per item.
#
# Usage: bench/corvale_add.sh [build-dir]   (default: build; needs corvale_addtool and corvale)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/bench/bench_lib.sh"
build=${1:-$here/build}
tool=$build/tools/corvale_addtool
FOLDERS=${FOLDERS:-1000}
FILES_PER_FOLDER=${FILES_PER_FOLDER:-100}
BIG_FOLDER=${BIG_FOLDER:-20000}
RUNS=${RUNS:-9}

[ -x "$tool" ] || { echo "corvale_addtool not found in $build/tools; build the target corvale_addtool first" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/corvale_add.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
python3 - "$tree" "$FOLDERS" "$FILES_PER_FOLDER" "$BIG_FOLDER" <<'PY'
import os, sys
root, folders, per, big = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
for d in range(folders):
    p = os.path.join(root, "folder%04d" % d)
    os.makedirs(p)
    for f in range(per):
        with open(os.path.join(p, "file%03d.dat" % f), "wb") as h:
            h.write(b"x" * (f % 7))
p = os.path.join(root, "big")
os.makedirs(p)
for f in range(big):
    with open(os.path.join(p, "item%05d.txt" % f), "wb") as h:
        h.write(b"y")
PY
files=$((FOLDERS * FILES_PER_FOLDER + BIG_FOLDER))
folders=$((FOLDERS + 2))
bytes=$(find "$tree" -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
list=$work/tree.vrel

# The list holds the tree: its totals as the tool reads them back.
"$tool" add "$list" "$tree" > "$work/add.out"
got=$("$tool" open "$list" | awk '/^files/ { print $2, $4, $6 }')
[ "$got" = "$files $folders $bytes" ] || { echo "the file list holds $got (files folders bytes), not $files $folders $bytes" >&2; exit 1; }

adding() { "$tool" add "$list" "$tree"; }
listing() { find "$tree" -printf '%s %T@ %p\n'; }

bench_load
echo "tree: $files files in $folders folders; file list $(stat -c %s "$list") bytes"
bench_pairs "$RUNS" adding listing
bench_report "adding (corvale_addtool add) / find -printf" 1.3
awk '/^save/ { printf "file-list save: %.3f s (inside the adding run)\n", $2 }' "$work/add.out"
"$tool" open "$list" | awk '/^open/ { printf "file-list open: %.3f s\n", $2 }'

base_kb=$(bench_peak_kb "$tool" add "$work/empty.vrel" "$work/none")
add_kb=$(bench_peak_kb "$tool" add "$list" "$tree")
bench_value "peak memory per item when adding" \
  "$(awk -v a="$add_kb" -v b="$base_kb" -v n=$((files + folders)) 'BEGIN { printf "%.0f", (a - b) * 1024 / n }')" 700 "bytes"
# The program's road.
corvale=$build/bin/corvale
[ -x "$corvale" ] || { echo "corvale not found in $build/bin; build the target corvale" >&2; exit 2; }
cat > "$work/drives.json" <<'JSON'
{"pace": 0, "drives": [{"letter": "D", "vendor": "BENCH", "product": "Writer", "writer": true}]}
JSON
export QUELLMORE_EMULATED_DRIVES=$work/drives.json APPDATA=$work/appdata QT_QPA_PLATFORM=offscreen
unset DBUS_SESSION_BUS_ADDRESS || true
mkdir -p "$APPDATA/Quellmore/Quellmore" "$work/one"
printf '[Quellmore]\nSleep=0\nSaveLog=0\nConfirm=0\n' > "$APPDATA/Quellmore/Quellmore/quellmore.ini"
echo x > "$work/one/x"
# The run ends with status 1 at the missing disc, and says nothing else.
program() { ! "$corvale" DATA "$tree/*" D -B BENCH -X; }
"$corvale" DATA "$tree/*" D -B BENCH -X > /dev/null 2> "$work/corvale.err" && { echo "corvale did not stop at the missing disc" >&2; exit 1; }
said=$(grep -v -e 'XDG_RUNTIME_DIR' -e 'does not support raise' "$work/corvale.err" | grep '^\[' || true)
if [ "$(printf '%s\n' "$said" | grep -c .)" != 1 ] || ! grep -q 'no disc' <<< "$said"; then
  printf '%s\n' "$said" >&2
  echo "corvale's adding said more than that the drive holds no disc" >&2
  exit 1
fi
bench_pairs "$RUNS" program listing
bench_report "adding through corvale's command line / find -printf" 1.3
one_kb=$(bench_peak_kb "$corvale" DATA "$work/one/*" D -B BENCH -X || true)
tree_kb=$(bench_peak_kb "$corvale" DATA "$tree/*" D -B BENCH -X || true)
bench_value "corvale's peak memory per item added" \
  "$(awk -v a="$tree_kb" -v b="$one_kb" -v n=$((files + folders)) 'BEGIN { printf "%.0f", (a - b) * 1024 / n }')" 700 "bytes"
echo "misses: $BENCH_MISSES"
