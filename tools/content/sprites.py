"""Pixel grids, the sprite manifest and the sprite sheet.

A sprite file (content/gfx/sprites/*.txt) holds grids and sprites:

    grid NAME                 rows of palette characters follow, one a line;
    ....kk....                a blank line or the next keyword ends the grid
    sprite NAME WxH [at X,Y] [bands N base K]
    recolour 1=r 2=R          fills the grids' digit slots for this sprite
    frame PART PART ...       PART is GRID[~][@X,Y] (~ mirrors it) or
                              "TEXT"@X,Y (outlined glyph grids named
                              glyph_C, each sharing its outline column
                              with the next)
    frame mirror N            the mirror image of this sprite's frame N
    frame blank

The sheet is a keyed picture of fixed width. A sprite's frames lie left to
right; a strip wider than the sheet wraps into bands of the sprite's height
below each other, so that frame f always sits at linear position x + w * f
(the entity table's addressing). "bands N base K" stacks N rows of frames,
listed band after band, and points the entity at band K (types that step to
the rows above or below their own).
"""
import re

from vimage import KEY, Canvas, rgb

SHEET_WIDTH = 512


class SourceError(Exception):
    pass


def read_lines(path):
    """(number, text) of the lines of a source file without ';' comments."""
    out = []
    with open(path, encoding="utf-8") as f:
        for n, line in enumerate(f, 1):
            out.append((n, line.split(";", 1)[0].rstrip()))
    return out


def load_palette(path):
    pal = {}
    for n, line in read_lines(path):
        if not line.strip():
            continue
        parts = line.split()
        if len(parts) < 2 or len(parts[0]) != 1 or not re.fullmatch(r"[0-9a-fA-F]{6}", parts[1]):
            raise SourceError("%s:%d: a palette line is: character RRGGBB name" % (path, n))
        if parts[0] in pal or parts[0].isdigit():
            raise SourceError("%s:%d: character %r twice or a slot digit" % (path, n, parts[0]))
        pal[parts[0]] = rgb(int(parts[1], 16))
    if pal.get(".") != KEY:
        raise SourceError("%s: '.' must be the key ff00ff" % path)
    return pal


class Grid:
    def __init__(self, name, rows, where):
        self.name, self.rows, self.where = name, rows, where
        self.width, self.height = len(rows[0]), len(rows)


class Sprite:
    def __init__(self, name, w, h, where):
        self.name, self.w, self.h, self.where = name, w, h, where
        self.at = None
        self.bands, self.base = 1, 0
        self.recolour = {}
        self.frames = []  # list of ("parts", [(grid, x, y, mirror)]) / ("mirror", n) / ("blank",)


class SpriteSet:
    def __init__(self):
        self.grids = {}
        self.sprites = []
        self.by_name = {}

    def load(self, path):
        lines = read_lines(path)
        i = 0
        sprite = None
        while i < len(lines):
            n, line = lines[i]
            words = line.split()
            where = "%s:%d" % (path, n)
            i += 1
            if not words:
                continue
            if words[0] == "grid":
                rows = []
                while i < len(lines) and lines[i][1].strip() and lines[i][1].split()[0] not in (
                        "grid", "sprite", "frame", "recolour"):
                    rows.append(lines[i][1].strip())
                    i += 1
                if len(words) != 2 or not rows or any(len(r) != len(rows[0]) for r in rows):
                    raise SourceError(where + ": grid needs a name and rows of one width")
                if words[1] in self.grids:
                    raise SourceError(where + ": grid %s twice" % words[1])
                self.grids[words[1]] = Grid(words[1], rows, where)
            elif words[0] == "sprite":
                m = re.fullmatch(r"(\d+)x(\d+)", words[2]) if len(words) > 2 else None
                if not m:
                    raise SourceError(where + ": sprite NAME WxH ...")
                sprite = Sprite(words[1], int(m.group(1)), int(m.group(2)), where)
                rest = words[3:]
                while rest:
                    if rest[0] == "at" and len(rest) > 1:
                        x, y = rest[1].split(",")
                        sprite.at = (int(x), int(y))
                        rest = rest[2:]
                    elif rest[0] == "bands" and len(rest) > 3 and rest[2] == "base":
                        sprite.bands, sprite.base = int(rest[1]), int(rest[3])
                        rest = rest[4:]
                    else:
                        raise SourceError(where + ": unknown sprite option " + rest[0])
                if sprite.name in self.by_name:
                    raise SourceError(where + ": sprite %s twice" % sprite.name)
                self.sprites.append(sprite)
                self.by_name[sprite.name] = sprite
            elif words[0] == "recolour" and sprite:
                for w in words[1:]:
                    slot, _, ch = w.partition("=")
                    if len(slot) != 1 or not slot.isdigit() or len(ch) != 1:
                        raise SourceError(where + ": recolour takes DIGIT=CHAR")
                    sprite.recolour[slot] = ch
            elif words[0] == "frame" and sprite:
                if words[1:2] == ["mirror"]:
                    sprite.frames.append(("mirror", int(words[2]), where))
                elif words[1:] == ["blank"]:
                    sprite.frames.append(("blank", where))
                else:
                    sprite.frames.append(("parts", [parse_part(p, where) for p in split_parts(line)[1:]], where))
            else:
                raise SourceError(where + ": unknown line " + words[0])


def split_parts(line):
    """Words of a frame line; quoted text stays one word."""
    return re.findall(r'"[^"]*"\S*|\S+', line)


def parse_part(word, where):
    m = re.fullmatch(r'("[^"]*"|[^@~"]+)(~?)(?:@(-?\d+),(-?\d+))?(~?)', word)
    if not m:
        raise SourceError(where + ": bad part " + word)
    return (m.group(1), int(m.group(3) or 0), int(m.group(4) or 0), bool(m.group(2) or m.group(5)))


