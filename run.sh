#!/usr/bin/env bash
# ./run.sh [PHOTO]
# Installs what is missing, builds the release preset, then hands PHOTO (by default the
# bundled public-domain portrait) to the editor the way a host image editor would:
# tesselhost loads the plug-in, the plug-in opens tesselwarp on the photo, and when you
# press "Apply To Photoshop" the edited photo is written beside PHOTO as NAME-tessel.EXT.
set -euo pipefail

photo=${1:-}
[ -n "$photo" ] && photo=$(realpath -- "$photo")
cd "$(dirname "$0")"

./scripts/deps.sh
cmake --preset release
cmake --build --preset release --target tessel_data tesselwarp tesselplug tesselhost

bin=build/release/bin
[ -n "$photo" ] || photo=$(realpath "$bin/samples/portrait.png")
[ -f "$photo" ] || { echo "run.sh: no such photo: $photo" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: DISPLAY is not set, and the editor opens a window." >&2
  echo "run.sh: run it from a desktop session (or try it headless with: xvfb-run ./run.sh)." >&2
  exit 1
fi

name=$(basename -- "$photo")
stem=${name%.*}
ext=$(printf '%s' "${name##*.}" | tr '[:upper:]' '[:lower:]')
case "$ext" in
  jpg|jpeg|png|tif|tiff|bmp) ;;
  *) ext=png ;; # formats the editor reads but does not write come back as PNG
esac
out="$(dirname -- "$photo")/$stem-tessel.$ext"

echo "run.sh: opening $photo in the editor; \"Apply To Photoshop\" writes $out"
status=0
"$bin/tesselhost" "$photo" "$out" --editor "$bin" || status=$?
case $status in
  0) echo "run.sh: the edited photo is $out" ;;
  1) echo "run.sh: nothing was applied; $out holds the photo unchanged" ;;
  *) exit "$status" ;;
esac
