#!/usr/bin/env python3
"""Draws the editors' cursors (data/cursors/<name>.xpm, 32 x 32, black with
a white rim on a transparent ground, the hot spot at the cross-hair).

Every cursor is the cross-hair with up to three marks: one at the hot spot
(what is under the mouse: a square for a vertex, a filled square for a node,
a circle for a snap), a picture at the bottom right (what the tool works on
or does: a line, an area, a text, arrows for moving ...) and a small sign at
the top right (a plus for adding, a minus for removing, a check for
selected, a number for the pick, a barred circle for refused ...).

The names are the ones the editing tools register; data/SysReg.Zof lists
each file under its name."""
import math
import pathlib

SIZE = 32
HOT = 11  # the hot spot, x and y
ARM = 11  # the cross-hair reaches this far from the hot spot

# name: (mark at the hot spot, picture, sign)
CURSORS = {
    "NOSELECT": (None, None, None),
    "SELECTLINE": (None, "line", "plus"),
    "MOVE_POINT": ("vertex", "move", None),
    "INSERT_POINT": (None, "line", "vertexplus"),
    "SNAP_POINT": ("snapvertex", None, None),
    "SNAP_LPOINT": ("snapvertex", None, None),
    "SNAP_LBODY": ("snapsegment", None, None),
    "LINESELECT": (None, "selectline", None),
    "LINESELECTED": (None, "line", "check"),
    "AREASELECT": (None, "selectarea", None),
    "SELECTAREA": (None, "selectarea", None),
    "SELECTAREANEW": (None, "area", "plus"),
    "POINTSELECT": (None, "selectpoint", None),
    "POINTNEW": (None, "point", "plus"),
    "POINTOLD": ("vertex", None, None),
    "POINTNEWMOVE": (None, "move", "plus"),
    "POINTOLDMOVE": ("vertex", "move", None),
    "POINTSELECTED": ("vertex", None, "check"),
    "POINTDELETE": ("vertex", None, "minus"),
    "POINTNOSELECT": ("vertex", None, "no"),
    "NODEOLD": ("node", None, None),
    "NODEOLDMOVE": ("node", "move", None),
    "NODESELECTED": ("node", None, "check"),
    "NODENOSELECT": ("node", None, "no"),
    "SELECTVAR": (None, "no", None),
    "OK": (None, "check", None),
    "EDITTEXT": (None, "text", None),
    "NEWTEXT": (None, "text", "plus"),
    "DET_SLU": (None, "loop", "plus"),
    "SLU_DET": (None, "loop", "minus"),
    "SLUMOVE": (None, "loop", "move"),
    "SLUANGLE": (None, "loop", "turn"),
    "SLUREPAIR": (None, "loop", "repair"),
    "SLUVAR": (None, "loop", "no"),
    "PULSLU1": (None, "halfloop", "1"),
    "PULSLU2": (None, "halfloop", "2"),
    "PULSLUNEW": ("snapsegment", "halfloop", "plus"),
    "PULSLUOLD": ("vertex", "halfloop", None),
    "RAS": (None, "raster", None),
    # The tablet manager's: the plain cross-hair.
    "XHAIR": (None, None, None),
}
for n in range(1, 5):
    CURSORS[f"POINTOLD{n}"] = ("vertex", None, str(n))
    CURSORS[f"NODEOLD{n}"] = ("node", None, str(n))


