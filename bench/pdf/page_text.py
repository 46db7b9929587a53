"""The words of our pdftohtml's page layout HTML as the PDF import reads them, and how many of
a reference's words a text holds in order: shared by the PDF and the OCR benchmarks."""

import html
import re

DIV = re.compile(r'<div style="position:absolute;top:(\d+);left:(\d+);width:\d+;height:(\d+)[^"]*">(.*)</div>')


def import_text(path):
    """The text of our tool's HTML as the import's layout formatter reads it."""
    with open(path, encoding="cp1252", errors="replace") as f:
        lines = f.read().split("\n")
    words, page, region = [], [], 0

    def flush():
        page.sort(key=lambda b: (b[0], b[1], b[2]))
        for block in page:
            words.extend(html.unescape(re.sub(r"<[^>]*>", " ", block[3])).split())
        page.clear()

    for line in lines:
        if line.startswith("<!-- Page "):
            flush()
            region = 0
        elif line.startswith("<!-- Region"):
            region += 1
        else:
            m = DIV.search(line)
            if m:
                page.append((region, int(m.group(1)), int(m.group(2)), m.group(4)))
    flush()
    return words


def in_order(reference, ours):
    """Longest common subsequence of the two word lists, over the reference's length."""
    if not reference:
        return 1.0
    previous = [0] * (len(ours) + 1)
    for word in reference:
        current = [0]
        for k, other in enumerate(ours):
            current.append(previous[k] + 1 if word == other else max(previous[k + 1], current[k]))
        previous = current
    return previous[-1] / len(reference)
