#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Safe to run again: it does nothing when everything is already there.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libpcre2-dev libgtest-dev
  libjpeg62-turbo-dev libjpeg-turbo-progs
  libmupdf-dev libharfbuzz-dev libfreetype-dev libjbig2dec0-dev libopenjp2-7-dev
  libgumbo-dev libmujs-dev zlib1g-dev
  qt6-base-dev fonts-liberation2
  poppler-utils
  python3-reportlab python3-pil qpdf
  unrtf
  dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]}; run this script as root" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