def glyph_name(c):
    names = {"+": "plus", "-": "minus", "x": "x", "!": "bang", "?": "query"}
    return "glyph_" + names.get(c, c)


class Renderer:
    """Draws grids and frames with the palette."""

    def __init__(self, palette, sprites):
        self.palette, self.sprites = palette, sprites

    def grid_canvas(self, grid, recolour, where):
        c = Canvas(grid.width, grid.height, KEY)
        for y, row in enumerate(grid.rows):
            for x, ch in enumerate(row):
                ch = recolour.get(ch, ch)
                if ch not in self.palette:
                    raise SourceError("%s: grid %s uses %r, which is no palette colour (%s)"
                                      % (where, grid.name, ch, grid.where))
                if ch != ".":
                    c.put(x, y, self.palette[ch])
        return c

    def text_parts(self, text, x, y, where):
        parts = []
        for ch in text:
            g = self.sprites.grids.get(glyph_name(ch))
            if g is None:
                raise SourceError(where + ": no grid %s for %r" % (glyph_name(ch), ch))
            parts.append((g.name, x, y, False))
            x += g.width - 1  # neighbours share their outline column
        return parts

    def frames(self, sprite):
        """The frames' canvases; mirrors are made after the frames they
        mirror, which may come later in the list."""
        out = []
        for f in sprite.frames:
            c = Canvas(sprite.w, sprite.h, KEY)
            if f[0] == "parts":
                for name, x, y, mirror in f[1]:
                    parts = (self.text_parts(name[1:-1], x, y, f[2]) if name.startswith('"')
                             else [(name, x, y, mirror)])
                    for gname, gx, gy, gm in parts:
                        grid = self.sprites.grids.get(gname)
                        if grid is None:
                            raise SourceError("%s: no grid %s" % (f[2], gname))
                        gc = self.grid_canvas(grid, sprite.recolour, f[2])
                        c.blit(gc.mirrored() if gm else gc, gx, gy)
            out.append(c)
        for i, f in enumerate(sprite.frames):
            if f[0] == "mirror":
                if not 0 <= f[1] < len(out) or sprite.frames[f[1]][0] == "mirror":
                    raise SourceError(f[2] + ": a mirror names a frame that is no drawn frame")
                out[i] = out[f[1]].mirrored()
        return out


class Placement:
    """Where a sprite's frames lie: frame f of band b at linear position
    x + w * f of the band whose top row is y + b * h."""

    def __init__(self, x, y, w, h, count, bands, base):
        self.x, self.y, self.w, self.h = x, y, w, h
        self.count, self.bands, self.base = count, bands, base

    def cell(self, f, band=0):
        pos = self.x + self.w * f
        return (pos % SHEET_WIDTH, self.y + (band + pos // SHEET_WIDTH) * self.h)


def pack(sprites):
    """Placements by sprite name: sprites with "at" where they say, the
    others on shelves, tallest first; every position a multiple of 4."""
    placed = {}
    occupied = []
    for s in sprites:
        if s.at:
            placed[s.name] = Placement(s.at[0], s.at[1], s.w, s.h, len(s.frames) // s.bands, s.bands, s.base)
            occupied.append((s.at[0], s.at[1], s.at[0] + s.w * len(s.frames), s.at[1] + s.h))
    top = max([o[3] for o in occupied] + [0])
    shelf_y, shelf_h, x = (top + 3) & ~3, 0, 0
    # the reserved cells share the first shelf when they sit on row 0
    if occupied and all(o[1] == 0 for o in occupied):
        shelf_y, shelf_h, x = 0, top, (max(o[2] for o in occupied) + 3) & ~3
    rest = [s for s in sprites if not s.at]
    rest.sort(key=lambda s: (-s.h, -s.w * len(s.frames)))
    for s in rest:
        count = len(s.frames) // s.bands
        strip = s.w * count
        if strip > SHEET_WIDTH:
            if s.bands != 1 or SHEET_WIDTH % s.w:
                raise SourceError(s.where + ": a strip wider than the sheet needs a width dividing %d" % SHEET_WIDTH)
            shelf_y = (shelf_y + shelf_h + 3) & ~3
            rows = (strip + SHEET_WIDTH - 1) // SHEET_WIDTH
            placed[s.name] = Placement(0, shelf_y, s.w, s.h, count, 1, 0)
            shelf_y, shelf_h, x = shelf_y + rows * s.h, 0, 0
            continue
        if x + strip > SHEET_WIDTH:
            shelf_y, shelf_h, x = (shelf_y + shelf_h + 3) & ~3, 0, 0
        placed[s.name] = Placement(x, shelf_y, s.w, s.h, count, s.bands, s.base)
        shelf_h = max(shelf_h, s.h * s.bands)
        x = (x + strip + 3) & ~3
    height = (shelf_y + shelf_h + 3) & ~3
    return placed, height


def build_sheet(sprite_set, frames):
    """The sheet and the placements, from the frames of every sprite."""
    for s in sprite_set.sprites:
        if s.w % 4 or s.h % 4 or not s.frames or len(s.frames) % s.bands:
            raise SourceError(s.where + ": sizes must be multiples of 4 and frames fill the bands")
    placed, height = pack(sprite_set.sprites)
    sheet = Canvas(SHEET_WIDTH, height, KEY)
    for s in sprite_set.sprites:
        p = placed[s.name]
        for i, fc in enumerate(frames[s.name]):
            band, f = divmod(i, p.count)
            cx, cy = p.cell(f, band)
            sheet.blit(fc, cx, cy, keyed=False)
    return sheet, placed

