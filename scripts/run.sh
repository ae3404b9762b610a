#!/usr/bin/env bash
# Installs what is needed, builds the programs (not the tests) and starts the suite. Without an
# optical drive the suite runs on the example drives (scripts/example-drives.sh says where).
set -euo pipefail
cd "$(dirname "$0")/.."
cat <<'ABOUT'
scripts/run.sh:
  1. installs the Debian packages the suite needs (scripts/setup.sh; asks for sudo when not root),
  2. builds the programs and the engine library in build/ (not the tests): a first build takes
     some minutes, about 6 on 8 cores and longer on fewer, and prints a line per file; later
     runs build only what changed,
  3. starts the launcher Quellmore, on the optical drive of this machine or, without one, on
     example drives.
ABOUT
bash scripts/setup.sh
QM_TARGETS="quellmore nimbrel corvale tamberin drevik sonvell pellamy tessamond" bash scripts/build.sh build
drives=$(bash scripts/example-drives.sh)
if [ -n "$drives" ]; then
  export QUELLMORE_EMULATED_DRIVES="$drives"
fi
for prog in quellmore corvale; do
  if [ -x "build/bin/$prog" ]; then
    echo "Starting build/bin/$prog"
    exec "build/bin/$prog" "$@"
  fi
done
echo "no program was built" >&2
exit 1
