#!/usr/bin/env python3
"""Writes a generated dump twice with the same questions in other letters: once in
Windows-1252 (the words spelt with Western accented letters) and once in UTF-8 (the words
spelt half in Cyrillic, half in Greek, which no single-byte page holds). Question numbers,
choice letters and answer lines stay as they are, so both scan alike.

    scripts.py IN.txt OUT-1252.txt OUT-UTF8.txt
"""
import re
import sys

LATIN = dict(zip("abcdefghijklmnopqrstuvwxyz", "àbçdéfghíjklmñóþqrštúvwxýž"))
CYRILLIC = dict(zip("abcdefghijklmnopqrstuvwxyz", "абцдефгхијклмнопкрстуввхыз"))
GREEK = dict(zip("abcdefghijklmnopqrstuvwxyz", "αβψδεφγηιξκλμνοπκρστθωςχυζ"))
KEEP = {"QUESTION", "NO", "Answer", "Explanation", "Correct"}


def spell(word, tables):
    if word in KEEP or len(word) < 3:
        return word
    out = []
    for i, c in enumerate(word):
        table = tables[0] if i < len(word) // 2 else tables[-1]
        low = table.get(c.lower(), c)
        out.append(low.upper() if c.isupper() else low)
    return "".join(out)


def main():
    text = open(sys.argv[1], encoding="ascii").read()
    words = re.compile(r"[A-Za-z]+")
    latin = words.sub(lambda m: spell(m.group(0), [LATIN]), text)
    mixed = words.sub(lambda m: spell(m.group(0), [CYRILLIC, GREEK]), text)
    open(sys.argv[2], "w", encoding="cp1252", newline="").write(latin)
    open(sys.argv[3], "w", encoding="utf-8", newline="").write(mixed)


main()
