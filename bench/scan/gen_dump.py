#!/usr/bin/env python3
"""Writes an exam dump as a PDF conversion or a copied vendor file gives it: a description,
then COUNT questions with 'QUESTION NO: n' lines, question texts broken by the page layout,
four or five choices of which some run over two lines, an answer line and an explanation,
and every 60 lines or so a page break with a page number and the running title.

    gen_dump.py COUNT OUT.txt [SEED]
"""
import random
import sys

WORDS = ("system network file process user kernel packet route service daemon log disk "
         "partition mount permission group shell script variable command option output "
         "input stream buffer cache memory thread socket address port protocol table").split()


def sentence(rng, words):
    text = " ".join(rng.choice(WORDS) for _ in range(words))
    return text[0].upper() + text[1:]


def broken(rng, text, width):
    """Cuts text into lines of at most width characters at blanks, as a page layout does."""
    lines, line = [], ""
    for word in text.split(" "):
        if line and len(line) + 1 + len(word) > width:
            lines.append(line)
            line = word
        else:
            line = f"{line} {word}" if line else word
    lines.append(line)
    return lines


def main():
    count = int(sys.argv[1])
    out = sys.argv[2]
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    title = "Network Administration Practice Exam"
    lines = [title, "Version 7.1 - exported from the vendor portal", "",
             "Time allowed: 120 minutes. Read every question carefully.", ""]
    page = 1
    next_break = 60

    def emit(line):
        nonlocal page, next_break
        lines.append(line)
        if len(lines) >= next_break:
            lines.extend(["", f"   - {page} -", "", title, ""])
            page += 1
            next_break = len(lines) + 60

    for n in range(1, count + 1):
        emit(f"QUESTION NO: {n}")
        for line in broken(rng, sentence(rng, rng.randint(12, 40)) + "?", 70):
            emit(line)
        emit("")
        letters = "ABCDE"[: rng.choice((4, 4, 5))]
        for letter in letters:
            words = rng.choice((3, 5, 14))
            for k, line in enumerate(broken(rng, sentence(rng, words) + ".", 60)):
                emit(f"{letter}. {line}" if k == 0 else line)
        emit("")
        emit(f"Answer: {rng.choice(letters)}")
        emit("Explanation:")
        for line in broken(rng, sentence(rng, rng.randint(10, 50)) + ".", 70):
            emit(line)
        emit("")
    with open(out, "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp1252"))


if __name__ == "__main__":
    main()
