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

# Prints "wall cpu" of one run of the command given, in milliseconds (cpu: user + system).
measure() {
  local TIMEFORMAT='%3R %3U %3S' times
  times=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk -v t="$times" 'BEGIN { split(t, f, " "); printf "%d %d\n", f[1] * 1000, (f[2] + f[3]) * 1000 }'
}

min() { if [ -z "$1" ] || [ "$2" -lt "$1" ]; then echo "$2"; else echo "$1"; fi; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

# The two programs take turns, so that both meet the same load of a shared machine; the best
# of the runs counts.
printf '%-10s %12s %12s %8s %12s %12s %8s\n' image brasko_wall cjpeg_wall ratio brasko_cpu cjpeg_cpu ratio
sum_bw=0 sum_cw=0 sum_bc=0 sum_cc=0
for pair in photo.ppm:photo.ppm page.pbm:page-as-ppm.ppm; do
  ours=${pair%%:*}
  theirs=${pair##*:}
  printf '%s\n' "$work/$ours" >"$work/list-$ours.txt"
  bw= cw= bc= cc=
  for _ in $(seq "$runs"); do
    read -r w c < <(measure "$brasko" "$work/list-$ours.txt")
    bw=$(min "$bw" "$w") bc=$(min "$bc" "$c")
    read -r w c < <(measure cjpeg -quality 100 -baseline -dct int -outfile "$work/cjpeg-$ours.jpg" "$work/$theirs")
    cw=$(min "$cw" "$w") cc=$(min "$cc" "$c")
  done
  sum_bw=$((sum_bw + bw)) sum_cw=$((sum_cw + cw)) sum_bc=$((sum_bc + bc)) sum_cc=$((sum_cc + cc))
  printf '%-10s %12d %12d %8s %12d %12d %8s\n' "$ours" "$bw" "$cw" "$(ratio "$bw" "$cw")" "$bc" "$cc" "$(ratio "$bc" "$cc")"
done
printf '%-10s %12d %12d %8s %12d %12d %8s\n' total "$sum_bw" "$sum_cw" "$(ratio "$sum_bw" "$sum_cw")" \
  "$sum_bc" "$sum_cc" "$(ratio "$sum_bc" "$sum_cc")"
echo "images ${width}x${height}, best of $runs runs each, milliseconds; goal: ratio at most 1.1"
