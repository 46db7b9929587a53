#!/usr/bin/python3
"""Writes the small PDF files the pdftohtml tests run on.

Run by hand after changing this script, and commit what it writes into
tests/fixtures/pdf/; the build and the tests never run it. Needs Debian's
python3-reportlab (with python3-pil), qpdf and fonts-liberation2.

    make-pdf-fixtures.py --scan FOLDER PAGES

writes instead a scan of PAGES question pages (scan.pdf) and the text drawn on
them (scan.txt) into FOLDER, for the OCR benchmark.
"""

import io
import os
import random
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw, ImageFont
from reportlab import rl_config
from reportlab.lib.pagesizes import letter
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "pdf")

# Streams stay binary: the JPEG picture is then stored byte for byte as it was made.
rl_config.useA85 = 0

LEFT = 72
LEADING = 14
TITLE = "Orvane Sample Exam Guide"


def new_canvas(name):
    # invariant=1 leaves out the creation date and the random id, so running
    # the script again gives the same bytes.
    c = canvas.Canvas(os.path.join(OUT, name), pagesize=letter, invariant=1)
    c.setPageCompression(1)
    return c


def page_frame(c, number):
    """The running title at the top and the page number at the bottom."""
    width, height = letter
    c.setFont("Helvetica", 9)
    c.drawCentredString(width / 2, height - 36, TITLE)
    c.drawCentredString(width / 2, 36, "- %d -" % number)


class Writer:
    """Draws lines top down; an empty string leaves one empty line."""

    def __init__(self, c, top=720):
        self.c = c
        self.y = top

    def line(self, text, font="Helvetica", size=11):
        if text:
            self.c.setFont(font, size)
            self.c.drawString(LEFT, self.y, text)
        self.y -= LEADING

    def runs(self, runs, size=11):
        """One line drawn in several fonts, as one text object."""
        t = self.c.beginText(LEFT, self.y)
        for font, text in runs:
            t.setFont(font, size)
            t.textOut(text)
        self.c.drawText(t)
        self.y -= LEADING

    def image(self, reader, width, height, mask=None):
        self.c.drawImage(reader, LEFT, self.y - height + 10, width, height, mask=mask)
        self.y -= height + 4


def two_pages():
    c = new_canvas("two-pages.pdf")

    page_frame(c, 1)
    w = Writer(c)
    w.line("QUESTION NO: 1", "Helvetica-Bold")
    w.line('Which service maps names & ports to <addresses> for a "client"?')
    w.line("A. ARP")
    w.line("B. DNS")
    w.line("C. DHCP")
    w.line("D. ICMP")
    w.line("Answer: B")
    w.line("Explanation:")
    w.line("DNS resolves host names, caf\u00e9 \u2013 \u20ac5 per query.")
    w.line("")
    w.line("QUESTION NO: 2", "Helvetica-Bold")
    # The Symbol glyph comes out as U+2265, which Windows-1252 lacks.
    w.runs([("Helvetica", "Which value is "), ("Symbol", "\u2265"), ("Helvetica", " 10?")])
    w.line("A. 7")
    w.line("B. 12")
    w.line("Answer: B")
    c.showPage()

    page_frame(c, 2)
    w = Writer(c)
    w.line("QUESTION NO: 3", "Helvetica-Bold")
    w.line("Which value measures delay?")
    # Two choices side by side, the right one drawn first: they are one
    # line of the page all the same.
    y = w.y
    c.setFont("Helvetica", 11)
    c.drawString(330, y, "B. Throughput")
    c.drawString(LEFT, y, "A. Latency")
    w.y -= LEADING
    w.line("Answer: A")
    w.line("")
    w.line("QUESTION NO: 4", "Helvetica-Bold")
    w.line("Which layer routes packets?")
    w.line("A. Network")
    w.line("B. Session")
    w.line("Answer: A")
    c.showPage()
    c.save()


