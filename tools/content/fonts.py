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


def menu_mask(rows):
    """Bold (one column wider) and one and a half times as tall in the
    capitals: rows 1, 3 and 5 are doubled, and the descenders kept."""
    stretch = [0, 1, 1, 2, 3, 3, 4, 5, 5, 6] + list(range(7, len(rows)))
    out = set()
    for ny, oy in enumerate(stretch):
        for x, ch in enumerate(rows[oy]):
            if ch == "#":
                out.add((x, ny))
                out.add((x + 1, ny))
    return out, len(stretch)


def menu_picture(shapes, labels, width, row_h, inks, outline, shadow, grey):
    c = Canvas(width, row_h * len(labels), KEY)
    for i, label in enumerate(labels):
        greyed = label.startswith("~")
        text = label[1:] if greyed else label
        glyphs = []
        for ch in text:
            if ord(ch) not in shapes:
                raise SourceError("option word %r: no glyph for %r" % (text, ch))
            glyphs.append(menu_mask(shapes[ord(ch)]))
        advance = [max([x for x, _ in m] + [1]) + 3 if m else 5 for m, _ in glyphs]
        total = sum(advance) - 1
        if total + 2 > width:
            raise SourceError("option word %r is %d pixels wide, more than %d" % (text, total + 2, width))
        x = (width - total) // 2
        for (mask, h), adv in zip(glyphs, advance):
            draw_glyph(c, mask, x, i * row_h + 1, grey if greyed else inks, h, outline, shadow)
            x += adv
    return c


def build(font_dir, palette):
    """({file name: canvas} of every text picture, {font name: {code: box}}:
    the box of the pixels each glyph of a font meant to draw, for the
    linter to hold against the cell the game measures)."""
    out, boxes = {}, {}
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
                out[name] = menu_picture(shapes, labels, int(opts["width"][0]), int(opts["row"][0]),
                                         [colour(v, palette) for v in opts["ink"]],
                                         colour(opts["outline"][0], palette), colour(opts["shadow"][0], palette),
                                         [colour(v, palette) for v in opts["grey"]])
            else:
                raise SourceError(where + ": unknown kind " + kind)
        except (KeyError, ValueError, IndexError) as e:
            raise SourceError("%s: bad line (%s)" % (where, e)) from None
    return out, boxes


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
