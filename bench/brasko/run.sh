#!/usr/bin/env bash
# Times brasko against libjpeg's cjpeg (same settings: quality 100, baseline tables, slow integer
# DCT) on the same large images, in one run, and prints the ratio of their times (goal: at most
# 1.1). A PBM is given to cjpeg as the same image in PPM form.
#
#   bench/brasko/run.sh [BIN_DIR] [WIDTH HEIGHT] [RUNS]
# BIN_DIR defaults to build/bin; the images go to a temporary folder that is removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${1:-$root/build/bin}
width=${2:-4000}
height=${3:-3000}
runs=${4:-5}

brasko=$bin/brasko
[ -x "$brasko" ] || { echo "brasko not found in $bin (build it first)" >&2; exit 2; }
command -v cjpeg >/dev/null || { echo "cjpeg not found (Debian package libjpeg-turbo-progs)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/brasko-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
c++ -O2 -std=c++20 -o "$work/gen_pnm" "$here/gen_pnm.cpp"
"$work/gen_pnm" "$work" "$width" "$height"

now() { date +%s%N; }

# The best of $runs runs, in milliseconds, of the command given.
best_ms() {
  local best= start end ms
  for _ in $(seq "$runs"); do
    start=$(now)
    "$@" >/dev/null
    end=$(now)
    ms=$(( (end - start) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

printf '%-10s %10s %10s %8s\n' image brasko_ms cjpeg_ms ratio
total_b=0
total_c=0
for pair in photo.ppm:photo.ppm page.pbm:page-as-ppm.ppm; do
  ours=${pair%%:*}
  theirs=${pair##*:}
  printf '%s\n' "$work/$ours" >"$work/list-$ours.txt"
  b=$(best_ms "$brasko" "$work/list-$ours.txt")
  c=$(best_ms cjpeg -quality 100 -baseline -dct int -outfile "$work/cjpeg-$ours.jpg" "$work/$theirs")
  total_b=$((total_b + b))
  total_c=$((total_c + c))
  printf '%-10s %10d %10d %8s\n' "$ours" "$b" "$c" "$(awk -v b="$b" -v c="$c" 'BEGIN { printf "%.3f", b / c }')"
done
ratio=$(awk -v b="$total_b" -v c="$total_c" 'BEGIN { printf "%.3f", b / c }')
printf '%-10s %10d %10d %8s\n' total "$total_b" "$total_c" "$ratio"
echo "images ${width}x${height}, best of $runs runs; goal: ratio at most 1.1"