def pictures():
    c = new_canvas("pictures.pdf")
    page_frame(c, 1)
    w = Writer(c)

    photo = Image.new("RGB", (32, 24))
    photo.putdata([(x * 8, y * 10, 128) for y in range(24) for x in range(32)])
    jpeg = io.BytesIO()
    photo.save(jpeg, "JPEG", quality=75)
    jpeg.seek(0)

    # A Flate-coded picture on a transparent ground whose colour is black: the page shows
    # white there, through the soft mask.
    chart = Image.new("RGBA", (24, 16), (0, 0, 0, 0))
    chart.paste((200, 30, 30, 255), (2, 2, 10, 14))
    chart.paste((30, 160, 30, 255), (13, 6, 21, 14))

    w.line("QUESTION NO: 1", "Helvetica-Bold")
    w.line("Look at the exhibit:")
    w.image(ImageReader(jpeg), 96, 72)
    w.line("Which device is shown?")
    w.line("A. Router")
    w.line("B. Switch")
    w.line("Answer: A")
    w.line("")
    w.line("QUESTION NO: 2", "Helvetica-Bold")
    w.line("Look at the chart:")
    w.image(ImageReader(chart), 72, 48, mask="auto")
    w.line("Which bar is taller?")
    w.line("A. Red")
    w.line("B. Green")
    w.line("Answer: A")
    c.showPage()
    c.save()


def many_pages():
    """Twelve pages, one question each, a picture on every fourth: enough pages for the tool to
    read them side by side, and to show that they still come out in order."""
    c = new_canvas("many-pages.pdf")
    photo = Image.new("RGB", (16, 12))
    photo.putdata([(x * 16, y * 20, 64) for y in range(12) for x in range(16)])
    jpeg = io.BytesIO()
    photo.save(jpeg, "JPEG", quality=75)
    for number in range(1, 13):
        page_frame(c, number)
        w = Writer(c)
        w.line("QUESTION NO: %d" % number, "Helvetica-Bold")
        w.line("Which page is this? It is page %d." % number)
        if number % 4 == 0:
            w.image(ImageReader(io.BytesIO(jpeg.getvalue())), 48, 36)
        w.line("A. Page %d" % number)
        w.line("B. Another page")
        w.line("Answer: A")
        c.showPage()
    c.save()


def broken_pictures():
    """Pictures the tool must leave out while it keeps the text around them: one too tall for
    a JPEG file, and one MuPDF cannot load at all (a JPEG stream that claims to be JPEG 2000)."""
    c = new_canvas("broken-pictures.pdf")
    w = Writer(c)
    w.line("QUESTION NO: 1", "Helvetica-Bold")
    w.line("A picture too tall for JPEG:")
    w.image(ImageReader(Image.new("L", (1, 65520), 128)), 4, 40)
    w.line("Answer: A")
    c.showPage()

    photo = io.BytesIO()
    Image.new("RGB", (8, 8), (200, 30, 30)).save(photo, "JPEG")
    photo.seek(0)
    w = Writer(c)
    w.line("QUESTION NO: 2", "Helvetica-Bold")
    w.line("A picture that cannot be loaded:")
    w.image(ImageReader(photo), 40, 30)
    w.line("Answer: B")
    c.showPage()
    c.save()

    # Names of equal length keep every offset of the file right.
    path = os.path.join(OUT, "broken-pictures.pdf")
    with open(path, "rb") as f:
        data = f.read()
    assert data.count(b"/DCTDecode") == 1
    with open(path, "wb") as f:
        f.write(data.replace(b"/DCTDecode", b"/JPXDecode"))


COLUMN_LEFT = 54
COLUMN_WIDTH = 240
GUTTER = 24
COLUMN_TOP = 720
COLUMN_LEADING = 12


def draw_pieces(c, x, y, pieces, font="Helvetica", size=10):
    """Draws a line in pieces; a piece ("accent", ACCENT, LETTER) puts a spacing accent over (or
    under) a letter, each a glyph of its own, as TeX does."""
    from reportlab.pdfbase.pdfmetrics import stringWidth
    c.setFont(font, size)
    for piece in pieces:
        if isinstance(piece, tuple):
            _, accent, letter = piece
            letter_width = stringWidth(letter, font, size)
            accent_width = stringWidth(accent, font, size)
            # The accent first, centred over where the letter goes, as TeX's \\accent draws it.
            c.drawString(x + (letter_width - accent_width) / 2, y, accent)
            c.drawString(x, y, letter)
            x += letter_width
        else:
            c.drawString(x, y, piece)
            x += stringWidth(piece, font, size)


