#!/bin/sh
# Configures the source tree at $1 with each preset named after it, and once
# without tests, each into a fresh folder under the temp folder: a preset the
# normal build does not use still has to configure. Nothing is built.
set -e
source_dir=$1
shift
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-presets.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$source_dir"
for preset in "$@"; do
    echo "== preset $preset"
    cmake --preset "$preset" -B "$work/$preset" >"$work/$preset.log" 2>&1 || { cat "$work/$preset.log"; exit 1; }
done
echo "== BUILD_TESTING=OFF"
cmake -S . -B "$work/no-tests" -G Ninja -DBUILD_TESTING=OFF >"$work/no-tests.log" 2>&1 ||
    { cat "$work/no-tests.log"; exit 1; }
