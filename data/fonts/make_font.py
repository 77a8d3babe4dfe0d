#!/usr/bin/env python3
"""Builds the stroke fonts of the program, each in its three file variants
.KVF (Kamenický), .LVF (Latin 2, code page 852) and .CHR (ASCII only):
"Simp" (font 0 and 8, the default) and, made from its letters, one font
for each other font number a block's texts may name: Bold (1), Euro (2),
Goth (3), Lcom (4), Litt (5), Sans (6), Scri (7), Trip (9), Tscr (10); see
STYLES.

Glyphs are drawn on a grid: baseline 0, capitals 12 units high, small
letters 8, descenders to -4. A glyph is a list of pen runs (polylines);
each character ends with a move to its advance width, so texts are laid
out by the strokes themselves. Accented letters are a base letter plus
an accent, placed over the capital or the small letter.

Run: python3 make_font.py [output folder]
"""
import sys
import os

CAP = 12
# Pen runs: "x,y x,y ...", runs separated by "|".
BASE = {
    ' ': ('', 8),
    '!': ('2,12 2,4|2,1 2,0', 4),
    '"': ('2,12 2,9|5,12 5,9', 7),
    '#': ('3,0 4,12|7,0 8,12|1,4 10,4|1,8 10,8', 11),
    '$': ('9,10 7,12 3,12 1,10 1,8 3,6 7,6 9,4 9,2 7,0 3,0 1,2|5,14 5,-2', 10),
    '%': ('1,0 9,12|2,12 1,11 2,10 3,11 2,12|8,2 7,1 8,0 9,1 8,2', 10),
    '&': ('10,0 3,9 3,11 4,12 6,12 7,11 7,9 1,4 1,2 3,0 6,0 10,5', 11),
    "'": ('2,12 2,9', 4),
    '(': ('4,14 2,11 2,1 4,-2', 6),
    ')': ('2,14 4,11 4,1 2,-2', 6),
    '*': ('5,11 5,5|2,10 8,6|8,10 2,6', 10),
    '+': ('5,10 5,2|1,6 9,6', 10),
    ',': ('2,1 2,0 1,-2', 4),
    '-': ('1,5 8,5', 9),
    '.': ('2,1 2,0', 4),
    '/': ('0,-1 8,13', 8),
    '0': ('3,0 1,2 1,10 3,12 7,12 9,10 9,2 7,0 3,0|1,2 9,10', 10),
    '1': ('2,9 5,12 5,0|2,0 8,0', 10),
    '2': ('1,10 3,12 7,12 9,10 9,8 1,0 9,0', 10),
    '3': ('1,12 9,12 5,7 7,7 9,5 9,2 7,0 3,0 1,2', 10),
    '4': ('7,0 7,12 1,4 10,4', 10),
    '5': ('9,12 1,12 1,7 7,7 9,5 9,2 7,0 3,0 1,2', 10),
    '6': ('8,12 4,12 1,9 1,2 3,0 7,0 9,2 9,5 7,7 1,7', 10),
    '7': ('1,12 9,12 4,0', 10),
    '8': ('3,6 1,8 1,10 3,12 7,12 9,10 9,8 7,6 3,6 1,4 1,2 3,0 7,0 9,2 9,4 7,6', 10),
    '9': ('9,5 3,5 1,7 1,10 3,12 7,12 9,10 9,3 6,0 2,0', 10),
    ':': ('2,8 2,7|2,1 2,0', 4),
    ';': ('2,8 2,7|2,1 2,0 1,-2', 4),
    '<': ('9,10 1,6 9,2', 10),
    '=': ('1,8 9,8|1,4 9,4', 10),
    '>': ('1,10 9,6 1,2', 10),
    '?': ('1,10 3,12 7,12 9,10 9,8 5,5 5,4|5,1 5,0', 10),
    '@': ('8,4 8,8 4,8 4,4 8,4 10,5 10,10 8,12 3,12 1,10 1,2 3,0 9,0', 11),
    'A': ('10,0 5,12 0,0|2,4 8,4', 10),
    'B': ('1,0 1,12 7,12 9,10 9,8 7,6 1,6|7,6 9,4 9,2 7,0 1,0', 10),
    'C': ('9,10 7,12 3,12 1,10 1,2 3,0 7,0 9,2', 10),
    'D': ('1,0 1,12 6,12 9,9 9,3 6,0 1,0', 10),
    'E': ('9,12 1,12 1,0 9,0|1,6 7,6', 10),
    'F': ('9,12 1,12 1,0|1,6 7,6', 10),
    'G': ('9,10 7,12 3,12 1,10 1,2 3,0 7,0 9,2 9,5 6,5', 10),
    'H': ('1,0 1,12|9,0 9,12|1,6 9,6', 10),
    'I': ('2,12 6,12|4,12 4,0|2,0 6,0', 8),
    'J': ('9,12 9,2 7,0 3,0 1,2 1,4', 10),
    'K': ('1,0 1,12|9,12 1,4|4,7 9,0', 10),
    'L': ('1,12 1,0 9,0', 10),
    'M': ('1,0 1,12 6,4 11,12 11,0', 12),
    'N': ('1,0 1,12 9,0 9,12', 10),
    'O': ('3,0 1,2 1,10 3,12 7,12 9,10 9,2 7,0 3,0', 10),
    'P': ('1,0 1,12 7,12 9,10 9,8 7,6 1,6', 10),
    'Q': ('3,0 1,2 1,10 3,12 7,12 9,10 9,2 7,0 3,0|6,3 10,-1', 10),
    'R': ('1,0 1,12 7,12 9,10 9,8 7,6 1,6|5,6 9,0', 10),
    'S': ('9,10 7,12 3,12 1,10 1,8 3,6 7,6 9,4 9,2 7,0 3,0 1,2', 10),
    'T': ('0,12 10,12|5,12 5,0', 10),
    'U': ('1,12 1,2 3,0 7,0 9,2 9,12', 10),
    'V': ('0,12 5,0 10,12', 10),
    'W': ('0,12 3,0 6,9 9,0 12,12', 12),
    'X': ('1,0 9,12|1,12 9,0', 10),
    'Y': ('0,12 5,6 10,12|5,6 5,0', 10),
    'Z': ('1,12 9,12 1,0 9,0', 10),
    '[': ('4,14 2,14 2,-2 4,-2', 6),
    '\\': ('0,13 8,-1', 8),
    ']': ('2,14 4,14 4,-2 2,-2', 6),
    '^': ('2,9 5,12 8,9', 10),
    '_': ('0,-2 10,-2', 10),
    '`': ('2,12 4,10', 6),
    'a': ('8,8 8,0|8,6 6,8 3,8 1,6 1,2 3,0 6,0 8,2', 10),
    'b': ('1,12 1,0|1,6 3,8 6,8 8,6 8,2 6,0 3,0 1,2', 10),
    'c': ('8,6 6,8 3,8 1,6 1,2 3,0 6,0 8,2', 9),
    'd': ('8,12 8,0|8,6 6,8 3,8 1,6 1,2 3,0 6,0 8,2', 10),
    'e': ('1,4 8,4 8,6 6,8 3,8 1,6 1,2 3,0 7,0', 9),
    'f': ('7,12 5,12 3,10 3,0|1,8 6,8', 7),
    'g': ('8,8 8,-2 6,-4 2,-4|8,6 6,8 3,8 1,6 1,2 3,0 6,0 8,2', 10),
    'h': ('1,12 1,0|1,6 3,8 6,8 8,6 8,0', 10),
    'i': ('2,8 2,0|2,11 2,10', 4),
    'j': ('2,8 2,-2 1,-4 0,-4|2,11 2,10', 4),
    'k': ('1,12 1,0|7,8 1,3|3,5 8,0', 9),
    'l': ('2,12 2,1 3,0', 5),
    'm': ('1,8 1,0|1,6 3,8 5,8 6,6 6,0|6,6 8,8 10,8 11,6 11,0', 13),
    'n': ('1,8 1,0|1,6 3,8 6,8 8,6 8,0', 10),
    'o': ('3,0 1,2 1,6 3,8 6,8 8,6 8,2 6,0 3,0', 10),
    'p': ('1,8 1,-4|1,6 3,8 6,8 8,6 8,2 6,0 3,0 1,2', 10),
    'q': ('8,8 8,-4|8,6 6,8 3,8 1,6 1,2 3,0 6,0 8,2', 10),
    'r': ('1,8 1,0|1,5 4,8 7,8', 8),
    's': ('8,7 6,8 3,8 1,7 1,5 8,3 8,1 6,0 3,0 1,1', 9),
    't': ('3,11 3,1 4,0 6,0|1,8 6,8', 7),
    'u': ('1,8 1,2 3,0 6,0 8,2|8,8 8,0', 10),
    'v': ('1,8 5,0 9,8', 10),
    'w': ('0,8 3,0 6,6 9,0 12,8', 13),
    'x': ('1,0 8,8|1,8 8,0', 9),
    'y': ('1,8 5,0|9,8 3,-4 1,-4', 10),
    'z': ('1,8 8,8 1,0 8,0', 9),
    '{': ('5,14 3,12 3,8 1,6 3,4 3,0 5,-2', 6),
    '|': ('2,14 2,-2', 4),
    '}': ('1,14 3,12 3,8 5,6 3,4 3,0 1,-2', 6),
    '~': ('1,6 3,8 7,6 9,8', 10),
}

