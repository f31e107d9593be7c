"""Generated pictures: backgrounds, island maps, the loading and title
pictures, the map's status bar and the end picture, from the layer lists of
content/gfx/scenes.txt. Each picture is painted layer by layer; random
choices come from the picture's own seed (a 32-bit xorshift), and all
arithmetic is on integers, so a picture is the same on every build.

    picture NAME WxH seed N [key]   a new picture (key: starts as the key)
    fill C                          the whole picture
    sky Y0 Y1 C C ...               a vertical ramp, dithered 4x4 between steps
    rect X0 Y0 X1 Y1 C
    frame X0 Y0 X1 Y1 C             an outline
    tint X0 Y0 X1 Y1 C PCT          mixes C into the area
    disc X Y R C
    sun X Y R C RIM                 a disc with a rim
    clouds N Y0 Y1 C SHADE          puffy clouds at random places
    ridge Y0 Y1 STEP C [EDGE]       a random skyline between rows Y0 and Y1,
                                    filled down to the bottom
    mountains N Y0 Y1 C SHADE SNOW  triangle peaks with a shaded side and snow
    peak X Y HALF BASE C SHADE SNOW one peak, HALF wide each side, down to BASE
    sea Y0 Y1 C WAVE                water with glints
    stars N Y0 Y1 C
    land SET C C C C                an island under every node of a node set
                                    (content/gfx/mapnodes.txt) and along the
                                    way between them: shallow water, sand
                                    (5 pixels), grass, and the inland colour
                                    round each node
    sprite S[:F] X Y [xN] [flip]    a sprite frame (top left at X, Y)
    scatter S[:F] N X0 Y0 X1 Y1 [onland] [offpath]  random copies of a
                                    sprite frame (onland: standing on land;
                                    offpath: clear of the nodes and of the
                                    ways between them, which the map draws)
    text X Y SIZE C C OUTLINE "WORDS"     big letters from the menu glyphs
    centred Y SIZE C C OUTLINE "WORDS"   the same, centred across
Colours are palette characters or RRGGBB.
"""
import os
import re

from fonts import around, load_shapes, menu_mask, ramp
from sprites import SourceError, read_lines
from vimage import KEY, Canvas, rgb

BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


class Rand:
    def __init__(self, seed):
        self.s = (seed * 2654435761 + 1) & 0xFFFFFFFF or 1

    def next(self):
        s = self.s
        s ^= (s << 13) & 0xFFFFFFFF
        s ^= s >> 17
        s ^= (s << 5) & 0xFFFFFFFF
        self.s = s
        return s

    def below(self, n):
        return self.next() % n if n > 0 else 0

    def between(self, a, b):
        return a + self.below(b - a + 1)


def load_nodes(path):
    """{set name: [(x, y, previous index or None)]} from the node file."""
    sets, cur = {}, None
    for n, line in read_lines(path):
        w = line.split()
        if not w:
            continue
        if w[0] == "set":
            cur = sets.setdefault(w[1], [])
        elif cur is not None and len(w) >= 2:
            cur.append((int(w[0]), int(w[1])))
        else:
            raise SourceError("%s:%d: 'set NAME' and then 'X Y' lines" % (path, n))
    return sets


def _near_way(x, y, w, h, way, margin=8):
    """Whether the box (x, y, w, h) comes within margin pixels of the line
    from (x0, y0) to (x1, y1) (a node when both ends are one)."""
    x0, y0, x1, y1 = way
    cx, cy = x + w // 2, y + h // 2
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy
    t = 0 if length2 == 0 else max(0, min(length2, (cx - x0) * dx + (cy - y0) * dy))
    px, py = (x0 * length2 + t * dx, y0 * length2 + t * dy) if length2 else (x0, y0)
    if length2:
        px, py = px // length2, py // length2
    return abs(cx - px) <= w // 2 + margin and abs(cy - py) <= h // 2 + margin


