#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the main job on the bundled sample:
# the desktop program with the sample PDF loaded when there is a display, otherwise the
# console front end converting both samples (text and PDF) to text and RTF, and the PDF to
# Moodle XML, GIFT, Aiken and a QTI package.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"${JOBS:-2}"
echo "Built into build/bin: $(ls build/bin | tr '\n' ' ')"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${CI:-}" ]; then
  echo "Starting orvane on samples/exam.pdf"
  exec build/bin/orvane samples/exam.pdf
fi

# The sample's settings name its running title, so that it leaves the questions.
out=build/sample
mkdir -p "$out"
echo "No display: converting the samples with orvanec instead of starting the desktop program."
for source in samples/exam.txt samples/exam.pdf; do
  name=$(basename "$source" | tr . _)
  for ext in txt rtf; do
    target="$out/${name}_formatted.$ext"
    printf '%s -> %s: ' "$source" "$target"
    build/bin/orvanec --ini samples/orvane.ini "$source" "$target"
  done
done
# The PDF, with its pictures, into each learning-platform format.
for ext in xml gift aiken zip; do
  target="$out/exam_pdf.$ext"
  printf '%s -> %s: ' samples/exam.pdf "$target"
  build/bin/orvanec --ini samples/orvane.ini samples/exam.pdf "$target"
done
echo "First lines of $out/exam_pdf_formatted.txt:"
head -n 14 "$out/exam_pdf_formatted.txt" | sed 's/\r$//' | tr '\r' '\n' | sed 's/^/  /'
