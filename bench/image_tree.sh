# What the image benchmarks (iso_bench.sh, udf_bench.sh) share: the input tree, the plain-copy
# baseline and the timing of commands that take turns. Source it; it defines functions only.

# make_tree DIR FOLDERS FILES_PER_FOLDER SMALL_BYTES BIG_MB: FOLDERS folders of FILES_PER_FOLDER
# files of SMALL_BYTES random bytes each, plus four files of BIG_MB MB at the top.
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

# cat_tree DIR OUT: all files of DIR, in name order, into one file (the baseline).
cat_tree() { find "$1" -type f -print0 | sort -z | xargs -0 cat > "$2"; }

# once CMD...: wall time in seconds of one run of CMD, whose output file "$out" is removed before
# and after. A failing command ends the benchmark: its time would mean nothing.
once() {
  rm -f "$out"
  sync   # no dirty pages of the previous run slow this one down
  local s e
  s=$(date +%s.%N)
  "$@" > /dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  e=$(date +%s.%N)
  rm -f "$out"
  awk -v s="$s" -v e="$e" 'BEGIN { print e - s }'
}

# min A B: the smaller time; A may be empty.
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

# take_turns N: RUNS rounds in which the caller's run_tool is called for tools 0 to N-1, each round
# starting with the next tool, so that neither a busy moment of the machine nor the place in the
# round (the kernel still freeing the previous output, say) favours one of them.
take_turns() {
  local n=$1 round
  for round in $(seq 0 $((RUNS * n - 1))); do
    run_tool $(( (round + round / n) % n ))
  done
}