# Accents drawn centred on 0 at height 0; placed over the letter.
ACCENT = {
    'acute': '-1,0 1,2',
    'caron': '-2,2 0,0 2,2',
    'ring': '0,0 -1,1 0,2 1,1 0,0',
    'diaeresis': '-2,0 -2,1|2,0 2,1',
    'circumflex': '-2,0 0,2 2,0',
}
# Letter: (base, accent, x of the accent centre or None for the middle,
#          whether the accent sits beside the letter (ď ť ľ Ľ)).
COMPOSED = {
    'Á': ('A', 'acute'), 'Ä': ('A', 'diaeresis'), 'Č': ('C', 'caron'), 'Ď': ('D', 'caron'),
    'É': ('E', 'acute'), 'Ě': ('E', 'caron'), 'Í': ('I', 'acute'), 'Ĺ': ('L', 'acute'),
    'Ľ': ('L', 'beside'), 'Ň': ('N', 'caron'), 'Ó': ('O', 'acute'), 'Ô': ('O', 'circumflex'),
    'Ö': ('O', 'diaeresis'), 'Ŕ': ('R', 'acute'), 'Ř': ('R', 'caron'), 'Š': ('S', 'caron'),
    'Ť': ('T', 'caron'), 'Ú': ('U', 'acute'), 'Ů': ('U', 'ring'), 'Ü': ('U', 'diaeresis'),
    'Ý': ('Y', 'acute'), 'Ž': ('Z', 'caron'),
    'á': ('a', 'acute'), 'ä': ('a', 'diaeresis'), 'č': ('c', 'caron'), 'ď': ('d', 'beside'),
    'é': ('e', 'acute'), 'ě': ('e', 'caron'), 'í': ('ı', 'acute'), 'ĺ': ('l', 'acute'),
    'ľ': ('l', 'beside'), 'ň': ('n', 'caron'), 'ó': ('o', 'acute'), 'ô': ('o', 'circumflex'),
    'ö': ('o', 'diaeresis'), 'ŕ': ('r', 'acute'), 'ř': ('r', 'caron'), 'š': ('s', 'caron'),
    'ť': ('t', 'beside'), 'ú': ('u', 'acute'), 'ů': ('u', 'ring'), 'ü': ('u', 'diaeresis'),
    'ý': ('y', 'acute'), 'ž': ('z', 'caron'),
}
BASE['ı'] = ('2,8 2,0', 4)  # dotless i, only as the base of í


