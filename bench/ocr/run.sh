#!/usr/bin/env bash
# OCR benchmark: makes a scan of question pages (each page drawn at 300 dpi in grey and put
# into a PDF without any text layer, by scripts/make-pdf-fixtures.py) and measures, in the same
# run, the time per page of the whole orvanec import (our pdftohtml reading the scans with OCR)
# against Debian's `tesseract` command run page after page on the same page images, drawn at
# 300 dpi in grey by pdftoppm. It also counts the words of the drawn text that each recovers in
# order (the longest common word sequence over the words drawn).
#
#   bench/ocr/run.sh [BUILD_DIR]     (default: build; PAGES=N pages, default 6; RUNS=N runs of
#                                    each, the best counts, default 2)
#
# Goals: at least 0.85 of the words in order; wall time per page at most 0.6 x the tesseract
# command's (the faster of its OpenMP default and one thread).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
for program in "$build/bin/orvanec" "$build/bin/pdftohtml"; do
  if [ ! -x "$program" ]; then
    echo "bench/ocr: $program not found; build first: cmake --build $build" >&2
    exit 1
  fi
done
for peer in tesseract pdftoppm; do
  if ! command -v "$peer" >/dev/null; then
    echo "bench/ocr: $peer not found (Debian packages tesseract-ocr, poppler-utils)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Debian's reportlab and PIL live with the system Python, whatever python3 is first on PATH.
/usr/bin/python3 scripts/make-pdf-fixtures.py --scan "$work" "${PAGES:-6}"

/usr/bin/python3 - "$work" "$build" "${RUNS:-2}" <<'PYTHON'
import glob
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join("bench", "pdf"))
from page_text import import_text, in_order

work, build, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
pdf = os.path.join(work, "scan.pdf")
source = open(os.path.join(work, "scan.txt")).read()


def timed(command, env=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    return time.perf_counter() - start


def words(found):
    """Words as the measure compares them: letters and digits, in lower case."""
    return [w for word in found for w in re.findall(r"[a-z0-9]+", word.lower())]


# The peer's input: the pages drawn at 300 dpi in grey, as our pdftohtml draws them for OCR.
subprocess.run(["pdftoppm", "-r", "300", "-gray", pdf, os.path.join(work, "page")], check=True)
images = sorted(glob.glob(os.path.join(work, "page-*.pgm")))
pages = len(images)


def tesseract_pages(env=None):
    return sum(timed(["tesseract", image, image[:-4]], env) for image in images)


# As installed, Tesseract runs parts of a page on OpenMP threads; with one thread it is often
# faster on two cores. The ratio is taken against the faster of the two.
peer_default = min(tesseract_pages() for _ in range(runs))
peer_single = min(tesseract_pages(dict(os.environ, OMP_THREAD_LIMIT="1")) for _ in range(runs))
peer = min(peer_default, peer_single)
peer_text = "\n".join(open(image[:-4] + ".txt").read() for image in images)

conf = os.path.join(work, "conf")
os.makedirs(conf, exist_ok=True)
out = os.path.join(work, "exam.txt")
orvanec = [os.path.join(build, "bin", "orvanec"), "--ini", os.path.join(conf, "orvane.ini"), pdf, out]
ours = min(timed(orvanec) for _ in range(runs))
summary = subprocess.run(orvanec, check=True, capture_output=True, text=True).stdout.strip()

page_html = os.path.join(work, "scan.html")
tool = [os.path.join(build, "bin", "pdftohtml"), "-noframes", "-c", "-ocr", pdf, page_html]
tool_time = min(timed(tool) for _ in range(runs))
# The share of the drawn words that each text holds in the same order.
ours_words = in_order(words(source.split()), words(import_text(page_html)))
peer_words = in_order(words(source.split()), words(peer_text.split()))

print("OCR of %d scanned pages (300 dpi, grey), %d cores, best of %d runs" % (pages, os.cpu_count(), runs))
print("  tesseract command, page after page   %6.2f s/page (OpenMP as installed)" % (peer_default / pages))
print("  the same with OMP_THREAD_LIMIT=1       %6.2f s/page" % (peer_single / pages))
print("  orvanec import (pdftohtml -ocr)       %6.2f s/page   ratio %.2f (goal <= 0.60)"
      % (ours / pages, ours / peer))
print("  our pdftohtml -ocr alone              %6.2f s/page   ratio %.2f" % (tool_time / pages, tool_time / peer))
print("  words in order: ours %.3f, tesseract command %.3f (goal >= 0.85)" % (ours_words, peer_words))
print("  orvanec: %s (%d questions drawn)" % (summary, 3 * pages))
PYTHON