def two_columns():
    """Three pages of two columns each: a running header and a numbered footer on every page,
    a question broken by the column break, a word hyphenated at a line end, and TeX accents."""
    from reportlab.lib.utils import simpleSplit
    c = new_canvas("two-columns.pdf")
    width, height = letter
    number = 0
    for page in range(1, 4):
        c.setFont("Helvetica", 9)
        c.drawCentredString(width / 2, height - 36, "Networking Exam Guide - Chapter 1: Introduction")
        c.drawCentredString(width / 2, 30, "Page %d of 3" % page)

        columns = [[], []]
        column = 0

        def add(line, font="Helvetica"):
            columns[column].append((line, font))

        def question(text, choices, answer):
            nonlocal number
            number += 1
            add("QUESTION NO: %d" % number, "Helvetica-Bold")
            for line in simpleSplit(text, "Helvetica", 10, COLUMN_WIDTH):
                add(line)
            for choice in choices:
                add(choice)
            add("Answer: %s" % answer)
            add("")

        question("Which protocol resolves the names of hosts to their addresses on a local network "
                 "and on the Internet?", ["A. ARP", "B. DNS", "C. DHCP"], "B")
        if page == 1:
            number += 1
            add("QUESTION NO: %d" % number, "Helvetica-Bold")
            add("Which station of the underground is named in")
            add(["the list below? Choose the ", ("accent", "\u00b4", "e"), "cole of the city."])
            add(["A. Gare du M", ("accent", "\u00b4", "e"), "tro"])
            add(["B. Rue Fran", ("accent", "\u00b8", "c"), "ois"])
            add("Answer: A")
            add("")
        else:
            question("Which device forwards frames inside one broadcast domain by their hardware "
                     "addresses?", ["A. Router", "B. Switch", "C. Repeater"], "B")
        question("Which layer of the model carries the segments between the programs of two hosts?",
                 ["A. Transport", "B. Network"], "A")
        # The question that the column break cuts in two.
        number += 1
        add("QUESTION NO: %d" % number, "Helvetica-Bold")
        add("Why is a link over a satellite rela-")
        add("tively slow for interactive work? The")
        add("signal travels far, and every round")
        column = 1
        add("trip takes about half a second before")
        add("the reply of the far end arrives.")
        add("A. Its bandwidth is low")
        add("B. Its latency is high")
        add("Answer: B")
        add("")
        question("Which address does a host use to reach every other host on its own network "
                 "segment at once?", ["A. The broadcast address", "B. The loopback address"], "A")
        question("Which service hands out addresses to the hosts of a network when they start, "
                 "so that nobody has to set them by hand?", ["A. DHCP", "B. NTP", "C. SNMP"], "A")
        question("Which command shows the path that packets take to a far host, hop by hop?",
                 ["A. ping", "B. traceroute"], "B")

        for index, lines in enumerate(columns):
            x = COLUMN_LEFT + index * (COLUMN_WIDTH + GUTTER)
            y = COLUMN_TOP
            for line, font in lines:
                if isinstance(line, list):
                    draw_pieces(c, x, y, line)
                elif line:
                    c.setFont(font, 10)
                    c.drawString(x, y, line)
                y -= COLUMN_LEADING
        c.showPage()
    c.save()


def watermark():
    """Three pages with a DRAFT watermark drawn across a line of choices on each."""
    c = new_canvas("watermark.pdf")
    width, height = letter
    for page in range(1, 4):
        # The watermark comes first, under the text, as most generators put it.
        c.saveState()
        c.setFillGray(0.85)
        c.setFont("Helvetica-Bold", 72)
        c.translate(width / 2, 631)
        c.rotate(45)
        c.drawCentredString(0, 0, "DRAFT")
        c.restoreState()
        w = Writer(c, top=560)
        w.line("QUESTION NO: %d" % page, "Helvetica-Bold")
        w.line("Which city is the capital of the country named in part %d?" % page)
        y = w.y
        c.setFont("Helvetica", 11)
        c.drawString(LEFT, y, "A. Accra")
        c.drawString(LEFT + 200, y, "B. Addis Abeba")
        w.y -= LEADING
        w.line("Answer: A")
        c.showPage()
    c.save()


