#!/bin/sh
# Runs a test program twice as a user would by hand, without the isolating launcher: HOME
# in a fresh folder and no XDG folders set. Both runs must pass and leave HOME empty.
set -e
home=$(mktemp -d "${TMPDIR:-/tmp}/tessel-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
for run in 1 2; do
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_RUNTIME_DIR HOME="$home" "$@"
done
if [ -n "$(ls -A "$home")" ]; then
  echo "The test program wrote into HOME:"
  find "$home"
  exit 1
fi
