#!/usr/bin/python3
"""Writes sample.pdf beside this script: two A4 pages of Japanese and English
text for trying pagelens by hand. The second page carries /Rotate 90, so it is
displayed on its side and pagelens has to find its orientation.

Needs Debian's python3-reportlab and fonts-ipafont (run it with /usr/bin/python3,
which has them, rather than another python3 on PATH). The output is byte-stable
(reportlab's invariant mode), so running it again changes nothing."""

import os

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"

PAGES = [
    [
        "お知らせ",
        "",
        "来週の月曜日から、事務所の受付時間が変わります。",
        "午前九時から午後五時まで、昼休みは正午から一時間です。",
        "ご不明な点は、総務課までお問い合わせください。",
        "",
        "Notice",
        "",
        "From next Monday the front desk opens at 9 a.m.",
        "and closes at 5 p.m., with a lunch break at noon.",
        "Please contact the general affairs office with any questions.",
    ],
    [
        "会議の記録",
        "",
        "日時: 十二月十八日 午後二時から三時まで",
        "議題: 新しい文書管理の仕組みについて",
        "決定: 紙の書類は来年三月までに電子化する。",
        "",
        "Minutes of the meeting",
        "",
        "Date: December 18, from 2 to 3 p.m.",
        "Topic: the new document management system",
        "Decision: paper records are scanned by next March.",
    ],
]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    pdfmetrics.registerFont(TTFont("IPAGothic", FONT))
    pdf = canvas.Canvas(os.path.join(here, "sample.pdf"), pagesize=A4, invariant=1)
    pdf.setTitle("pagelens sample")
    width, height = A4
    for number, lines in enumerate(PAGES):
        if number == 1:
            # reportlab writes the media box of a page with /Rotate 90 with its
            # sides swapped; giving it the landscape size keeps the box portrait.
            pdf.setPageSize((height, width))
            pdf.setPageRotation(90)
        y = height - 90
        for line in lines:
            size = 18 if line and line == lines[0] else 13
            pdf.setFont("IPAGothic", size)
            pdf.drawString(72, y, line)
            y -= 26
        pdf.showPage()
    pdf.save()


if __name__ == "__main__":
    main()