def tiles_and_scans():
    """Page 1: a chart drawn as sixteen touching tiles, and a speck; page 2: a scanned page
    with an invisible text layer over it; page 3: a scanned page without any text."""
    c = new_canvas("tiles-and-scans.pdf")
    width, height = letter
    w = Writer(c)
    w.line("QUESTION NO: 1", "Helvetica-Bold")
    w.line("Look at the chart:")
    chart = Image.new("RGB", (160, 120), (255, 255, 255))
    chart.paste((200, 30, 30), (20, 40, 60, 120))
    chart.paste((30, 160, 30), (100, 70, 140, 120))
    tile_w, tile_h = 40, 30
    top = w.y + 10
    for row in range(4):
        for col in range(4):
            tile = chart.crop((col * tile_w, row * tile_h, (col + 1) * tile_w, (row + 1) * tile_h))
            # 0.75 pt per pixel: the tiles meet edge to edge.
            c.drawImage(ImageReader(tile), LEFT + col * 30, top - (row + 1) * 22.5, 30, 22.5)
    w.y -= 94
    # A dot of one pixel, drawn 2 pt wide: a speck no reader wants as a picture.
    c.drawImage(ImageReader(Image.new("RGB", (1, 1), (0, 0, 0))), 400, 600, 2, 2)
    w.line("Which bar is taller?")
    w.line("A. Red")
    w.line("B. Green")
    w.line("Answer: A")
    c.showPage()

    scan = Image.new("L", (612, 792), 255)
    for y in range(100, 400, 14):
        scan.paste(60, (72, y, 400, y + 8))
    c.drawImage(ImageReader(scan), 0, 0, width, height)
    t = c.beginText(LEFT, 720)
    t.setTextRenderMode(3)  # invisible: the text layer of a scan
    t.setFont("Helvetica", 11)
    for line in ("QUESTION NO: 2", "Which layer routes packets?", "A. Network", "B. Session", "Answer: A"):
        t.textLine(line)
    c.drawText(t)
    c.showPage()

    c.drawImage(ImageReader(scan), 0, 0, width, height)
    c.showPage()
    c.save()


def scanned():
    """Two scanned pages without any text layer."""
    c = new_canvas("scanned.pdf")
    width, height = letter
    scan = Image.new("L", (306, 396), 255)
    for y in range(50, 200, 7):
        scan.paste(60, (36, y, 200, y + 4))
    for _ in range(2):
        c.drawImage(ImageReader(scan), 0, 0, width, height)
        c.showPage()
    c.save()


SCAN_DPI = 300
SCAN_FONT = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
SCAN_BOLD = "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"

SCAN_QUESTIONS = [
    ("Which protocol resolves host names to IP addresses?", ["ARP", "DNS", "DHCP", "ICMP"], "B"),
    ("Which device forwards packets between networks?", ["Hub", "Switch", "Router", "Repeater"], "C"),
    ("Which port does HTTPS use by default?", ["21", "80", "443", "8080"], "C"),
]


def scan_questions(pages):
    """The questions of a scan of that many pages: the fixed three first, then made-up ones."""
    rng = random.Random(14)
    subjects = ["cable", "server", "printer", "switch", "backup", "firewall", "mailbox", "router"]
    verbs = ["restarts", "checks", "stores", "encrypts", "filters", "copies", "signs", "counts"]
    objects = ["the logs", "every packet", "old files", "the keys", "new users", "the disks"]
    questions = list(SCAN_QUESTIONS)
    while len(questions) < 3 * pages:
        text = "Which %s %s %s each night?" % (rng.choice(subjects), rng.choice(verbs), rng.choice(objects))
        choices = [" ".join(rng.sample(objects + subjects, 2)).capitalize() for _ in range(4)]
        questions.append((text, choices, "ABCD"[rng.randrange(4)]))
    return questions


def scan_page_lines(questions, first_number):
    lines = [("bold", "Network Basics Practice Test")]
    for k, (text, choices, answer) in enumerate(questions):
        lines.append(("", ""))
        lines.append(("bold", "QUESTION %d" % (first_number + k)))
        lines.append(("", text))
        for letter, choice in zip("ABCD", choices):
            lines.append(("", "%s. %s" % (letter, choice)))
        lines.append(("", "Answer: %s" % answer))
    return lines


def draw_photo(width, height):
    """A photograph as far as a layout analysis can tell: shades and round shapes, no letters."""
    rng = random.Random(7)
    photo = Image.new("L", (width, height), 255)
    draw = ImageDraw.Draw(photo)
    for y in range(height):
        draw.line([(0, y), (width, y)], fill=int(60 + 150 * y / height))
    for _ in range(12):
        x, y, r = rng.randrange(width), rng.randrange(height), height // 10
        draw.ellipse([x - r, y - r, x + r, y + r], fill=rng.randrange(256))
    return photo


