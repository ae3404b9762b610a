#!/usr/bin/env bash
# Checks every tracked C++ file against .clang-format and names the files that differ.
# Usage: scripts/format-check.sh        (exit 1 when a file is out of format)
#        scripts/format-check.sh --fix  (formats them in place)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: run scripts/setup.sh" >&2; exit 2; }
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.inl')
if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run 2>&1 \
  | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$bad" ]; then
  echo "Out of format (scripts/format-check.sh --fix, or git clang-format for your changed lines):" >&2
  echo "$bad" >&2
  exit 1
fi
echo "All ${#files[@]} C++ files are in format."