def runs(text):
    out = []
    for run in text.split('|'):
        pts = [tuple(int(v) for v in p.split(',')) for p in run.split()]
        if pts:
            out.append(pts)
    return out


def glyph(ch, own=None):
    """The letter's pen runs and advance; own holds a style's own plain
    letters, which its accented letters are then made of too."""
    if own and ch in own:
        text, adv = own[ch]
        return runs(text), adv
    if ch in BASE:
        text, adv = BASE[ch]
        return runs(text), adv
    base, accent = COMPOSED[ch]
    strokes, adv = glyph(base, own)
    strokes = [list(r) for r in strokes]
    top = max((y for r in strokes for _, y in r), default=CAP)
    if accent == 'beside':
        # A small caron written as an apostrophe right of the letter's top.
        x = max(x for r in strokes for x, _ in r) + 1
        strokes.append([(x, top), (x, top - 3)])
        return strokes, adv + 2
    xs = [x for r in strokes for x, _ in r]
    cx = (min(xs) + max(xs)) // 2
    lift = top + 2 if base.isupper() else max(top, 8) + 2
    if base in ('ı',):
        lift = 10
    for r in runs(ACCENT[accent]):
        strokes.append([(cx + x, lift + y) for x, y in r])
    return strokes, adv


def bold(strokes, adv):
    """Every run again one unit to the right; the letter grows by one."""
    return [list(r) for r in strokes] + [[(x + 1, y) for x, y in r] for r in strokes], adv + 1


