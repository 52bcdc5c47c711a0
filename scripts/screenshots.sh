#!/bin/sh
# Retakes the pictures in docs/ from the release build, under Xvfb:
#
#   scripts/screenshots.sh [NAME...]    # NAME: only those pictures of the editor's pages
#
# The editor's pages are taken by tessel_shots (editor/shots/TakeShots.cpp: a new picture
# is one more entry there), on the bundled portrait and on a 6000 x 4000 photo made from
# it; without names the garment pickers' pictures are retaken too (catalogue_screens).
# Everything runs with settings of its own, so the user's settings never show.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
cmake --build --preset release -j4 --target tessel_shots catalogue_screens tessel_data
work=$(mktemp -d "${TMPDIR:-/tmp}/tessel-shots.XXXXXX")
trap 'rm -rf "$work"' EXIT
convert data/samples/portrait.png -filter Lanczos -resize 6000x6000 -gravity north -crop 6000x4000+0+300 \
  +repage -quality 92 "$work/large.jpg"
convert data/samples/portrait.png -crop 340x510+45+0 +repage -filter Lanczos -resize 4000x6000! -quality 92 \
  "$work/large-portrait.jpg"
mkdir -m 700 "$work/config" "$work/data" "$work/runtime" "$work/tmp"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp"
others=true
[ $# -eq 0 ] && others="build/release/bin/catalogue_screens docs"
xvfb-run -a -s "-screen 0 1920x1200x24" sh -c \
  "build/release/bin/tessel_shots docs data/samples/portrait.png '$work/large.jpg' $* && $others"
