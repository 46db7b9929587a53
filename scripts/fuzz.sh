#!/usr/bin/env bash
# Builds the libFuzzer targets of the parsers with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer (in build-fuzz/) and runs each for a while:
#   netpbm_fuzzer       brasko's Netpbm reader and JPEG writer
#   scan_export_fuzzer  the scan of a dump and both exports (text and RTF)
#   ini_fuzzer          orvane.ini, read, written back and read again
#   list_fuzzer         the replacement list and brasko's list of images
#   page_layout_fuzzer  the page layout writer of our pdftohtml
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET]        (default 180)
#
# Prints the number of runs of each target. A finding stops the script; the input that caused
# it is kept in build-fuzz/findings/. The corpus grows in build-fuzz/corpus/ from one run to the
# next. Not part of scripts/test.sh: clang is installed here only when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-180}
jobs=${JOBS:-2}

if ! command -v clang++ >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "fuzz: clang is missing; run this script as root to install it" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang
fi
scripts/install-deps.sh

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DORVANE_FUZZ=ON -DORVANE_GUI=OFF >/dev/null
targets=(netpbm_fuzzer scan_export_fuzzer ini_fuzzer list_fuzzer page_layout_fuzzer)
cmake --build build-fuzz -j"$jobs" --target "${targets[@]}"

# Seeds: the project's own small files of each kind.
seed() {
  local target=$1; shift
  mkdir -p "build-fuzz/corpus/$target"
  for file in "$@"; do
    [ -f "$file" ] && cp -n "$file" "build-fuzz/corpus/$target/" || true
  done
}
mkdir -p build-fuzz/pnm-seeds
printf 'P6\n2 1\n255\n\377\0\0\0\0\377' > build-fuzz/pnm-seeds/p6.ppm
printf 'P4\n10 2\n\360\100\017\200' > build-fuzz/pnm-seeds/p4.pbm
printf 'P2 3 2 15\n0 7 15\n# c\n1 2 3\n' > build-fuzz/pnm-seeds/p2.pgm
printf 'P1\n5 2\n10101\n01010\n' > build-fuzz/pnm-seeds/p1.pbm
seed netpbm_fuzzer build-fuzz/pnm-seeds/*
seed scan_export_fuzzer samples/exam.txt tests/fixtures/model/*.txt tests/fixtures/styles/*.txt tests/fixtures/codepages/*.txt
seed ini_fuzzer samples/orvane.ini
seed list_fuzzer samples/running.titles.txt
mkdir -p build-fuzz/corpus/page_layout_fuzzer
printf '(\\d+)\\.\r\nQ$1.\r\n^page \\d+$\r\n\r\n' > "build-fuzz/corpus/list_fuzzer/replace.items.txt"

mkdir -p build-fuzz/findings
export TMPDIR=${TMPDIR:-/dev/shm}
for target in "${targets[@]}"; do
  log="build-fuzz/$target.log"
  if ! "build-fuzz/bin/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="build-fuzz/findings/$target-" \
      "build-fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz: $target found a fault; see $log and build-fuzz/findings/" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$target: $runs runs in $seconds s, no finding"
done
