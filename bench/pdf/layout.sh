#!/usr/bin/env bash
# PDF layout benchmark: how much of pdftotext's text our pdftohtml gives in the same order, and how
# much memory each needs for a page with a huge one-bit picture (a scan). Measured in the same run,
# on the same files:
#   - word order: the share of pdftotext's words that our tool's text (read as the import reads
#     it: region by region, each by top and left) holds in the same order (the longest common
#     subsequence of the two word lists over pdftotext's word count), on the project's two-column
#     fixture and on a single-column exam made here;
#   - peak memory (/usr/bin/time) of our pdftohtml and of pdftotext on a PDF with two pages of
#     8992 x 10384 one-bit pictures.
#
#   bench/pdf/layout.sh [BUILD_DIR]     (default: build; BEFORE=PATH measures another pdftohtml
#                                       beside it, for a comparison with an earlier build)
#
# Goals: word order at least 0.95 on the two-column pages; peak memory at most pdftotext's plus
# 30 MB.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
tool=$build/bin/pdftohtml
if [ ! -x "$tool" ]; then
  echo "bench/pdf: $tool not found; build first: cmake --build $build --target pdftohtml" >&2
  exit 1
fi
for peer in /usr/bin/pdftotext /usr/bin/time; do
  if [ ! -x "$peer" ]; then
    echo "bench/pdf: $peer not found (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work" "$tool" "${BEFORE:-}" <<'EOF'
import os
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.join("bench", "pdf"))
from exam_pdf import make_exam
from page_text import import_text, in_order

work, tool, before = sys.argv[1], sys.argv[2], sys.argv[3]
tools = [("ours", tool)] + ([("before", before)] if before else [])


def run(command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def peak_mb(command):
    memory = os.path.join(work, "peak.txt")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", memory] + command, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(memory) as f:
        return int(f.read().split()[-1]) / 1024.0


def word_order(name, pdf):
    reference_file = os.path.join(work, name + ".txt")
    run(["/usr/bin/pdftotext", pdf, reference_file])
    with open(reference_file, encoding="utf-8", errors="replace") as f:
        # Our HTML is in Windows-1252; a word it cannot hold does not count against the order.
        reference = [w for w in f.read().split() if all(ord(c) < 0x2000 or c in "\u20ac\u2013\u2014\u2018\u2019\u201c\u201d" for c in w)]
    scores = []
    for label, path in tools:
        out = os.path.join(work, "%s-%s.html" % (name, label))
        run([path, "-noframes", "-c", pdf, out])
        scores.append("%s %.3f" % (label, in_order(reference, import_text(out))))
    print("word order against pdftotext, %-26s %s (%d words)" % (name + ":", ", ".join(scores), len(reference)))
    return scores


def make_huge_picture(path, pages=2, width=8992, height=10384):
    """A PDF whose pages each show a one-bit picture of width x height pixels (a 600 dpi scan of a
    page) over most of the page, with a line of text above it. Written by hand: reportlab would
    make the picture 8-bit."""
    row = bytearray(b"\xff" * ((width + 7) // 8))
    stripes = bytearray(row)
    for x in range(0, len(stripes), 16):
        stripes[x:x + 4] = b"\x00\x0f\xf0\x00"
    raw = bytearray()
    for y in range(height):
        raw += stripes if (y // 40) % 3 == 0 else row
    data = zlib.compress(bytes(raw), 6)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for page in range(pages):
        image = len(objects) + 1
        objects.append(b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
                       b"/BitsPerComponent 1 /Filter /FlateDecode /Length %d >>\nstream\n" % (width, height, len(data))
                       + data + b"\nendstream")
        content = (b"BT /F1 11 Tf 72 740 Td (QUESTION NO: %d - the scan below shows the exhibit.) Tj ET\n"
                   b"q 468 0 0 540 72 150 cm /Im0 Do Q\n" % (page + 1))
        objects.append(b"<< /Length %d >>\nstream\n" % len(content) + content + b"\nendstream")
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                       b"/Resources << /Font << /F1 3 0 R >> /XObject << /Im0 %d 0 R >> >> >>"
                       % (image + 1, image))
        kids.append(len(objects))
    objects[1] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (pages, b" ".join(b"%d 0 R" % k for k in kids))
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


fixture = os.path.join("tests", "fixtures", "pdf", "two-columns.pdf")
word_order("two-column fixture", fixture)
single = os.path.join(work, "single.pdf")
make_exam(single, 20)
word_order("single-column exam", single)
word_order("single-column fixture", os.path.join("tests", "fixtures", "pdf", "two-pages.pdf"))

huge = os.path.join(work, "huge.pdf")
make_huge_picture(huge)
print("huge one-bit pictures: %.1f MB PDF, two pages of 8992 x 10384 pixels" % (os.path.getsize(huge) / 1e6))
peer = peak_mb(["/usr/bin/pdftotext", huge, os.path.join(work, "huge.txt")])
print("peak memory: pdftotext %.1f MB" % peer)
for label, path in tools:
    folder = os.path.join(work, "huge-" + label)
    os.makedirs(folder)
    ours = peak_mb([path, "-noframes", "-c", huge, os.path.join(folder, "huge.html")])
    pictures = [f for f in os.listdir(folder) if f.endswith(".jpg")]
    size = sum(os.path.getsize(os.path.join(folder, f)) for f in pictures) / 1e6
    print("peak memory: %-6s %.1f MB (pdftotext + %.1f MB; goal at most + 30 MB: %s), %d pictures, %.2f MB"
          % (label, ours, ours - peer, "met" if ours - peer <= 30 else "NOT met", len(pictures), size))
EOF