class Painter:
    def __init__(self, palette, sprite_frames, shapes, nodes):
        self.palette = palette
        self.frames = sprite_frames  # {sprite name: [canvas]}
        self.shapes = shapes
        self.nodes = nodes
        self.lands = {}  # picture name -> [(node set, land discs (x, y, r))]

    def colour(self, word):
        if len(word) == 1:
            if word not in self.palette:
                raise SourceError("no palette colour " + word)
            return self.palette[word]
        return rgb(int(word, 16))

    def frame(self, word):
        name, _, f = word.partition(":")
        if name not in self.frames:
            raise SourceError("no sprite " + name)
        frames = self.frames[name]
        return frames[int(f or 0) % len(frames)]

    # ---- layers ----
    def sky(self, c, y0, y1, colours):
        steps = len(colours) - 1
        h = max(y1 - y0, 1)
        for y in range(max(y0, 0), min(y1, c.height)):
            pos = (y - y0) * steps * 16 // h  # 16ths along the ramp
            i, frac = pos // 16, pos % 16
            if i >= steps:
                c.span(0, c.width, y, colours[-1])
                continue
            a, b = colours[i], colours[i + 1]
            row = BAYER[y % 4]
            pat = b"".join(bytes(b if row[x % 4] < frac else a) for x in range(4))
            line = (pat * (c.width // 4 + 1))[:c.width * 3]
            c.data[y * c.width * 3:(y + 1) * c.width * 3] = line

    def tint(self, c, x0, y0, x1, y1, col, pct):
        x0, x1 = max(x0, 0), min(x1, c.width)
        if x1 <= x0:
            return
        tables = [bytes(v + (col[k] - v) * pct // 100 for v in range(256)) for k in range(3)]
        for y in range(max(y0, 0), min(y1, c.height)):
            i = (y * c.width + x0) * 3
            j = i + (x1 - x0) * 3
            for k in range(3):
                c.data[i + k:j:3] = c.data[i + k:j:3].translate(tables[k])

    def clouds(self, c, rnd, n, y0, y1, col, shade):
        for _ in range(n):
            cx, cy = rnd.below(c.width), rnd.between(y0, y1)
            w = rnd.between(30, 70)
            puffs = []
            for k in range(rnd.between(4, 7)):
                px = cx - w // 2 + rnd.below(w)
                r = rnd.between(7, 15)
                puffs.append((px, cy - r // 2 + rnd.below(6), r))
            for px, py, r in puffs:
                c.disc(px, py + 3, r, shade)
            for px, py, r in puffs:
                c.disc(px, py, r - 1, col)

    def ridge(self, c, rnd, y0, y1, step, col, edge):
        h = []
        pts = [rnd.between(y0, y1) for _ in range(c.width // step + 2)]
        for x in range(c.width):
            i, f = divmod(x, step)
            h.append(pts[i] + (pts[i + 1] - pts[i]) * f // step + rnd.below(2))
        for x in range(c.width):
            c.column(x, h[x], c.height, col)
            if edge:
                c.column(x, h[x], h[x] + 2, edge)

    def mountains(self, c, rnd, n, y0, y1, col, shade, snow):
        for _ in range(n):
            px, py = rnd.below(c.width), rnd.between(y0, y1)
            half = rnd.between(40, 90)
            self.peak(c, px, py, half, half + rnd.below(20), c.height, col, shade, snow)

    def peak(self, c, px, py, slope_l, slope_r, base, col, shade, snow):
        c.polygon([(px - slope_l, base), (px, py), (px + slope_r, base)], col)
        c.polygon([(px, py), (px + slope_r, base), (px + slope_r // 3, base)], shade)
        cap = (base - py) // 5
        c.polygon([(px - slope_l * cap // (base - py), py + cap), (px, py),
                   (px + slope_r * cap // (base - py), py + cap),
                   (px + 4, py + cap - 4), (px - 3, py + cap + 2)], snow)

    def sea(self, c, rnd, y0, y1, col, wave):
        c.rect(0, y0, c.width, y1, col)
        for _ in range((y1 - y0) * c.width // 90):
            x, y = rnd.below(c.width), rnd.between(y0, y1 - 1)
            c.span(x, x + rnd.between(3, 9), y, wave)

    def land(self, c, rnd, points, cols):
        """Islands: discs round every node and along the way to the next,
        in rings of shallow water, sand, grass and inland colour."""
        blobs = []
        for i, (x, y) in enumerate(points):
            blobs.append((x, y, rnd.between(22, 30)))
            if i + 1 < len(points):
                nx, ny = points[i + 1]
                steps = max(abs(nx - x), abs(ny - y)) // 10 + 1
                for k in range(1, steps):
                    blobs.append((x + (nx - x) * k // steps, y + (ny - y) * k // steps, rnd.between(14, 20)))
        for _ in range(3 * len(points)):  # room beside the ways for the scenery
            x, y, r = blobs[rnd.below(len(blobs))]
            x, y, r = x + rnd.between(-34, 34), y + rnd.between(-34, 34), rnd.between(12, 21)
            edge = r + 14  # the shallows stay inside the picture
            blobs.append((min(max(x, edge), c.width - edge), min(max(y, edge), c.height - edge), r))
        for grow, col in ((12, cols[0]), (5, cols[1]), (0, cols[2])):
            for x, y, r in blobs:
                if r + grow > 0:
                    c.disc(x, y, r + grow, col)
        for x, y, r in [(x, y, r) for x, y, r in blobs if r >= 22]:  # inland: round the nodes only
            c.disc(x, y, r - 12, cols[3])
        return blobs

    def sprite(self, c, frame, x, y, scale, flip):
        f = frame.mirrored() if flip else frame
        if scale > 1:
            f = f.scaled(scale)
        c.blit(f, x, y)

    def text(self, c, x, y, size, inks, outline, words, centred):
        glyphs = []
        for ch in words:
            if ord(ch) not in self.shapes:
                raise SourceError("no glyph for %r" % ch)
            glyphs.append(menu_mask(self.shapes[ord(ch)]))
        advance = [(max([p[0] for p in m] + [1]) + 3) * size if m else 5 * size for m, _ in glyphs]
        if centred:
            x = (c.width - sum(advance) + size) // 2
        for (mask, h), adv in zip(glyphs, advance):
            big = {(px * size + i, py * size + j) for px, py in mask for i in range(size) for j in range(size)}
            edge = around(big)
            thick = around(big | edge) | edge
            for px, py in thick:
                c.put(x + px + size, y + py + size, outline)
            for px, py in thick:
                c.put(x + px, y + py, outline)
            for px, py in big:
                c.put(x + px, y + py, ramp(inks, py // size, h))
            x += adv

    def paint(self, name, size, seed, keyed, layers):
        w, h = size
        c = Canvas(w, h, KEY if keyed else (0, 0, 0))
        rnd = Rand(seed)
        land = []
        ways = []  # (x0, y0, x1, y1) between the nodes of the land layers so far
        for where, words, quoted in layers:
            k, a = words[0], words[1:]
            try:
                num = lambda i: int(a[i])
                col = lambda i: self.colour(a[i])
                if k == "fill":
                    c.rect(0, 0, w, h, col(0))
                elif k == "sky":
                    self.sky(c, num(0), num(1), [self.colour(v) for v in a[2:]])
                elif k == "rect":
                    c.rect(num(0), num(1), num(2), num(3), col(4))
                elif k == "frame":
                    c.frame(num(0), num(1), num(2), num(3), col(4))
                elif k == "tint":
                    self.tint(c, num(0), num(1), num(2), num(3), col(4), num(5))
                elif k == "disc":
                    c.disc(num(0), num(1), num(2), col(3))
                elif k == "sun":
                    c.disc(num(0), num(1), num(2) + 2, col(4))
                    c.disc(num(0), num(1), num(2), col(3))
                elif k == "clouds":
                    self.clouds(c, rnd, num(0), num(1), num(2), col(3), col(4))
                elif k == "ridge":
                    self.ridge(c, rnd, num(0), num(1), num(2), col(3), col(4) if len(a) > 4 else None)
                elif k == "mountains":
                    self.mountains(c, rnd, num(0), num(1), num(2), col(3), col(4), col(5))
                elif k == "peak":
                    self.peak(c, num(0), num(1), num(2), num(2), num(3), col(4), col(5), col(6))
                elif k == "sea":
                    self.sea(c, rnd, num(0), num(1), col(2), col(3))
                elif k == "stars":
                    for _ in range(num(0)):
                        c.put(rnd.below(w), rnd.between(num(1), num(2)), col(3))
                elif k == "land":
                    if a[0] not in self.nodes:
                        raise SourceError("no node set " + a[0])
                    blobs = self.land(c, rnd, self.nodes[a[0]], [self.colour(v) for v in a[1:5]])
                    land += blobs
                    pts = self.nodes[a[0]]
                    ways += [pts[i] + pts[min(i + 1, len(pts) - 1)] for i in range(len(pts))]
                    self.lands.setdefault(name, []).append((a[0], blobs))
                elif k == "sprite":
                    scale = int(a[3][1:]) if len(a) > 3 and a[3].startswith("x") else 1
                    self.sprite(c, self.frame(a[0]), num(1), num(2), scale, "flip" in a)
                elif k == "scatter":
                    f = self.frame(a[0])
                    done = tries = 0
                    while done < num(1) and tries < 50 * num(1):
                        tries += 1
                        x, y = rnd.between(num(2), num(4)), rnd.between(num(3), num(5))
                        if "onland" in a and not any((x + f.width // 2 - bx) ** 2 + (y + f.height - by) ** 2
                                                     < (br - 4) ** 2 for bx, by, br in land):
                            continue
                        if "offpath" in a and any(_near_way(x, y, f.width, f.height, w) for w in ways):
                            continue
                        c.blit(f, x, y)
                        done += 1
                elif k in ("text", "centred"):
                    at = 2 if k == "text" else 1
                    inks = [self.colour(v) for v in a[at + 1:-1]]
                    self.text(c, num(0) if k == "text" else 0, num(at - 1) if k == "text" else num(0),
                              num(at), inks, col(len(a) - 1), quoted, k == "centred")
                else:
                    raise SourceError("unknown layer " + k)
            except (IndexError, ValueError) as e:
                raise SourceError("%s: bad %s layer (%s)" % (where, k, e)) from None
            except SourceError as e:
                raise SourceError("%s: %s" % (where, e)) from None
        return c


def parse(path):
    """[(name, (w, h), seed, keyed, [(where, words, quoted text)])]."""
    pictures = []
    for n, line in read_lines(path):
        where = "%s:%d" % (path, n)
        m = re.search(r'"([^"]*)"', line)
        quoted = m.group(1) if m else ""
        words = re.sub(r'"[^"]*"', "", line).split()
        if not words:
            continue
        if words[0] == "picture":
            size = re.fullmatch(r"(\d+)x(\d+)", words[2])
            if not size or words[3] != "seed":
                raise SourceError(where + ": picture NAME WxH seed N [key]")
            pictures.append((words[1], (int(size.group(1)), int(size.group(2))), int(words[4]),
                             "key" in words[5:], []))
        elif pictures:
            pictures[-1][4].append((where, words, quoted))
        else:
            raise SourceError(where + ": a layer before the first picture")
    return pictures


def build(gfx_dir, palette, sprite_frames):
    shapes = load_shapes(os.path.join(gfx_dir, "fonts", "glyphs.txt"))
    nodes = load_nodes(os.path.join(gfx_dir, "mapnodes.txt"))
    painter = Painter(palette, sprite_frames, shapes, nodes)
    out = {}
    for name, size, seed, keyed, layers in parse(os.path.join(gfx_dir, "scenes.txt")):
        out[name] = painter.paint(name, size, seed, keyed, layers)
    return out, nodes, painter.lands
