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
  poppler-utils time
  python3-reportlab python3-pil qpdf
  unrtf
  libpugixml-dev libzip-dev libxml2-utils
  libicu-dev
  dpkg-dev file
  libtesseract-dev tesseract-ocr-eng tesseract-ocr
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# node and npm bring the GIFT parser the export tests read our GIFT files with.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages: ${missing[*]}; run this script as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# gift-pegjs, at the version the lock file names, into tests/tools/node_modules. Without the
# registry the GIFT tests skip; nothing else needs it.
tools="$(dirname "$0")/../tests/tools"
if [ ! -f "$tools/node_modules/gift-pegjs/package.json" ]; then
  (cd "$tools" && npm ci --no-audit --no-fund --loglevel=error) ||
    echo "install-deps: could not install gift-pegjs; the GIFT read-back tests will skip" >&2
fi
