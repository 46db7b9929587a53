#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the main job on the bundled sample:
# the desktop program with the sample loaded when there is a display, otherwise the console
# front end converting the sample to text and RTF.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-2}"
echo "Built into build/bin: $(ls build/bin | tr '\n' ' ')"

sample=samples/exam.txt
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  echo "Starting orvane on $sample"
  exec build/bin/orvane "$sample"
fi

out=build/sample
mkdir -p "$out"
echo "No display: converting $sample with orvanec instead of starting the desktop program."
for target in "$out/exam_formatted.txt" "$out/exam_formatted.rtf"; do
  build/bin/orvanec "$sample" "$target"
  echo "  wrote $target"
done
echo "First lines of $out/exam_formatted.txt:"
head -n 12 "$out/exam_formatted.txt" | sed 's/\r$//' | tr '\r' '\n' | sed 's/^/  /'