def triple(strokes, adv):
    """Every run three times: as it is, one unit to the right, and one unit
    to the right and up."""
    return ([list(r) for r in strokes] + [[(x + 1, y) for x, y in r] for r in strokes] +
            [[(x + 1, y + 1) for x, y in r] for r in strokes], adv + 1)


def width(factor):
    def scaled(strokes, adv):
        return [[(round(x * factor), y) for x, y in r] for r in strokes], max(1, round(adv * factor))
    return scaled


def slanted(strokes, adv):
    """Leaning right by a quarter of the height."""
    return [[(x + round(y / 4), y) for x, y in r] for r in strokes], adv + 1


SANS_BASE = {
    'I': ('3,12 3,0', 6),
    'J': ('8,12 8,2 6,0 3,0 1,2', 9),
    '1': ('2,9 5,12 5,0', 10),
}


def sans(ch, strokes, adv):
    """No serifs on I, J and 1 (nor on Í), letters 90 % as wide."""
    if ch in SANS_BASE or (ch in COMPOSED and COMPOSED[ch][0] in SANS_BASE):
        strokes, adv = glyph(ch, SANS_BASE)
    return width(0.9)(strokes, adv)


def style(*steps):
    def apply(ch, strokes, adv):
        for step in steps:
            strokes, adv = step(strokes, adv)
        return strokes, adv
    return apply


# The font files by base name, in the order of the font numbers 0 to 10
# (8 is Simp again): how each one's letters come from the plain ones.
STYLES = {
    'Simp': style(),
    'Bold': style(bold),
    'Euro': style(width(1.15)),
    'Goth': style(slanted, bold),
    'Lcom': style(width(0.8)),
    'Litt': style(width(0.7)),
    'Sans': sans,
    'Scri': style(slanted),
    'Trip': style(triple),
    'Tscr': style(slanted, triple),
}


def encode_char(strokes, adv):
    out = bytearray()

    def put(x, y, draw):
        assert -64 <= x <= 63 and -64 <= y <= 63, (x, y)
        b1 = x & 0x7F
        b2 = (y & 0x7F) | (0x80 if draw else 0)
        assert b1 or b2, 'a move to 0,0 would end the character'
        out.extend((b1, b2))

    for r in strokes:
        x, y = r[0]
        put(x, y, False)
        for x, y in r[1:]:
            put(x, y, True)
    put(adv, 0, False)
    out.extend((0, 0))
    return bytes(out)


