"""Text pictures from glyph shapes: the fixed-grid font, the proportional
fonts with their marker line, and the option words (optionstxt.bmp), as
content/gfx/fonts/fonts.txt says."""
import os

from sprites import SourceError, read_lines
from vimage import KEY, Canvas, mix, rgb

MARK = (255, 255, 255)


def load_shapes(path):
    """{code: rows} of a "== code name" glyph file; '#' ink."""
    glyphs, cur = {}, None
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith(";") or not line.strip():
                continue
            if line.startswith("=="):
                cur = int(line.split()[1])
                glyphs[cur] = []
            elif cur is None:
                raise SourceError("%s:%d: rows before the first glyph" % (path, n))
            else:
                glyphs[cur].append(line.strip())
    for code, rows in glyphs.items():
        if not rows or any(len(r) != len(rows[0]) for r in rows):
            raise SourceError("%s: glyph %d has rows of different widths" % (path, code))
    return glyphs


def colour(word, palette):
    return palette[word] if len(word) == 1 else rgb(int(word, 16))


def ink_mask(rows):
    return {(x, y) for y, r in enumerate(rows) for x, ch in enumerate(r) if ch == "#"}


def around(mask):
    """The eight neighbours of a mask that are not in it (an outline)."""
    out = set()
    for x, y in mask:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if (x + dx, y + dy) not in mask:
                    out.add((x + dx, y + dy))
    return out


