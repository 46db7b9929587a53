"""The exam PDF the PDF benchmarks measure on: pages of three questions each, with a running
title, a page number, choices with a mark beside them, and a picture every few questions."""

import io

from PIL import Image
from reportlab.lib.pagesizes import letter
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas


def make_exam(path, pages):
    photo = Image.new("RGB", (160, 120))
    photo.putdata([((x * 3) % 256, (y * 5) % 256, (x + y) % 256) for y in range(120) for x in range(160)])
    jpeg = io.BytesIO()
    photo.save(jpeg, "JPEG", quality=80)
    chart = Image.new("RGB", (120, 80), (255, 255, 255))
    chart.paste((200, 30, 30), (10, 20, 40, 80))
    chart.paste((30, 160, 30), (60, 40, 90, 80))

    c = canvas.Canvas(path, pagesize=letter, invariant=1)
    number = 0
    for page in range(1, pages + 1):
        c.setFont("Helvetica", 9)
        c.drawCentredString(306, 756, "Benchmark Exam Guide - Version 1.0")
        c.drawCentredString(306, 36, "- %d -" % page)
        y = 720
        for _ in range(3):
            number += 1
            c.setFont("Helvetica-Bold", 11)
            c.drawString(72, y, "QUESTION NO: %d" % number)
            y -= 14
            c.setFont("Helvetica", 11)
            for line in ("A company wants to move its services to a new network & keep the old",
                         "addresses <reachable> for a \"legacy\" client. Which step comes first?"):
                c.drawString(72, y, line)
                y -= 14
            if number % 10 == 0 or number % 15 == 0:
                reader = ImageReader(io.BytesIO(jpeg.getvalue())) if number % 10 == 0 else ImageReader(chart)
                c.drawImage(reader, 72, y - 50, 80, 60)
                y -= 64
            for choice in ("A. Plan the routing table", "B. Renumber every host",
                           "C. Keep a second gateway", "D. Disable the firewall"):
                c.drawString(72, y, choice)
                c.drawString(330, y, "(%s)" % choice[0])
                y -= 14
            c.drawString(72, y, "Answer: C")
            y -= 14
            c.drawString(72, y, "Explanation: a second gateway keeps both address ranges reachable.")
            y -= 28
        c.showPage()
    c.save()
