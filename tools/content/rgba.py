"""The RGBA pictures: the engine banner and the keyboard's key face, from
content/gfx/rgba.txt (its header says how)."""
import os
import re

from fonts import around, load_shapes, menu_mask, ramp
from sprites import SourceError, read_lines
from vimage import CanvasRGBA


def banner(shapes, w, h, inks, outline, words):
    pic = CanvasRGBA(w, h)
    glyphs = []
    for ch in words:
        if ord(ch) not in shapes:
            raise SourceError("banner: no glyph for %r" % ch)
        glyphs.append(menu_mask(shapes[ord(ch)]))
    size = 2
    advance = [(max([p[0] for p in m] + [1]) + 3) * size if m else 4 * size for m, _ in glyphs]
    x = (w - sum(advance) + size) // 2
    y = (h - 12 * size) // 2 - 1
    masks = []
    for (mask, gh), adv in zip(glyphs, advance):
        big = {(px * size + i, py * size + j) for px, py in mask for i in range(size) for j in range(size)}
        masks.append((x, big, gh))
        x += adv
    # a soft shadow: two rings of falling alpha, then the outline and the ink
    for x0, big, _ in masks:
        ring1 = around(big)
        ring2 = around(big | ring1)
        for px, py in ring2:
            pic.over(x0 + px + 2, y + py + 2, (0, 0, 0, 40))
        for px, py in big | ring1:
            pic.over(x0 + px + 2, y + py + 2, (0, 0, 0, 90))
    for x0, big, gh in masks:
        for px, py in around(big):
            pic.put(x0 + px, y + py, outline + (255,))
    for x0, big, gh in masks:
        for px, py in big:
            pic.put(x0 + px, y + py, ramp(inks, py // size, gh) + (255,))
    return pic


def key_face(margin, extra, top, bottom, edge):
    w, h = 24 + 2 * margin, 24 + extra
    pic = CanvasRGBA(w, h)
    x0, x1, y0, y1 = margin, margin + 24, 0, 24
    for y in range(h):  # the shadow below and beside the key
        for x in range(w):
            if x0 - margin <= x < x1 + margin and y0 + extra <= y < y1 + extra:
                inner = x0 <= x < x1 and y < y1
                if not inner:
                    pic.put(x, y, (0, 0, 0, 70 if y >= y1 else 45))
    for y in range(y0, y1):
        for x in range(x0, x1):
            corner = (x in (x0, x1 - 1)) and (y in (y0, y1 - 1))
            if corner:
                continue
            border = x in (x0, x1 - 1) or y in (y0, y1 - 1)
            if border:
                pic.put(x, y, edge + (255,))
            else:
                c = ramp([top, bottom], y - y0, 24)
                if y == y0 + 1 or x == x0 + 1:
                    c = tuple(min(255, v + 24) for v in c)
                pic.put(x, y, c + (255,))
    return pic


def build(gfx_dir, palette):
    shapes = load_shapes(os.path.join(gfx_dir, "fonts", "glyphs.txt"))
    col = lambda word: palette[word]
    out = {}
    for n, line in read_lines(os.path.join(gfx_dir, "rgba.txt")):
        m = re.search(r'"([^"]*)"', line)
        w = re.sub(r'"[^"]*"', "", line).split()
        if not w:
            continue
        where = "rgba.txt:%d" % n
        try:
            if w[0] == "banner":
                width, height = (int(v) for v in w[2].split("x"))
                if width > 320 or height > 40:
                    raise SourceError(where + ": the banner is at most 320x40")
                out[w[1]] = banner(shapes, width, height, [col(v) for v in w[3:-1]], col(w[-1]), m.group(1))
            elif w[0] == "key":
                out[w[1]] = key_face(int(w[2]), int(w[3]), col(w[4]), col(w[5]), col(w[6]))
            else:
                raise SourceError(where + ": unknown kind " + w[0])
        except (KeyError, ValueError, IndexError, AttributeError) as e:
            raise SourceError("%s: bad line (%s)" % (where, e)) from None
    return out
