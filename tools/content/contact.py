"""A contact sheet of every picture and sprite sheet for review: one PNG,
each picture with its name above it (in the game's own font), keyed
pixels shown as a dark checker, RGBA pictures over a light checker; then
the first screen of every level made from a source of its own."""
from vimage import Canvas, CanvasRGBA, png_rgba

WIDTH = 1600
GAP = 8


def checker(c, x0, y0, w, h, a, b):
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w, 4):
            c.span(x, min(x + 4, x0 + w), y, a if ((x - x0) // 4 + (y - y0) // 4) % 2 else b)


def label(c, font, x, y, text):
    """Text in the fixed font (cells of font.width / 128)."""
    cw = font.width // 128
    for i, ch in enumerate(text):
        code = ord(ch) if ord(ch) < 128 else 63
        c.blit(font, x + i * cw, y, sx=code * cw, sy=0, w=cw, h=font.height)


def flatten(pic):
    """An RGB canvas of an RGBA picture over a light checker."""
    out = Canvas(pic.width, pic.height)
    checker(out, 0, 0, pic.width, pic.height, (200, 200, 200), (235, 235, 235))
    for y in range(pic.height):
        for x in range(pic.width):
            r, g, b, a = pic.get(x, y)
            if a:
                d = out.get(x, y)
                out.put(x, y, tuple((s * a + t * (255 - a)) // 255 for s, t in zip((r, g, b), d)))
    return out


LAYERS = (0x20, 0, 0x40, 0x80)


def level_view(b, lv):
    """The first screen of a level roughly as the game draws it: the
    background window, then the entities in their four layers (frame 0,
    the hero standing, hidden ones left out)."""
    import levels
    import lint
    T = b.types
    W, H = lv.width * 16, lv.height * 16
    hero = [e for e in lv.entities if e["type"] == 100]
    hx, hy = levels.place(hero[-1], T) if hero else (W // 2, H // 2)
    vx = (W - 320) // 2 if W < 320 else max(0, min(hx - 160, W - 320))
    vy = max(0, min(hy - 120, H - 240))
    view = Canvas(320, 240)
    bg = b.pictures.get("bg%d.bmp" % lv.background)
    if bg is not None:
        bx = 0 if W == 320 else max(0, min(vx * 160 // (W - 320), vx, 160))
        by = lv.parallax * vy // 100 + lint.background_rows(lv.parallax, lv.height)[0]
        view.blit(bg, 0, 0, keyed=False, sx=bx, sy=max(by, 0), w=320, h=240)
    for layer in LAYERS:
        for e in lv.entities:
            t = T[e["type"]]
            if t.flags & 0xE0 != layer and not (layer == 0 and t.flags & 0xE0 == 0) or not t.sprite:
                continue
            if t.flags & 0x10 or (t.script == 23 and e["param"] == 0):
                continue
            pos = t.sheet_x + (t.width * (t.values[1] + 30) if t.number == 100 else 0)
            sx, sy = pos % b.sheet.width, t.sheet_y + pos // b.sheet.width * t.height
            x, y = levels.place(e, T)
            x, y = x - t.width // 2 - vx, y - t.height // 2 - vy
            for j in range(e["ty"]):
                for i in range(e["tx"]):
                    view.blit(b.sheet, x + i * t.width, y + j * t.height, sx=sx, sy=sy, w=t.width, h=t.height)
    return view


def write(built, path):
    font = built.pictures["font.bmp"]
    items = []
    for name in sorted(built.pictures):
        pic = built.pictures[name]
        items.append((name, flatten(pic) if isinstance(pic, CanvasRGBA) else pic))
    for lv in built.levels + built.instant:
        if lv.where.endswith("placeholder.txt"):
            continue
        items.append(("%s %d" % ("level" if lv in built.levels else "stage", lv.number), level_view(built, lv)))
    # shelf layout
    x = y = GAP
    row_h = 0
    spots = []
    for name, pic in items:
        w, h = max(pic.width, 8 * len(name)), pic.height + font.height + 2
        if x + w > WIDTH - GAP:
            x, y, row_h = GAP, y + row_h + GAP, 0
        spots.append((name, pic, x, y))
        x += w + GAP
        row_h = max(row_h, h)
    sheet = Canvas(WIDTH, y + row_h + GAP, (48, 52, 64))
    for name, pic, x, y in spots:
        label(sheet, font, x, y, name)
        top = y + font.height + 2
        checker(sheet, x, top, pic.width, pic.height, (24, 24, 32), (36, 36, 44))
        sheet.blit(pic, x, top, keyed=True)
    out = CanvasRGBA(sheet.width, sheet.height)
    out.data[0::4], out.data[1::4], out.data[2::4] = sheet.data[0::3], sheet.data[1::3], sheet.data[2::3]
    out.data[3::4] = b"\xff" * (sheet.width * sheet.height)
    with open(path, "wb") as f:
        f.write(png_rgba(out))
