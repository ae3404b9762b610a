#!/usr/bin/env bash
# Adding speed and memory of Corvale's adding scan.
#
# Builds a tree of FOLDERS folders of FILES_PER_FOLDER small files plus one folder of BIG_FOLDER
# files, adds it to a new compilation with corvale_addtool (the adding scan of qm_compilation),
# saves it as a file list and opens that list again. Prints the ratio of the adding time to
# `find -printf '%s %T@ %p\n'` over the same tree (goal: under 3), the save and open times, and
# the peak memory per item (goal: under 1 KB).
#
# Usage: bench/corvale_add.sh [build-dir]   (default: build)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
tool=$build/tools/corvale_addtool
FOLDERS=${FOLDERS:-1000}
FILES_PER_FOLDER=${FILES_PER_FOLDER:-100}
BIG_FOLDER=${BIG_FOLDER:-20000}
RUNS=${RUNS:-3}

if [ ! -x "$tool" ]; then
  echo "corvale_addtool not found in $build/tools; build the target corvale_addtool first" >&2
  exit 1
fi

work=$(mktemp -d)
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
items=$((FOLDERS * FILES_PER_FOLDER + BIG_FOLDER + FOLDERS + 2))

# Best of RUNS wall-clock seconds of a command (the first run warms the caches).
best() {
  python3 - "$RUNS" "$@" <<'PY'
import subprocess, sys, time
runs, cmd = int(sys.argv[1]), sys.argv[2:]
subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True)
t = min((lambda s: (subprocess.run(cmd, stdout=subprocess.DEVNULL, check=True), time.perf_counter() - s)[1])(time.perf_counter()) for _ in range(runs))
print("%.4f" % t)
PY
}
peak_kb() { /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1; }

list=$work/tree.vrel
find_s=$(best find "$tree" -printf '%s %T@ %p\n')
add_out=$("$tool" add "$list" "$tree")
add_s=9999; save_s=9999
for _ in $(seq "$RUNS"); do
  out=$("$tool" add "$list" "$tree")
  add_s=$(echo "$out" | awk -v b="$add_s" '/^add/ {print ($2 < b ? $2 : b)}')
  save_s=$(echo "$out" | awk -v b="$save_s" '/^save/ {print ($2 < b ? $2 : b)}')
done
open_s=$(best "$tool" open "$list")
base_kb=$(peak_kb "$tool" add "$work/empty.vrel" "$work/none")
add_kb=$(peak_kb "$tool" add "$list" "$tree")
open_kb=$(peak_kb "$tool" open "$list")

echo "tree: $items items ($(echo "$add_out" | awk '/^files/'))"
echo "file list: $(stat -c %s "$list") bytes"
python3 - "$find_s" "$add_s" "$save_s" "$open_s" "$base_kb" "$add_kb" "$open_kb" "$items" <<'PY'
import sys
find_s, add_s, save_s, open_s = map(float, sys.argv[1:5])
base_kb, add_kb, open_kb, items = map(int, sys.argv[5:9])
print("find -printf:          %.3f s" % find_s)
print("adding scan:           %.3f s" % add_s)
print("adding / find ratio:   %.2f   (goal: under 3)" % (add_s / find_s))
print("file-list save:        %.3f s" % save_s)
print("file-list open:        %.3f s" % open_s)
print("peak memory per item:  %.0f bytes when adding, %.0f bytes when opening  (goal: under 1024)"
      % ((add_kb - base_kb) * 1024.0 / items, (open_kb - base_kb) * 1024.0 / items))
PY
