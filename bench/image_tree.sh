# What the image benchmarks (iso_bench.sh, udf_bench.sh) share: the input tree, its check against
# an image read back, and the count of look-ups and reads per file. Source it after bench_lib.sh;
# it defines functions only.

# make_tree DIR FOLDERS FILES_PER_FOLDER SMALL_BYTES BIG_MB: FOLDERS folders of FILES_PER_FOLDER
# files of SMALL_BYTES random bytes each ("folder 000/file number 00000.dat"), plus four files of
# BIG_MB MB at the top ("big0.bin" ...).
make_tree() {
  python3 - "$@" <<'PY'
import os, sys
root, folders, per, small, big = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
os.makedirs(root)
chunk = os.urandom(1 << 20)
for d in range(folders):
    dp = os.path.join(root, "folder %03d" % d)
    os.makedirs(dp)
    for f in range(per):
        with open(os.path.join(dp, "file number %05d.dat" % f), "wb") as fh:
            fh.write(chunk[(d * per + f) % 4096:][:small])
for b in range(4):
    with open(os.path.join(root, "big%d.bin" % b), "wb") as fh:
        for i in range(big):
            fh.write(chunk)
PY
}

# warm_cache DIR: reads every file once, so that every tool reads the same cached data.
warm_cache() { find "$1" -type f -print0 | xargs -0 cat > /dev/null; }

# check_extracted WHAT DIR TREE: the files read back from an image (in DIR, removed here) are the
# tree's.
check_extracted() {
  local same=0
  diff -r "$2" "$3" > /dev/null || same=1
  rm -rf "$2"
  if [ "$same" != 0 ]; then
    echo "$1: the files read back differ from the tree" >&2
    exit 1
  fi
}

# check_iso IMAGE TREE: the Rock Ridge tree of the ISO image (read by osirrox) is the tree.
check_iso() {
  local x; x=$(mktemp -d "${TMPDIR:-/tmp}/bench_check.XXXXXX")
  osirrox -indev "$1" -extract / "$x" > /dev/null 2>&1 || { echo "osirrox cannot read $1" >&2; rm -rf "$x"; exit 1; }
  chmod -R u+w "$x"
  check_extracted "$1" "$x" "$2"
}

# check_udf IMAGE TREE: the UDF tree of the image (read by 7z) is the tree.
check_udf() {
  local x; x=$(mktemp -d "${TMPDIR:-/tmp}/bench_check.XXXXXX")
  7z x -tudf -o"$x" "$1" > /dev/null 2>&1 || { echo "7z cannot read the UDF of $1" >&2; rm -rf "$x"; exit 1; }
  check_extracted "$1" "$x" "$2"
}

# per_file_calls TREE CMD...: runs CMD under strace and prints, for the small files of TREE (those
# named "file number *.dat"), the look-ups (stat family, by name) and reads per file, the opens made
# by full path instead of relative to the folder, and the checks of an open file (fstat, a stat of
# the descriptor itself) per file, as "stats reads fullpath-opens checks".
per_file_calls() {
  local tree=$1; shift
  local trace; trace=$(mktemp "${TMPDIR:-/tmp}/bench_trace.XXXXXX")
  strace -f -qq -y -e trace=%%stat,read,pread64,readv,preadv,openat,open -o "$trace" "$@" > /dev/null 2>&1 \
    || { echo "failed under strace: $*" >&2; rm -f "$trace"; exit 1; }
  local files; files=$(find "$tree" -name 'file number *.dat' | wc -l)
  awk -v files="$files" '
    /file number [0-9]+\.dat/ {
      call = $2; sub(/\(.*/, "", call)
      if (call ~ /stat/ && (call == "fstat" || $0 ~ /AT_EMPTY_PATH/)) checks++
      else if (call ~ /stat/) stats++
      else if (call ~ /read/) reads++
      else if (call ~ /^open/ && $0 ~ /^[0-9]+ +open(at)?\((AT_FDCWD, )?"\//) full++
    }
    END { printf "%.2f %.2f %d %.2f\n", stats / files, reads / files, full, checks / files }' "$trace"
  rm -f "$trace"
}