def ramp(inks, y, height):
    """The ink of row y of height rows: one colour, or a top-to-bottom ramp."""
    if len(inks) == 1:
        return inks[0]
    seg = len(inks) - 1
    pos = y * seg * 256 // max(height - 1, 1)
    i = min(pos // 256, seg - 1)
    return mix(inks[i], inks[i + 1], pos - i * 256, 256)


def draw_glyph(canvas, mask, x, y, inks, height, outline=None, shadow=None):
    """Draws the glyph; answers the box (left, top, right, bottom; right and
    bottom exclusive) of every pixel it meant to draw, inside the canvas or
    not."""
    drawn = set(mask)
    if shadow:
        for px, py in mask | around(mask):
            canvas.put(x + px + 1, y + py + 1, shadow)
            drawn.add((px + 1, py + 1))
    if outline:
        for px, py in around(mask):
            canvas.put(x + px, y + py, outline)
            drawn.add((px, py))
    for px, py in mask:
        canvas.put(x + px, y + py, ramp(inks, py, height))
    if not drawn:
        return None
    xs, ys = [px for px, _ in drawn], [py for _, py in drawn]
    return x + min(xs), y + min(ys), x + max(xs) + 1, y + max(ys) + 1


def fixed_font(shapes, cell_w, cell_h, inks, outline, codes=range(128)):
    """(picture, {code: box drawn}) of the fixed grid: the glyphs of codes,
    each centred in its cell."""
    c = Canvas(cell_w * 128, cell_h, KEY)
    boxes = {}
    for code in codes:
        rows = shapes.get(code)
        if not rows:
            continue
        w = len(rows[0])
        x = code * cell_w + (cell_w - w) // 2
        boxes[code] = draw_glyph(c, ink_mask(rows), x, 1, inks, len(rows), outline)
    return c, boxes


def proportional_font(shapes, height, top, inks, outline):
    """(picture, {code: box drawn}) of a proportional font: a marker run
    the glyph's width, its outline and a column of space for every code."""
    pad = 1 if outline else 0
    cells = []
    for code in range(128):
        rows = shapes.get(code)
        w = len(rows[0]) + 2 * pad + 1 if rows else 1
        cells.append((code, rows, w))
    width = sum(w + 1 for _, _, w in cells)
    c = Canvas(width, height, KEY)
    boxes = {}
    x = 0
    for code, rows, w in cells:
        c.span(x, x + w, 0, MARK)
        if rows:
            boxes[code] = draw_glyph(c, ink_mask(rows), x + pad, 2 + top + pad, inks, len(rows), outline)
        x += w + 1
    return c, boxes


MENU_STRETCH = [0, 1, 1, 2, 3, 3, 4, 5, 5, 6]  # rows 1, 3 and 5 doubled


def menu_rows(rows):
    """The shape one and a half times as tall in the capitals (MENU_STRETCH),
    the descenders kept: for each row drawn, the row of the shape it shows."""
    return MENU_STRETCH + list(range(7, len(rows)))


def row_runs(mask, y):
    """The number of separate ink runs in row y of a mask."""
    return sum(1 for x, yy in mask if yy == y and (x - 1, y) not in mask)


def shape_counts(mask):
    """(ink parts, holes) of a mask: its 8-connected groups of ink, and the
    4-connected groups of background that the ink closes in."""
    def groups(cells, steps):
        cells, n = set(cells), 0
        while cells:
            todo, n = [cells.pop()], n + 1
            while todo:
                x, y = todo.pop()
                for dx, dy in steps:
                    if (x + dx, y + dy) in cells:
                        cells.remove((x + dx, y + dy))
                        todo.append((x + dx, y + dy))
        return n
    if not mask:
        return 0, 0
    xs, ys = [x for x, _ in mask], [y for _, y in mask]
    around_box = {(x, y) for x in range(min(xs) - 1, max(xs) + 2) for y in range(min(ys) - 1, max(ys) + 2)}
    eight = [(dx, dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1) if dx or dy]
    four = [(1, 0), (-1, 0), (0, 1), (0, -1)]
    return groups(mask, eight), groups(around_box - mask, four) - 1


def bold(rows):
    """The shape one column bolder where that keeps it: every stem and gap
    of each row stays (a gap one pixel wide, as in the middle of "m", is
    never filled), and no part or hole comes or goes. A column grows to the
    right; a stem that cannot (a one-pixel gap at its right) grows to the
    left, all down its length, so that it stays straight; what can do
    neither stays thin. The mask starts at column 0."""
    plain = ink_mask(rows)
    counts = shape_counts(plain)
    out = set(plain)

    def keeps(add):
        new = out | add
        return all(row_runs(new, y) == row_runs(plain, y) for y in {y for _, y in add}) \
            and shape_counts(new) == counts

    columns = {}
    for x, y in sorted(plain):
        columns.setdefault(x, []).append(y)
    left = []
    for x, ys in sorted(columns.items()):
        add = {(x + 1, y) for y in ys} - out
        if keeps(add):
            out |= add
        else:
            left.append(x)
    thin = []
    for x in left:
        ys = columns[x]
        # a stem: ink above or below each of its pixels that has no ink at its right
        stem = all((x, y - 1) in plain or (x, y + 1) in plain for y in ys if (x + 1, y) not in out)
        add = {(x - 1, y) for y in ys} - out
        if stem and keeps(add):
            out |= add
        else:
            thin.append(x)
    for x in thin:
        for y in columns[x]:
            if (x + 1, y) not in out and keeps({(x + 1, y)}):
                out.add((x + 1, y))
    shift = min([x for x, _ in out] + [0])
    return {(x - shift, y) for x, y in out}


def menu_mask(rows):
    """The menu style of a shape: (mask, height) of the glyph made bold
    (bold), then one and a half times as tall (menu_rows)."""
    wide, tall = bold(rows), menu_rows(rows)
    return {(x, ny) for ny, oy in enumerate(tall) for x, y in wide if y == oy}, len(tall)


def menu_picture(shapes, labels, width, row_h, inks, outline, shadow, grey):
    """(picture, {code: (rows, mask)}): the words, and for each glyph they
    use the rows of its shape that the menu style shows (menu_rows) and the
    mask drawn, for the linter to hold the one against the other."""
    c = Canvas(width, row_h * len(labels), KEY)
    drawn = {}
    for i, label in enumerate(labels):
        greyed = label.startswith("~")
        text = label[1:] if greyed else label
        glyphs = []
        for ch in text:
            rows = shapes.get(ord(ch))
            if rows is None:
                raise SourceError("option word %r: no glyph for %r" % (text, ch))
            glyphs.append(menu_mask(rows))
            drawn[ord(ch)] = ([rows[y] for y in menu_rows(rows)], glyphs[-1][0])
        advance = [max([x for x, _ in m] + [1]) + 3 if m else 5 for m, _ in glyphs]
        total = sum(advance) - 1
        if total + 2 > width:
            raise SourceError("option word %r is %d pixels wide, more than %d" % (text, total + 2, width))
        x = (width - total) // 2
        for (mask, h), adv in zip(glyphs, advance):
            draw_glyph(c, mask, x, i * row_h + 1, grey if greyed else inks, h, outline, shadow)
            x += adv
    return c, drawn


def build(font_dir, palette):
    """({file name: canvas} of every text picture, {font name: {code: box}}:
    the box of the pixels each glyph of a font meant to draw, for the
    linter to hold against the cell the game measures, {picture name:
    {code: (rows, mask)}}: the glyphs of the menu words, as menu_picture
    answers them)."""
    out, boxes, menus = {}, {}, {}
    for n, line in read_lines(os.path.join(font_dir, "fonts.txt")):
        w = line.split()
        if not w:
            continue
        where = "fonts.txt:%d" % n
        try:
            kind, name, shapes = w[0], w[1], load_shapes(os.path.join(font_dir, w[2]))
            opts = parse_options(w[3:])
            if kind == "fixed":
                cw, ch = (int(v) for v in opts["cell"][0].split("x"))
                codes = [c for r in opts["codes"] for c in code_range(r)] if "codes" in opts else range(128)
                out[name], boxes[name] = fixed_font(shapes, cw, ch, [colour(v, palette) for v in opts["ink"]],
                                                    colour(opts["outline"][0], palette), codes)
            elif kind == "proportional":
                out[name], boxes[name] = proportional_font(
                    shapes, int(opts["height"][0]), int(opts["top"][0]), [colour(v, palette) for v in opts["ink"]],
                    colour(opts["outline"][0], palette) if "outline" in opts else None)
            elif kind == "menu":
                labels = [l.strip() for _, l in read_lines(os.path.join(font_dir, w[3])) if l.strip()]
                opts = parse_options(w[4:])
                out[name], menus[name] = menu_picture(shapes, labels, int(opts["width"][0]), int(opts["row"][0]),
                                         [colour(v, palette) for v in opts["ink"]],
                                         colour(opts["outline"][0], palette), colour(opts["shadow"][0], palette),
                                         [colour(v, palette) for v in opts["grey"]])
            else:
                raise SourceError(where + ": unknown kind " + kind)
        except (KeyError, ValueError, IndexError) as e:
            raise SourceError("%s: bad line (%s)" % (where, e)) from None
    return out, boxes, menus


def code_range(text):
    """The codes of "A-B" or "A"."""
    a, _, b = text.partition("-")
    return range(int(a), int(b or a) + 1)


def parse_options(words):
    """{key: [values]} of "key v v key v" word lists (keys are lower-case words)."""
    opts, key = {}, None
    for w in words:
        if w.isalpha() and w.islower() and len(w) > 1:
            key = w
            opts[key] = []
        elif key:
            opts[key].append(w)
    return opts