class Picture:
    def __init__(self):
        self.black = set()

    def dot(self, x, y):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.black.add((x, y))

    def line(self, x0, y0, x1, y1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0)
            if (x0, y0) == (x1, y1):
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def polyline(self, points, closed=False):
        for a, b in zip(points, points[1:] + (points[:1] if closed else [])):
            self.line(*a, *b)

    def box(self, x0, y0, x1, y1, filled=False, dotted=False):
        for x in range(x0, x1 + 1):
            for y in range(y0, y1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if (filled or edge) and (not dotted or (x + y) % 2 == 0):
                    self.dot(x, y)

    def circle(self, cx, cy, r, arc=None):
        """arc: (from, to) in eighths of the circle, counter-clockwise from +x."""
        steps = 16 * r
        for i in range(steps):
            a = 2 * math.pi * i / steps
            if arc and not (arc[0] <= 8 * i / steps < arc[1]):
                continue
            self.dot(round(cx + r * math.cos(a)), round(cy - r * math.sin(a)))

    def xpm(self, name):
        white = set()
        for x, y in self.black:
            for ddx in (-1, 0, 1):
                for ddy in (-1, 0, 1):
                    p = (x + ddx, y + ddy)
                    if p not in self.black and 0 <= p[0] < SIZE and 0 <= p[1] < SIZE:
                        white.add(p)
        rows = []
        for y in range(SIZE):
            rows.append("".join("." if (x, y) in self.black else "o" if (x, y) in white else " " for x in range(SIZE)))
        ident = name.lower()
        body = ",\n".join(f'"{r}"' for r in rows)
        return (f"/* XPM */\nstatic const char *{ident}[] = {{\n\"{SIZE} {SIZE} 3 1 {HOT} {HOT}\",\n"
                f'"  c None",\n". c #000000",\n"o c #FFFFFF",\n{body}\n}};\n')


def crosshair(p, gap):
    for d in range(gap, ARM + 1):
        for s in (-1, 1):
            p.dot(HOT + s * d, HOT)
            p.dot(HOT, HOT + s * d)


def mark(p, kind):
    """Drawn at the hot spot; answers the gap the cross-hair leaves."""
    h = HOT
    if kind is None:
        return 3
    if kind == "vertex":
        p.box(h - 3, h - 3, h + 3, h + 3)
        return 5
    if kind == "node":
        p.box(h - 3, h - 3, h + 3, h + 3, filled=True)
        p.black.discard((h, h))  # the exact point stays visible
        return 5
    if kind == "snapvertex":
        p.circle(h, h, 6)
        p.box(h - 2, h - 2, h + 2, h + 2)
        return 8
    if kind == "snapsegment":
        p.circle(h, h, 6)
        p.line(h - 4, h + 3, h + 4, h - 3)
        return 8
    raise ValueError(kind)


# The picture's square: x and y from 18 to 31.
X0, Y0, X1, Y1 = 18, 18, 31, 31


def picture(p, kind):
    if kind is None:
        return
    if kind == "line":
        p.polyline([(19, 30), (23, 21), (27, 26), (30, 19)])
    elif kind == "area":
        p.polyline([(19, 29), (21, 20), (29, 19), (30, 28)], closed=True)
    elif kind == "point":
        p.box(23, 23, 26, 26, filled=True)
    elif kind in ("selectline", "selectarea", "selectpoint"):
        p.box(X0, Y0, X1, Y1, dotted=True)
        if kind == "selectline":
            p.polyline([(21, 28), (24, 22), (26, 25), (29, 21)])
        elif kind == "selectarea":
            p.polyline([(21, 28), (22, 22), (28, 21), (28, 28)], closed=True)
        else:
            p.box(23, 23, 26, 26, filled=True)
    elif kind == "move":
        c = 25
        p.line(c, 19, c, 31)
        p.line(19, c, 31, c)
        p.polyline([(c - 2, 21), (c, 19), (c + 2, 21)])
        p.polyline([(c - 2, 29), (c, 31), (c + 2, 29)])
        p.polyline([(21, c - 2), (19, c), (21, c + 2)])
        p.polyline([(29, c - 2), (31, c), (29, c + 2)])
    elif kind == "no":
        p.circle(25, 25, 6)
        p.line(21, 21, 29, 29)
    elif kind == "check":
        p.polyline([(19, 25), (23, 29), (31, 19)])
        p.polyline([(19, 26), (23, 30), (31, 20)])
    elif kind == "text":
        p.box(19, 19, 30, 20, filled=True)
        p.box(24, 19, 25, 30, filled=True)
        p.line(22, 30, 27, 30)
    elif kind == "loop":
        p.line(18, 30, 31, 30)
        p.circle(24, 25, 4)
    elif kind == "halfloop":
        p.line(18, 30, 31, 30)
        p.circle(24, 29, 5, arc=(0, 4))
    elif kind == "raster":
        p.box(X0, Y0 + 1, X1, Y1)
        for i in range(3):
            for j in range(3):
                if (i + j) % 2 == 0:
                    p.box(X0 + 1 + 4 * i, Y0 + 2 + 4 * j, X0 + 4 + 4 * i, Y0 + 5 + 4 * j, filled=True)
    else:
        raise ValueError(kind)


DIGITS = {
    "1": ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    "2": [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    "3": [".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."],
    "4": ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    "R": ["####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"],
}


def sign(p, kind):
    """Drawn at the top right: x from 23 to 31, y from 0 to 8."""
    if kind is None:
        return
    if kind == "plus":
        p.line(27, 0, 27, 8)
        p.line(23, 4, 31, 4)
        p.line(28, 0, 28, 8)
        p.line(23, 5, 31, 5)
    elif kind == "vertexplus":
        p.line(27, 0, 27, 8)
        p.line(23, 4, 31, 4)
    elif kind == "minus":
        p.box(23, 4, 31, 5, filled=True)
    elif kind == "check":
        p.polyline([(23, 4), (26, 7), (31, 1)])
        p.polyline([(23, 5), (26, 8), (31, 2)])
    elif kind == "no":
        p.circle(27, 4, 4)
        p.line(24, 1, 30, 7)
    elif kind == "move":
        p.line(27, 0, 27, 8)
        p.line(23, 4, 31, 4)
        p.polyline([(26, 1), (27, 0), (28, 1)])
        p.polyline([(26, 7), (27, 8), (28, 7)])
        p.polyline([(24, 3), (23, 4), (24, 5)])
        p.polyline([(30, 3), (31, 4), (30, 5)])
    elif kind == "turn":
        p.circle(27, 4, 4, arc=(0, 6))
        p.polyline([(25, 6), (27, 8), (25, 9)])
    elif kind == "repair" or kind in DIGITS:
        glyph = DIGITS["R" if kind == "repair" else kind]
        for y, row in enumerate(glyph):
            for x, c in enumerate(row):
                if c == "#":
                    p.dot(25 + x, 1 + y)
    else:
        raise ValueError(kind)


def main():
    folder = pathlib.Path(__file__).resolve().parent.parent / "data" / "cursors"
    folder.mkdir(parents=True, exist_ok=True)
    for name, (at, pic, sg) in CURSORS.items():
        p = Picture()
        crosshair(p, mark(p, at))
        picture(p, pic)
        sign(p, sg)
        (folder / f"{name.lower()}.xpm").write_text(p.xpm(name))
    # The lines that register them (data/SysReg.Zof).
    for name in CURSORS:
        print(f"WORLD.SystemRegister.Cursors.NextNameIsValue = '{name}=cursors\\{name.lower()}.xpm'")


if __name__ == "__main__":
    main()
