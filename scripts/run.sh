#!/usr/bin/env bash
# Installs what is needed, builds the programs (not the tests) and starts the suite. Without an
# optical drive the suite runs on the example drives (scripts/example-drives.sh says where).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
QM_TARGETS="quellmore nimbrel corvale tamberin drevik sonvell pellamy tessamond" bash scripts/build.sh build
drives=$(bash scripts/example-drives.sh)
if [ -n "$drives" ]; then
  export QUELLMORE_EMULATED_DRIVES="$drives"
fi
for prog in quellmore corvale; do
  if [ -x "build/bin/$prog" ]; then
    exec "build/bin/$prog" "$@"
  fi
done
echo "no program was built" >&2
exit 1
