#!/usr/bin/env python3
"""Builds the program's symbol font "Lesni.sym": the point symbols of a
forest map and the characters the line symbols lay along their lines.

The layout is that of the stroke fonts: the mark 50 4B 08 08, a prefix of
128 bytes, then the header (count, first code, offset of the strokes,
capital height), the stroke offsets, the advance widths and the strokes
(two bytes each, 7-bit x and y, bit 7 of the second byte = draw, 0 0 ends
a character).

Point symbols are drawn around the origin (the point they mark), 12 units
high. Line characters run along the x axis from 0 and end with a move to
their advance width, where the next piece of the line starts.

Run: python3 make_symbols.py [output file]
"""
import math
import os
import struct
import sys

CAP = 12


def circle(cx, cy, r, n=12):
    pts = [(round(cx + r * math.cos(2 * math.pi * k / n)), round(cy + r * math.sin(2 * math.pi * k / n)))
           for k in range(n + 1)]
    return ' '.join('%d,%d' % p for p in pts)


def ellipse(rx, ry, start=0.0, stop=2 * math.pi, n=16):
    pts = [(round(rx * math.cos(start + (stop - start) * k / n)), round(ry * math.sin(start + (stop - start) * k / n)))
           for k in range(n + 1)]
    return ' '.join('%d,%d' % p for p in pts)


# code: (pen runs "x,y x,y|...", advance width, name)
SYMBOLS = {
    65: ('0,6 -6,-4 6,-4 0,6', 0, 'trigonometric point'),
    66: ('0,8 -5,-2 5,-2 0,8|0,-2 0,-6|-3,3 3,3', 0, 'conifer'),
    67: (circle(0, 2, 5) + '|0,-3 0,-7', 0, 'broadleaf tree'),
    68: ('-3,-3 3,-3 3,3 -3,3 -3,-3|-3,-3 3,3|-3,3 3,-3', 0, 'boundary stone'),
    69: (circle(0, 0, 4) + '|0,-4 0,-8', 0, 'spring'),
    70: ('-4,-6 -4,2 0,6 4,2 4,-6|-4,2 4,2|-2,-6 -2,-2 2,-2 2,-6', 0, 'hunting stand'),
    71: ('-5,0 5,0|0,-5 0,5', 0, 'cross'),
    72: (circle(0, 0, 3, 8), 0, 'small circle'),
    # A merge mark is drawn turned so that its x axis runs along the
    # boundary line: the loop crosses the line. A half mark's partner lies
    # towards its negative y: the half loop opens from the line towards it.
    73: (ellipse(3, 7), 0, 'merge mark'),
    74: (ellipse(3, 7, math.pi, 2 * math.pi, 8), 0, 'half merge mark'),
    # line characters
    97: ('0,6 0,0 8,0', 8, 'tick to the left'),
    98: ('0,0 4,0 4,3 4,-3 4,0 8,0', 8, 'fence post across'),
    99: ('0,0 2,0|' + circle(5, 0, 3, 8) + '|8,0 10,0', 10, 'circle on the line'),
    100: ('0,0 3,4 6,0 9,-4 12,0', 12, 'wave'),
    101: ('0,0 6,0|6,0 3,3|6,0 3,-3', 6, 'arrow along the line'),
}

# The point symbols again under the small numbers that points of the block
# format carry as their symbol code (1001 is font 1, character 1); the merge
# mark is 1009 and the half mark 1010.
NUMBERED = {1: 68, 2: 65, 3: 66, 4: 67, 5: 70, 6: 69, 7: 71, 8: 72, 9: 73, 10: 74}
for number, letter in NUMBERED.items():
    SYMBOLS[number] = SYMBOLS[letter]


def strokes(runs, advance):
    out = []
    for run in filter(None, runs.split('|')):
        pts = [tuple(int(v) for v in p.split(',')) for p in run.split()]
        out.append((pts[0][0], pts[0][1], False))
        out.extend((x, y, True) for x, y in pts[1:])
    if advance:
        out.append((advance, 0, False))  # where the next character starts
    return out


def build():
    first = min(SYMBOLS)
    last = max(SYMBOLS)
    count = last - first + 1
    chars = [SYMBOLS.get(c, ('', 0, '')) for c in range(first, last + 1)]
    data = bytearray()
    offsets = []
    widths = []
    for runs, adv, _ in chars:
        offsets.append(len(data))
        widths.append(adv)
        st = strokes(runs, adv) if runs else []
        if st and st[0] == (0, 0, False):
            st = st[1:]  # the pen starts there anyway
        for x, y, draw in st:
            assert -64 <= x < 64 and -64 <= y < 64
            # A move to the origin would read as the end of the character.
            assert draw or (x, y) != (0, 0)
            data += bytes([x & 0x7F, (y & 0x7F) | (0x80 if draw else 0)])
        data += b'\0\0'
    header = bytearray(16)
    header[1] = count
    header[4] = first
    base = 16 + 3 * count
    header[5:7] = struct.pack('<H', base)
    header[8] = CAP
    body = header + b''.join(struct.pack('<H', o) for o in offsets) + bytes(widths) + data
    prefix = bytearray(128)
    prefix[0:4] = b'PK\x08\x08'
    text = b'Sulka symbols'
    prefix[8:8 + len(text)] = text
    return bytes(prefix) + bytes(body)


if __name__ == '__main__':
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'Lesni.sym')
    with open(target, 'wb') as f:
        f.write(build())