def draw_scan(lines, photo=False):
    """A page as a scanner sees it: 300 dpi, grey, no text layer; with a photograph below the
    text when asked for."""
    width, height = letter
    image = Image.new("L", (int(width * SCAN_DPI / 72), int(height * SCAN_DPI / 72)), 255)
    draw = ImageDraw.Draw(image)
    px = SCAN_DPI / 72.0
    regular = ImageFont.truetype(SCAN_FONT, int(11 * px))
    bold = ImageFont.truetype(SCAN_BOLD, int(11 * px))
    y = 72 * px
    for style, text in lines:
        if text:
            draw.text((LEFT * px, y), text, fill=0, font=bold if style == "bold" else regular)
        y += LEADING * px
    if photo:
        image.paste(draw_photo(900, 600), (int(LEFT * px), int(y + 2 * LEADING * px)))
    return image


def write_scan(c, lines, photo=False):
    width, height = letter
    buffer = io.BytesIO()
    draw_scan(lines, photo).save(buffer, "PNG")
    buffer.seek(0)
    c.drawImage(ImageReader(buffer), 0, 0, width, height)
    c.showPage()


def scan_questions_pdf():
    """One page of three questions and a photograph, drawn and scanned: a PDF of a page image
    alone."""
    c = new_canvas("scan-questions.pdf")
    write_scan(c, scan_page_lines(SCAN_QUESTIONS, 1), photo=True)
    c.save()


def scan_for_benchmark(folder, pages):
    """scan.pdf of that many pages and scan.txt, the text drawn on them, line by line."""
    questions = scan_questions(pages)
    c = canvas.Canvas(os.path.join(folder, "scan.pdf"), pagesize=letter, invariant=1)
    c.setPageCompression(1)
    text = []
    for page in range(pages):
        lines = scan_page_lines(questions[3 * page:3 * page + 3], 3 * page + 1)
        write_scan(c, lines)
        text.extend(line for _, line in lines if line)
    c.save()
    with open(os.path.join(folder, "scan.txt"), "w") as f:
        f.write("\n".join(text) + "\n")


def lying_page_count():
    """Two pages whose page tree claims three: the third cannot be read."""
    path = os.path.join(OUT, "lying-count.pdf")
    c = new_canvas("lying-count.pdf")
    for number in (1, 2):
        w = Writer(c)
        w.line("QUESTION NO: %d" % number, "Helvetica-Bold")
        w.line("Which page is this? It is page %d." % number)
        w.line("Answer: A")
        c.showPage()
    c.save()
    with open(path, "rb") as f:
        data = f.read()
    assert data.count(b"/Count 2") == 1
    with open(path, "wb") as f:
        f.write(data.replace(b"/Count 2", b"/Count 3"))


def encrypted(name, user_password, extra):
    """A one-page exam encrypted by qpdf."""
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        c = canvas.Canvas(plain, pagesize=letter, invariant=1)
        w = Writer(c)
        w.line("QUESTION NO: 1", "Helvetica-Bold")
        w.line("This text must not be copied.")
        w.line("Answer: A")
        c.showPage()
        c.save()
        subprocess.run(["qpdf", "--encrypt", user_password, "owner-secret", "256"] + extra
                       + ["--", plain, os.path.join(OUT, name)], check=True)


def no_copy_pictures():
    """pictures.pdf with copying forbidden: the pictures are there for any tool that does not ask."""
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        subprocess.run(["qpdf", "--encrypt", "", "owner-secret", "256", "--extract=n", "--",
                        os.path.join(OUT, "pictures.pdf"), plain], check=True)
        os.replace(plain, os.path.join(OUT, "no-copy-pictures.pdf"))


def damaged():
    # A header and a broken object, nothing a reader can repair into a page.
    with open(os.path.join(OUT, "damaged.pdf"), "wb") as f:
        f.write(b"%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R\n"
                b"\x00\x17\x93garbled\xff\xfe bytes where the page tree was\n")


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "--scan":
        scan_for_benchmark(sys.argv[2], int(sys.argv[3]))
        return 0
    os.makedirs(OUT, exist_ok=True)
    two_pages()
    pictures()
    many_pages()
    broken_pictures()
    two_columns()
    watermark()
    tiles_and_scans()
    lying_page_count()
    scanned()
    scan_questions_pdf()
    encrypted("no-copy.pdf", "", ["--extract=n"])
    encrypted("password.pdf", "user-secret", [])
    no_copy_pictures()
    damaged()
    for name in sorted(os.listdir(OUT)):
        print("%-16s %6d bytes" % (name, os.path.getsize(os.path.join(OUT, name))))


if __name__ == "__main__":
    sys.exit(main())
