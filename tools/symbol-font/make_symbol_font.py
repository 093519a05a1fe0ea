#!/usr/bin/python3
"""Builds ZelkSymbols.ttf, the pictogram font of the editor's symbol texts ("{X} SETTINGS").

Each pictogram sits on an ASCII letter, so a text names it by that letter:
H close cross, L padlock, X gear, Q drop-down caret, S left and V right triangles, k chain
links, I document with an outward arrow, U plus, T minus. The other letters of A-Z and a-l are
mapped to an empty glyph.

Run with Debian's python3-fonttools:
    /usr/bin/python3 tools/symbol-font/make_symbol_font.py resources/fonts/ZelkSymbols.ttf
The output is committed, so neither the build nor CI needs the font tools. The same input
always gives the same bytes.
"""

import math
import string
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1000
ASCENT = 800
DESCENT = 200
ADVANCE = 1000
# 2020-01-01 in seconds since 1904-01-01, the font clock's epoch: a fixed time keeps the output
# repeatable.
FIXED_TIME = 3660681600

# Every pictogram is drawn in a square around this centre, in font units.
CX, CY = 500, 300


def signed_area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def oriented(points, outer):
    """TrueType fills with the non-zero rule: outer contours clockwise, holes counter-clockwise."""
    clockwise = signed_area(points) < 0
    return points if clockwise == outer else list(reversed(points))


def rounded(points):
    return [(round(x), round(y)) for x, y in points]


def rotate(points, angle, cx=CX, cy=CY):
    c, s = math.cos(angle), math.sin(angle)
    return [(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in points]


def rectangle(x0, y0, x1, y1):
    return [(x0, y0), (x0, y1), (x1, y1), (x1, y0)]


def circle(cx, cy, r, segments=32):
    return [(cx + r * math.cos(2 * math.pi * i / segments), cy + r * math.sin(2 * math.pi * i / segments))
            for i in range(segments)]


def capsule(cx, cy, half_length, radius, angle, segments=12):
    """A bar with round ends along the given angle."""
    points = []
    for end, start_angle in ((half_length, -math.pi / 2), (-half_length, math.pi / 2)):
        for i in range(segments + 1):
            a = start_angle + math.pi * i / segments
            points.append((cx + end + radius * math.cos(a), cy + radius * math.sin(a)))
    return rotate(points, angle, cx, cy)


def plus(extent, half_thickness):
    e, t = extent, half_thickness
    return [(CX - t, CY - e), (CX - t, CY - t), (CX - e, CY - t), (CX - e, CY + t), (CX - t, CY + t),
            (CX - t, CY + e), (CX + t, CY + e), (CX + t, CY + t), (CX + e, CY + t), (CX + e, CY - t),
            (CX + t, CY - t), (CX + t, CY - e)]


def padlock():
    body = rectangle(230, -20, 770, 380)
    keyhole = circle(500, 200, 60, 16)
    outer = [(500 + 200 * math.cos(math.pi * i / 16), 500 + 200 * math.sin(math.pi * i / 16)) for i in range(17)]
    inner = [(500 + 120 * math.cos(math.pi * i / 16), 500 + 120 * math.sin(math.pi * i / 16)) for i in range(17)]
    shackle = [(700, 380)] + outer + [(300, 380), (380, 380)] + list(reversed(inner)) + [(620, 380)]
    return [(body, True), (keyhole, False), (shackle, True)]


def gear(teeth=8):
    points = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = 360 if i % 4 in (1, 2) else 270
        points.append((CX + r * math.cos(a), CY + r * math.sin(a)))
    return [(points, True), (circle(CX, CY, 110), False)]


def chain_links():
    contours = []
    for cx, cy in ((390, 190), (610, 410)):
        contours.append((capsule(cx, cy, 110, 130, math.pi / 4), True))
        contours.append((capsule(cx, cy, 110, 65, math.pi / 4), False))
    return contours


def document_with_arrow():
    page = rectangle(130, -50, 560, 650)
    page_inside = rectangle(200, 20, 490, 580)
    shaft = rectangle(380, 260, 760, 340)
    head = [(720, 140), (720, 460), (900, 300)]
    return [(page, True), (page_inside, False), (shaft, True), (head, True)]


PICTOGRAMS = {
    "H": lambda: [(rotate(plus(340, 60), math.pi / 4), True)],
    "L": padlock,
    "X": gear,
    "Q": lambda: [([(220, 450), (780, 450), (500, 130)], True)],
    "S": lambda: [([(270, 300), (730, 560), (730, 40)], True)],
    "V": lambda: [([(730, 300), (270, 40), (270, 560)], True)],
    "k": chain_links,
    "I": document_with_arrow,
    "U": lambda: [(plus(320, 60), True)],
    "T": lambda: [(rectangle(180, 240, 820, 360), True)],
}


def draw(contours):
    pen = TTGlyphPen(None)
    for points, outer in contours:
        points = rounded(oriented(points, outer))
        pen.moveTo(points[0])
        for point in points[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build(path):
    letters = string.ascii_uppercase + string.ascii_lowercase[:12]
    glyph_order = [".notdef", "space"] + ["sym_" + letter for letter in letters]
    glyphs = {".notdef": TTGlyphPen(None).glyph(), "space": TTGlyphPen(None).glyph()}
    cmap = {ord(" "): "space"}
    lsb = {".notdef": 0, "space": 0}

    for letter in letters:
        name = "sym_" + letter
        contours = PICTOGRAMS[letter]() if letter in PICTOGRAMS else []
        glyphs[name] = draw(contours) if contours else TTGlyphPen(None).glyph()
        cmap[ord(letter)] = name
        lsb[name] = min((round(x) for points, _ in contours for x, _ in points), default=0)

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupHead(unitsPerEm=UNITS_PER_EM, created=FIXED_TIME, modified=FIXED_TIME)
    builder.setupGlyphOrder(glyph_order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    builder.setupHorizontalMetrics({name: (ADVANCE, lsb[name]) for name in glyph_order})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    builder.setupNameTable({"familyName": "ZelkSymbols", "styleName": "Regular"})
    builder.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, usWinAscent=ASCENT, usWinDescent=DESCENT)
    builder.setupPost()
    builder.font.recalcTimestamp = False
    builder.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: make_symbol_font.py OUTPUT.ttf")
    build(sys.argv[1])
