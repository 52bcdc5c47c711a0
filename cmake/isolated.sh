#!/bin/sh
# Runs one test with its own fresh settings, data, runtime and temp folders,
# so that tests never touch the user's files and can run in parallel.
set -e
root=$(mktemp -d "${TMPDIR:-/tmp}/tessel-test.XXXXXX")
trap 'rm -rf "$root"' EXIT
mkdir -m 700 "$root/config" "$root/data" "$root/runtime" "$root/tmp"
export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
"$@"
