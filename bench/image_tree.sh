# The input tree and the plain-copy baseline of the image benchmarks (iso_bench.sh, udf_bench.sh).
# Source it; it defines functions only.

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
