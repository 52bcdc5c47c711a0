#!/usr/bin/env bash
# ./run.sh [--touch] [PHOTO]
# Installs what is missing, builds the release preset, then hands PHOTO (by default the
# bundled public-domain portrait) to the editor the way a host image editor would:
# tesselhost loads the plug-in, the plug-in opens the editor on the photo, and when you
# apply the edit the edited photo is written beside PHOTO as NAME-tessel.EXT.
# By default that is the Vuzazov edition: libtesselplug.so opens tesselwarp on its face
# warping page, and its OK applies. With --touch it is the Retouching edition:
# libtesselplug-touch.so opens tesseltouch on its Retouch page, and "Apply To Photoshop"
# applies.
set -euo pipefail

usage="usage: ./run.sh [--touch] [PHOTO]"
editor=tesselwarp
plugin=libtesselplug.so
target=tesselplug
photo=
for arg in "$@"; do
  case "$arg" in
    --touch) editor=tesseltouch plugin=libtesselplug-touch.so target=tesselplug-touch ;;
    -h|--help) echo "$usage"; exit 0 ;;
    -*) echo "run.sh: unknown option $arg" >&2; echo "$usage" >&2; exit 2 ;;
    *) [ -z "$photo" ] || { echo "run.sh: give one photo" >&2; echo "$usage" >&2; exit 2; }
       photo=$arg ;;
  esac
done
[ -n "$photo" ] && photo=$(realpath -- "$photo")
cd "$(dirname "$0")"

./scripts/deps.sh
cmake --preset release
cmake --build --preset release --target tessel_data "$editor" "$target" tesselhost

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

echo "run.sh: opening $photo in $editor; applying the edit writes $out"
status=0
"$bin/tesselhost" "$photo" "$out" --plugin "$plugin" --editor "$bin" || status=$?
case $status in
  0) echo "run.sh: the edited photo is $out" ;;
  1) echo "run.sh: nothing was applied; $out holds the photo unchanged" ;;
  *) exit "$status" ;;
esac
