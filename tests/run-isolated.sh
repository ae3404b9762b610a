#!/usr/bin/env bash
# Runs one test binary with APPDATA and HOME in a fresh temporary folder, removed afterwards.
set -u
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qmtest.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export APPDATA="$tmp/appdata" XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data" QM_TEST_TMP="$tmp"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$APPDATA" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=offscreen
"$@"
