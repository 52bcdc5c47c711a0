#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tessel need.
# Does nothing when every package is already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  # user interface
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  # image files and colour management
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libtiff-dev libopenjp2-7-dev libraw-dev liblcms2-dev
  # free ICC profiles, so the colour settings lists are not empty on a fresh machine
  icc-profiles-free
  # face finding
  libopencv-dev opencv-data
  # scanning (libsane1 holds the virtual "test" scanner the tests use) and updates: HTTPS
  # over libcurl, SHA-256 and the update tests' HTTPS server from OpenSSL, the system's
  # certificate authorities
  libsane-dev libsane1 sane-utils libcurl4-openssl-dev libssl-dev openssl ca-certificates
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libjpeg-turbo-progs imagemagick
  xvfb xauth xdotool libxcb1-dev
  # fonts the language files need
  fonts-thai-tlwg fonts-noto-cjk
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "deps.sh: missing packages: ${missing[*]}" >&2
  echo "deps.sh: run as root (or with sudo) to install them" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
