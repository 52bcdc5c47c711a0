#!/bin/sh
# Fails, listing them, when the plug-in library defines any dynamic symbol but PluginMain.
set -e
exports=$(nm -D --defined-only "$1" | awk '{print $3}')
if [ "$exports" != PluginMain ]; then
  echo "unexpected exports of $1:" >&2
  echo "$exports" >&2
  exit 1
fi
