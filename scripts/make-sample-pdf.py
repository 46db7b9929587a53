#!/usr/bin/python3
"""Writes samples/exam.pdf, the PDF twin of samples/exam.txt.

The pages carry the same lines as the text sample, page for page, laid out as a
printed dump: the running title at the top of every page, the page number at the
bottom, and one small JPEG exhibit inside the first question. Run by hand after
changing this script or samples/exam.txt, and commit what it writes; the build
and the tests never run it. Needs Debian's python3-reportlab and python3-pil.
"""

import io
import os
import re
import sys

from PIL import Image, ImageDraw
from reportlab import rl_config
from reportlab.lib.pagesizes import letter
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples")
SOURCE = os.path.join(SAMPLES, "exam.txt")
TARGET = os.path.join(SAMPLES, "exam.pdf")

# Streams stay binary: the JPEG picture is then stored byte for byte as it was made.
rl_config.useA85 = 0

LEFT = 72
TOP = 720
LEADING = 14
PAGE_NUMBER = re.compile(r"^\s*-\s*\d+\s*-\s*$")
QUESTION = re.compile(r"^QUESTION NO: (\d+)$")
# The question that shows the exhibit, drawn just before its first choice.
EXHIBIT_QUESTION = 1


def read_pages():
    """The lines of the text sample cut into its pages at the page-number lines.

    The first line of the file is the running title; it starts every page of the text
    sample and is drawn by page_frame here, so it is left out of the page bodies."""
    with open(SOURCE, encoding="ascii") as f:
        lines = f.read().splitlines()
    title = lines[0]
    pages, body = [], []
    for line in lines:
        if PAGE_NUMBER.match(line):
            pages.append(body)
            body = []
        elif line != title:
            body.append(line)
    assert not any(body), "text after the last page number"
    # Blank lines at the top and bottom of a page are the text sample's page spacing.
    pages = [p[next(i for i, l in enumerate(p) if l):] for p in pages]
    pages = [p[:max(i for i, l in enumerate(p) if l) + 1] for p in pages]
    return title, pages


def exhibit():
    """A small terminal window listing a folder, as JPEG bytes."""
    picture = Image.new("RGB", (240, 112), (40, 44, 52))
    draw = ImageDraw.Draw(picture)
    draw.rectangle((0, 0, 239, 13), fill=(200, 200, 200))
    for i, colour in enumerate([(230, 80, 70), (240, 190, 60), (90, 190, 80)]):
        draw.ellipse((5 + i * 12, 3, 13 + i * 12, 11), fill=colour)
    rows = ["$ ls -la ~/project", "drwxr-xr-x  .", "drwxr-xr-x  ..",
            "-rw-r--r--  .gitignore", "-rw-r--r--  Makefile", "-rwxr-xr-x  build.sh"]
    for i, row in enumerate(rows):
        draw.text((8, 20 + i * 15), row, fill=(220, 220, 220) if i else (120, 220, 120))
    data = io.BytesIO()
    picture.save(data, "JPEG", quality=80)
    data.seek(0)
    return data


def page_frame(c, title, number):
    """The running title at the top and the page number at the bottom."""
    width, height = letter
    c.setFont("Helvetica", 9)
    c.drawCentredString(width / 2, height - 36, title)
    c.drawCentredString(width / 2, 36, "- %d -" % number)


def main():
    title, pages = read_pages()
    # invariant=1 leaves out the creation date and the random id, so running
    # the script again gives the same bytes.
    c = canvas.Canvas(TARGET, pagesize=letter, invariant=1)
    c.setPageCompression(1)
    c.setTitle(title)
    picture = ImageReader(exhibit())
    question, shown = 0, False
    for number, body in enumerate(pages, 1):
        page_frame(c, title, number)
        y = TOP
        for line in body:
            match = QUESTION.match(line)
            if match:
                question = int(match.group(1))
            if question == EXHIBIT_QUESTION and line.startswith("A. ") and not shown:
                c.drawImage(picture, LEFT, y - 80, 180, 84)
                y -= 84 + LEADING
                shown = True
            if line:
                c.setFont("Helvetica-Bold" if match else "Helvetica", 11)
                c.drawString(LEFT, y, line)
            y -= LEADING
        assert y > 60, "page %d runs into the page number" % number
        c.showPage()
    assert shown, "no question %d to show the exhibit in" % EXHIBIT_QUESTION
    c.save()
    print("%s: %d pages, %d bytes" % (os.path.relpath(TARGET), len(pages), os.path.getsize(TARGET)))


if __name__ == "__main__":
    sys.exit(main())
