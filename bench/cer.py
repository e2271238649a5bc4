#!/usr/bin/python3
"""Character error rate of recognised texts against the texts drawn on the pages.

Usage: cer.py READ TRUTH
Both files are UTF-8. Whitespace is left out on both sides (the engines space
Japanese and break lines as they like); what is left is compared code point by
code point. Prints the edit distance over the truth's length.
"""

import sys


def scalars(text):
    return [c for c in text if not c.isspace()]


def distance(a, b):
    row = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        diagonal, row[0] = row[0], i
        for j in range(1, len(b) + 1):
            up = row[j]
            row[j] = min(row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1]))
            diagonal = up
    return row[len(b)]


def main():
    with open(sys.argv[1], encoding="utf-8", errors="replace") as f:
        read = scalars(f.read())
    with open(sys.argv[2], encoding="utf-8") as f:
        truth = scalars(f.read())
    print("%.4f" % (distance(read, truth) / max(1, len(truth))))


if __name__ == "__main__":
    main()