def build(codepage, first, last, name='Simp'):
    codes = list(range(first, last + 1))
    chars = {}
    for code in codes:
        if code < 0x80:
            ch = chr(code)
        else:
            try:
                ch = bytes([code]).decode(codepage)
            except UnicodeDecodeError:
                ch = None
        if ch is not None and (ch in BASE or ch in COMPOSED) and ch != 'ı':
            chars[code] = STYLES[name](ch, *glyph(ch))
    n = len(codes)
    strokes = bytearray()
    offsets = []
    widths = []
    for code in codes:
        offsets.append(len(strokes))
        if code in chars:
            s, adv = chars[code]
            strokes.extend(encode_char(s, adv))
            widths.append(adv)
        else:
            strokes.extend((0, 0))
            widths.append(0)
    header = bytearray(16)
    header[0] = ord('+')
    header[1] = n & 0xFF
    header[4] = first
    stroke_off = 16 + 3 * n
    header[5] = stroke_off & 0xFF
    header[6] = stroke_off >> 8
    header[8] = CAP
    header[10] = 0xFC  # descender, for readers that want it
    data = bytes(header) + b''.join(o.to_bytes(2, 'little') for o in offsets) + bytes(widths) + bytes(strokes)
    prefix = bytearray(128)
    prefix[0:4] = b'PK\x08\x08'
    title = b'Sulka stroke font ' + name.encode('ascii') + b'\r\n\x1a'
    prefix[4:4 + len(title)] = title
    return bytes(prefix) + data


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    # Kamenický has no Python codec: its accented letters at their bytes.
    kam = {0x80: 'Č', 0x81: 'ü', 0x82: 'é', 0x83: 'ď', 0x84: 'ä', 0x85: 'Ď', 0x86: 'Ť', 0x87: 'č',
           0x88: 'ě', 0x89: 'Ě', 0x8A: 'Ĺ', 0x8B: 'Í', 0x8C: 'ľ', 0x8D: 'ĺ', 0x8E: 'Ä', 0x8F: 'Á',
           0x90: 'É', 0x91: 'ž', 0x92: 'Ž', 0x93: 'ô', 0x94: 'ö', 0x95: 'Ó', 0x96: 'ů', 0x97: 'Ú',
           0x98: 'ý', 0x99: 'Ö', 0x9A: 'Ü', 0x9B: 'Š', 0x9C: 'Ľ', 0x9D: 'Ý', 0x9E: 'Ř', 0x9F: 'ť',
           0xA0: 'á', 0xA1: 'í', 0xA2: 'ó', 0xA3: 'ú', 0xA4: 'ň', 0xA5: 'Ň', 0xA6: 'Ů', 0xA7: 'Ô',
           0xA8: 'š', 0xA9: 'ř', 0xAA: 'ŕ', 0xAB: 'Ŕ'}

    import codecs

    def kam_search(name):
        if name != 'kamenicky':
            return None
        dec = {i: chr(i) for i in range(128)}
        dec.update(kam)

        def decode(b, errors='strict'):
            s = []
            for v in b:
                if v not in dec:
                    raise UnicodeDecodeError('kamenicky', bytes(b), 0, 1, 'undefined')
                s.append(dec[v])
            return ''.join(s), len(b)
        return codecs.CodecInfo(name='kamenicky', encode=None, decode=decode)

    codecs.register(kam_search)
    for font in STYLES:
        for ext, cp, last in (('.KVF', 'kamenicky', 0xAB), ('.LVF', 'cp852', 0xFD), ('.CHR', 'ascii', 0x7E)):
            with open(os.path.join(folder, font + ext), 'wb') as f:
                f.write(build(cp, 32, last, font))


if __name__ == '__main__':
    main()
