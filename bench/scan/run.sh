#!/usr/bin/env bash
# Times orvanec on generated exam dumps of 1,000, 4,000 and 16,000 questions, text to text and
# text to RTF, against one `grep -c` pass over the same file measured in the same run.
# Prints MB/s, the ratio to grep, the 16,000/4,000 time ratio (linear growth is 4; goal: at
# most 4.5) and the peak memory as a multiple of the source size (goal: at most 20).
# Goal for text to text: at least 20 MB/s.
#
# Then the same import with style recognition against the classic scan (goal: at most 1.15x),
# and the same questions in UTF-8 (Cyrillic and Greek words) against Windows-1252 (Western
# accented words), side by side (goal: at most 1.3x); with BEFORE=path/to/an/older/orvanec the
# Windows-1252 dump is timed with it too (goal: as fast as before).
#
#   bench/scan/run.sh [BIN_DIR] [RUNS]
# BIN_DIR defaults to build/bin; the dumps go to a temporary folder that is removed afterwards.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
bin=${1:-$root/build/bin}
runs=${2:-3}

orvanec=$bin/orvanec
[ -x "$orvanec" ] || { echo "orvanec not found in $bin (build it first)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/scan-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Default settings (an empty configuration), whatever the program folder holds.
ini=$work/conf/orvane.ini
mkdir -p "$work/conf"
c++ -O2 -std=c++20 -o "$work/measure" "$here/measure.cpp"

# Prints "wall_seconds cpu_seconds peak_kb" of one run of the command given (cpu: user +
# system). The shared machine's load shows in the wall time; the cpu time is ours alone.
measure() { "$work/measure" "$@" || true; }

# The best wall and cpu times of $runs runs, and the highest peak memory.
best() {
  local w= c= m=0 a b k
  for _ in $(seq "$runs"); do
    read -r a b k < <(measure "$@")
    if [ -z "$w" ] || awk -v x="$a" -v y="$w" 'BEGIN { exit !(x < y) }'; then w=$a; fi
    if [ -z "$c" ] || awk -v x="$b" -v y="$c" 'BEGIN { exit !(x < y) }'; then c=$b; fi
    [ "$k" -gt "$m" ] && m=$k
  done
  echo "$w $c $m"
}

div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-6s %6s %8s | %7s %7s %7s %7s %6s %5s | %7s %7s %7s %5s\n' \
  count MB grep_s txt_s txt_cpu MB/s cpuMB/s x_grep mem rtf_s rtf_cpu MB/s mem
declare -A txt_wall txt_cpu
for count in 1000 4000 16000; do
  dump=$work/dump-$count.txt
  python3 "$here/gen_dump.py" "$count" "$dump"
  bytes=$(stat -c %s "$dump")
  mb=$(awk -v b="$bytes" 'BEGIN { printf "%.2f", b / 1048576 }')
  read -r g _ _ < <(best grep -c "QUESTION NO" "$dump")
  read -r tw tc tm < <(best "$orvanec" --ini "$ini" "$dump" "$work/out.txt")
  read -r rw rc rm < <(best "$orvanec" --ini "$ini" "$dump" "$work/out.rtf")
  txt_wall[$count]=$tw txt_cpu[$count]=$tc
  printf '%-6s %6s %8s | %7s %7s %7s %7s %6s %4sx | %7s %7s %7s %4sx\n' "$count" "$mb" "$g" \
    "$tw" "$tc" "$(div "$mb" "$tw")" "$(div "$mb" "$tc")" "$(div "$tw" "$g")" "$(div "$((tm * 1024))" "$bytes")" \
    "$rw" "$rc" "$(div "$mb" "$rw")" "$(div "$((rm * 1024))" "$bytes")"
done
echo "16000/4000 text to text time ratio: wall $(div "${txt_wall[16000]}" "${txt_wall[4000]}")," \
  "cpu $(div "${txt_cpu[16000]}" "${txt_cpu[4000]}") (goal: at most 4.5)"

# Style recognition (AutoDetectStyle, on by default) against the classic scan of the same dump,
# text to text, measured side by side. Goal: at most 1.15 times the classic time.
classic=$work/classic/orvane.ini
mkdir -p "$work/classic"
printf '[import]\r\nAutoDetectStyle=0\r\n' >"$classic"
printf '%-6s | %9s %9s | %9s %9s | %7s %7s\n' count classic_s cls_cpu recog_s rec_cpu x_wall x_cpu
for count in 4000 16000; do
  dump=$work/dump-$count.txt
  read -r cw cc _ < <(best "$orvanec" --ini "$classic" "$dump" "$work/out.txt")
  read -r aw ac _ < <(best "$orvanec" --ini "$ini" "$dump" "$work/out.txt")
  printf '%-6s | %9s %9s | %9s %9s | %6sx %6sx\n' "$count" "$cw" "$cc" "$aw" "$ac" "$(div "$aw" "$cw")" "$(div "$ac" "$cc")"
done
echo "x_wall, x_cpu: the import with style recognition over the classic import (goal: at most 1.15x)"
echo "best of $runs runs, seconds; x_grep: text to text wall time over grep's; mem: peak resident size over" \
  "the source size (goal: at most 20x); goal for text to text: at least 20 MB/s"

# The same questions in UTF-8 and in Windows-1252, text to text, side by side. Goal: UTF-8 at
# most 1.3 times the Windows-1252 time; Windows-1252 as fast as before (BEFORE, when given).
before=${BEFORE:-}
printf '%-6s | %9s %9s | %9s %9s | %7s %7s' count w1252_s w1252_cpu utf8_s utf8_cpu x_wall x_cpu
[ -n "$before" ] && printf ' | %9s %9s %7s' before_s bef_cpu x_before
printf '\n'
for count in 4000 16000; do
  python3 "$here/scripts.py" "$work/dump-$count.txt" "$work/w1252-$count.txt" "$work/utf8-$count.txt"
  read -r ww wc _ < <(best "$orvanec" --ini "$ini" "$work/w1252-$count.txt" "$work/out.txt")
  read -r uw uc _ < <(best "$orvanec" --ini "$ini" "$work/utf8-$count.txt" "$work/out.txt")
  printf '%-6s | %9s %9s | %9s %9s | %6sx %6sx' "$count" "$ww" "$wc" "$uw" "$uc" "$(div "$uw" "$ww")" "$(div "$uc" "$wc")"
  if [ -n "$before" ]; then
    read -r bw bc _ < <(best "$before" --ini "$ini" "$work/w1252-$count.txt" "$work/out.txt")
    printf ' | %9s %9s %6sx' "$bw" "$bc" "$(div "$wc" "$bc")"
  fi
  printf '\n'
done
echo "x_wall, x_cpu: UTF-8 over Windows-1252 (goal: at most 1.3x); x_before: Windows-1252 cpu now over before"
