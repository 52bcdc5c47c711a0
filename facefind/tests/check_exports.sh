#!/bin/sh
# Fails when the library defines any dynamic symbol besides its entry points.
set -e
lib=$1
expected="detecteyes
detectface
swapval
testpointer"
actual=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort)
if [ "$actual" != "$expected" ]; then
  echo "unexpected exports of $lib:" >&2
  echo "$actual" >&2
  exit 1
fi
