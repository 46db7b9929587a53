#!/usr/bin/env bash
# The desktop window's import of a large dump against orvanec on the same file, measured in
# the same run: a generated dump of 60,000 questions (about 30 MB), the window on the
# offscreen platform from the import command to the finished tree, orvanec from start to the
# written text file. Prints both times side by side and their ratio (goal: at most 1.5).
#
#   bench/window/run.sh [BUILD_DIR] [COUNT] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
count=${2:-60000}
runs=${3:-3}

cmake --build "$build" --target bench_window_import orvanec pdftohtml -j2 >/dev/null
window=$build/bin/bench_window_import
orvanec=$build/bin/orvanec

work=$(mktemp -d "${TMPDIR:-/tmp}/window-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/conf"
dump=$work/dump.txt
python3 "$root/bench/scan/gen_dump.py" "$count" "$dump"
mb=$(awk -v b="$(stat -c %s "$dump")" 'BEGIN { printf "%.1f", b / 1048576 }')

seconds() { # wall seconds of one run of the command given
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b < a) ? b : a }'; }

best_cli= best_window=
for _ in $(seq "$runs"); do
  best_cli=$(min "$best_cli" "$(seconds "$orvanec" --ini "$work/conf/orvane.ini" "$dump" "$work/out.txt")")
  read -r w questions < <(QT_QPA_PLATFORM=offscreen "$window" "$dump" "$work/conf" 2>/dev/null)
  best_window=$(min "$best_window" "$w")
done
printf '%-8s %6s %10s | %10s %10s | %6s\n' questions MB tree_nodes orvanec_s window_s ratio
printf '%-8s %6s %10s | %10s %10s | %5sx\n' "$count" "$mb" "$questions" "$best_cli" "$best_window" \
  "$(awk -v a="$best_window" -v b="$best_cli" 'BEGIN { printf "%.2f", a / b }')"
echo "best of $runs runs, wall seconds; window: import command to finished tree; orvanec: whole run" \
  "to the written .txt (goal: ratio at most 1.5)"
