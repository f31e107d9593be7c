"""The content linter: the rules that keep the compiled content inside what
the game's code can use. check(built) returns a list of problems, each
starting with the name of the rule it breaks.

The rules, by name:
  ranges          every entity record field in range: insets <= 63 and
                  sizes 1..16383 (in 4-pixel units), sheet positions <= 8191,
                  scripts < 64, types and transform types < 300, the record
                  count equal to (size - 2) / 44 and at most 300; source
                  sizes and insets in multiples of 4
  state           value words a behaviour keeps its run-time state in are 0
  pictures        the sizes the game hard-codes (logo 320x240, titles
                  320x240, island pictures 360x480, options 21 rows of 18
                  pixels, the map status 320x16, the banner at most 320x40,
                  the key face 24 + 2m wide), every required picture there
  fonts           the fixed font 128 cells across and at most 12 high; the
                  proportional fonts 128 marker runs on their first line;
                  in every font, each glyph drawn (outline and shadow too)
                  inside the cell the game measures for it; every glyph of
                  the menu words keeps its shape in bold: in each row as
                  many separate ink runs as the row of the shape it shows
                  (no gap closed, no stem lost), and as many parts and
                  closed holes
  colours         no colour but the key that a 12-, 15- or 16-bit display
                  would store as the key
  packs           entries in id order: 24 effects, 4 tunes, 50 levels, 14
                  instant stages, numbered 1.. in pack order
  records         a record for every type the game's code creates, drawn
                  (a sprite) or never shown
  status          the weapon icon (type 239) at least 28 pixels wide: the
                  numbers under the last status icon end at 348 minus its
                  width, and must end on the screen
  offview         the off-view flag on every type that never ends by itself
  hero            the hero's record: script 30, transform type 4, the hero
                  flag, frame count 0, facing value 0 or 1, all sides solid
                  and the sprite test
  sheet           every frame a type shows lies inside the sheet, and a
                  mirrored animation's frames to the left of its position
  chains          types that turn into their transform type when created
                  never come back to themselves
  levels          every level winnable by construction: a hero standing on
                  solid ground under a ceiling, what its goal kind needs
                  (bouncers; hidden or shown goal drops, enough of them
                  within the hero's reach by walking, jumping, dropping and
                  climbing; the dragon; a wave chooser), the instant stages'
                  anchors and marker params,
                  entities inside the level, room left in the 256 slots, the
                  exit flag on the locations' exit levels
  backgrounds     the background rows a level shows lie inside the picture
                  at both ends of its scroll
  islands         each island picture grows its land under its own node set
                  (island_main: main, island_subN: location N - 1), and the
                  12x12 marker of every node lies on land (sand or grass)
  music           4-channel modules using only the effects the player knows,
                  their looped (tone) samples averaging to zero
  sounds          canonical WAV: "fmt " at 12, PCM mono 8 or 16 bits, at
                  the mixer's 44,100 Hz (it steps an effect by the nearest
                  sample: at another rate samples repeat or drop, and the
                  spectrum folds); 16-bit effects averaging within 0.4% of
                  zero, their peaks at most -1.8 dBFS (no clipping, room
                  for the mixer), -20 to -10 dB RMS
  model           the logo: the version chunk first, materials before the
                  object, within +-512 units (a file unit is about 0.23
                  pixels on the loading screen), closed and wound outwards:
                  every edge (by position) run once in each direction, and
                  the faces counter-clockwise seen from outside
"""
import math
import struct

import entities
import levels
import model3ds
import tracker
from vimage import KEY, near_key

SCRIPT_STATE = {  # value words (0-3) that hold run-time state, per script
    1: (1,), 2: (1,), 3: (3,), 4: (3,), 6: (1,), 10: (1,), 11: (1,), 12: (1, 2, 3), 20: (3,),
    21: (2, 3), 22: (1, 3), 23: (3,), 24: (3,), 30: (2, 3), 38: (1, 2, 3), 40: (1, 2, 3), 41: (1, 2, 3),
    44: (1, 3), 45: (1,), 46: (1,), 47: (1, 2), 54: (1, 2, 3), 55: (1, 2, 3),
}
# Every type the game's code creates (levels add their own on top).
CODE_TYPES = ([1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 51, 52, 54, 55] + list(range(57, 66))
              + [75, 76, 78, 79, 80, 100, 121, 122, 123, 124] + list(range(125, 147)) + [148, 149]
              + [191, 192, 193, 225, 226, 227, 228] + list(range(229, 236)) + list(range(237, 244))
              + [245, 247, 248, 249, 251, 252, 255, 256, 257, 258, 259, 260, 261, 262])
REMOVED_AT_CREATION = {3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17}
CREATION_TRANSFORMS = {3, 5, 6, 15, 16}
# (The harpoon and its rope end by themselves: at a ceiling by the rope's
# stay, above the level's top, or falling once let go, when they take the
# off-view flag; with it from the start a harpoon would be freed on its way up
# to a ceiling above the view.)
NEVER_ENDING_SCRIPTS = {3, 21}
# Frames a type shows beyond its animation: the hero's 48 by number, the
# weapon icons, the dragon's poses, frames chosen by creation rules.
EXTENT = {100: 48, 239: 3, 122: 4, 228: 2, 184: 2, 185: 2, 76: 2, 80: 8, 78: 21, 259: 8}
BOUNCERS = range(125, 147)
PICTURE_SIZES = {"logo.bmp": (320, 240), "title.bmp": (320, 240), "title_sub1.bmp": (320, 240),
                 "title_sub2.bmp": (320, 240), "title_sub3.bmp": (320, 240), "mapstatus.bmp": (320, 16),
                 "island_main.bmp": (360, 480), "optionstxt.bmp": (128, 21 * 18)}
for _i in range(1, 6):
    PICTURE_SIZES["island_sub%d.bmp" % _i] = (360, 480)
REQUIRED = ["logo.bmp", "yarvlogo.3ds", "yarvbanner.png", "font.bmp", "valuefont.bmp", "keyfont.bmp",
            "kbkey.png", "optionstxt.bmp", "sheet.bmp", "mapstatus.bmp", "endpicture.bmp"]
PROPORTIONAL = ("valuefont.bmp", "keyfont.bmp")
MOD_EFFECTS = {0x0, 0x4, 0xC, 0xD, 0xE, 0xF}
MIXER_RATE = 44100
PEAK = 26634  # -1.8 dBFS
MEAN = 131  # 0.4% of full scale
SLOT_ROOM = 96  # slots a level leaves free for what the game creates


def check(b):
    problems = []
    for name, rule in RULES.items():
        problems += ["%s: %s" % (name, p) for p in rule(b)]
    return problems


def ranges(b):
    out = []
    data = b.entinfo
    if len(data) < 2 or (len(data) - 2) % entities.RECORD:
        return ["entinfo.dat is %d bytes, not 2 + 44 a record" % len(data)]
    count, recs = entities.unpack(data)
    if count != (len(data) - 2) // entities.RECORD or count > entities.MAX_TYPES:
        out.append("record count %d with %d bytes of records" % (count, len(data) - 2))
    for n, r in enumerate(recs):
        bad = [k for k in ("top", "bottom", "left", "right") if r[k] > 63]
        bad += [k for k in ("width", "height") if not 1 <= r[k] <= 16383 and n in b.types]
        bad += [k for k in ("sheet_x", "sheet_y") if r[k] > 8191]
        bad += ["script"] * (r["script"] >= 64) + ["transform"] * (r["transform"] >= entities.MAX_TYPES)
        if bad:
            out.append("type %d: %s out of range" % (n, ", ".join(bad)))
    for t in b.types.values():
        if any(v % 4 for v in t.box) or (t.size and any(v % 4 for v in t.size)):
            out.append("type %d %s: insets and sizes are multiples of 4 pixels" % (t.number, t.name))
    return out


def state(b):
    out = []
    for t in b.types.values():
        for i in SCRIPT_STATE.get(t.script, ()):
            if t.values[i]:
                out.append("type %d %s: value%d holds the behaviour's state and must be 0" % (t.number, t.name, i))
    return out


def pictures(b):
    out = []
    names = {n for n, _ in b.packs.get("gfx", [])}
    out += ["%s is missing" % n for n in REQUIRED if n not in names]
    for name, size in PICTURE_SIZES.items():
        p = b.pictures.get(name)
        if p is not None and (p.width, p.height) != size:
            out.append("%s is %dx%d, not %dx%d" % (name, p.width, p.height, size[0], size[1]))
    p = b.pictures.get("yarvbanner.png")
    if p is not None and (p.width > 320 or p.height > 40):
        out.append("yarvbanner.png is larger than 320x40")
    p = b.pictures.get("kbkey.png")
    if p is not None and (p.width < 24 or p.width % 2 or p.height < 24):
        out.append("kbkey.png is not 24 + 2m wide and at least 24 high")
    return out


def fonts(b):
    out = []
    f = b.pictures.get("font.bmp")
    if f is not None and (f.width % 128 or f.height > 12 or f.width < 128):
        out.append("font.bmp: %dx%d is not 128 cells across of at most 12 rows" % (f.width, f.height))
    for name in PROPORTIONAL:
        f = b.pictures.get(name)
        if f is None:
            continue
        runs, inside = 0, False
        for x in range(f.width):
            mark = f.get(x, 0) != KEY
            if mark and not inside:
                runs += 1
            inside = mark
        if runs != 128:
            out.append("%s: %d marker runs on the first line, not 128" % (name, runs))
        if any(f.get(x, 1) != KEY for x in range(f.width)):
            out.append("%s: the second line must be empty" % name)
    out += glyph_cells(b)
    out += menu_letters(b)
    return out


def font_cells(name, f):
    """The cell of each code 0..127 as the game measures it (left, top,
    right, bottom; right and bottom exclusive): the fixed font a grid of
    128 cells of the full height, a proportional font the runs of its
    first line with the rows from the third down."""
    if name not in PROPORTIONAL:
        cw = f.width // 128
        return [(i * cw, 0, (i + 1) * cw, f.height) for i in range(128)]
    cells, x = [], 0
    while x < f.width and len(cells) < 128:
        if f.get(x, 0) == KEY:
            x += 1
            continue
        left = x
        while x < f.width and f.get(x, 0) != KEY:
            x += 1
        cells.append((left, 2, x, f.height))
    return cells


def glyph_cells(b):
    """Every pixel a glyph's drawing meant to put lies inside the cell the
    game measures for it: a pixel outside is cut off, or drawn with the
    neighbour, when the font writes text (a right-aligned number loses its
    edge)."""
    out = []
    for name, boxes in sorted(getattr(b, "glyph_boxes", {}).items()):
        f = b.pictures.get(name)
        if f is None:
            continue
        cells = font_cells(name, f)
        for code, box in sorted(boxes.items()):
            if box is None:
                continue
            if code >= len(cells):
                out.append("%s: glyph %d has no cell" % (name, code))
                continue
            l, t, r, bt = cells[code]
            if box[0] < l or box[1] < t or box[2] > r or box[3] > bt:
                out.append("%s: glyph %d draws x %d..%d, y %d..%d, outside its cell x %d..%d, y %d..%d"
                           % (name, code, box[0], box[2] - 1, box[1], box[3] - 1, l, r - 1, t, bt - 1))
    return out


def ink_runs(row):
    """The separate runs of ink (True) in a row of booleans."""
    return sum(1 for i, ink in enumerate(row) if ink and (i == 0 or not row[i - 1]))


def parts_and_holes(grid):
    """(parts, holes) of a grid of booleans: the 8-connected groups of ink,
    and the 4-connected groups of empty cells that do not reach the edge."""
    h, w = len(grid), len(grid[0]) if grid else 0
    seen = [[False] * w for _ in range(h)]
    parts = holes = 0
    for y0 in range(h):
        for x0 in range(w):
            if seen[y0][x0]:
                continue
            ink = grid[y0][x0]
            steps = [(1, 0), (-1, 0), (0, 1), (0, -1)] + ([(1, 1), (1, -1), (-1, 1), (-1, -1)] if ink else [])
            todo, edge = [(x0, y0)], False
            seen[y0][x0] = True
            while todo:
                x, y = todo.pop()
                edge = edge or x in (0, w - 1) or y in (0, h - 1)
                for dx, dy in steps:
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < w and 0 <= ny < h and not seen[ny][nx] and grid[ny][nx] == ink:
                        seen[ny][nx] = True
                        todo.append((nx, ny))
            if ink:
                parts += 1
            elif not edge:
                holes += 1
    return parts, holes


def menu_letters(b):
    """Each glyph of the menu words against the shape it is drawn from:
    bold must not close a one-pixel gap (the stems of "m" melt into a
    block), cut a stroke, join two parts or close a hole."""
    out = []
    menus = getattr(b, "menu_glyphs", {})
    for name in ("optionstxt.bmp",):
        if name in b.pictures and not menus.get(name):
            out.append("%s: the compiler kept no glyphs of its words to check" % name)
    for name, glyphs in sorted(menus.items()):
        for code, (rows, mask) in sorted(glyphs.items()):
            width = max([len(rows[0]) if rows else 0] + [x + 1 for x, _ in mask])
            # a column of space all round, so that the edge is outside every hole
            plain = [[False] * (width + 2)] + [[False] + [ch == "#" for ch in r] + [False] * (width + 1 - len(r))
                                               for r in rows] + [[False] * (width + 2)]
            drawn = [[False] * (width + 2) for _ in range(len(rows) + 2)]
            for x, y in mask:
                if not 0 <= y < len(rows) or x < 0:
                    out.append("%s: glyph %d draws row %d, outside its %d rows" % (name, code, y, len(rows)))
                    break
                drawn[y + 1][x + 1] = True
            else:
                bad = [y for y in range(len(rows)) if ink_runs(drawn[y + 1]) != ink_runs(plain[y + 1])]
                if bad:
                    out.append("%s: glyph %d (%r): rows %s have other ink runs than its shape (a gap closed or a "
                               "stroke lost)" % (name, code, chr(code), bad))
                elif parts_and_holes(drawn) != parts_and_holes(plain):
                    out.append("%s: glyph %d (%r) has %d parts and %d holes, its shape %d and %d"
                               % ((name, code, chr(code)) + parts_and_holes(drawn) + parts_and_holes(plain)))
    return out


_HIGH = bytes(int(v >= 240) for v in range(256))
_LOW = bytes(int(v < 16) for v in range(256))
_TOP = bytes(int(v == 255) for v in range(256))
_ZERO = bytes(int(v == 0) for v in range(256))


def near_key_pixel(canvas):
    """The index of a pixel near the key but not the key, or -1 (the test of
    vimage.near_key over whole channels at once)."""
    r, g, b = canvas.data[0::3], canvas.data[1::3], canvas.data[2::3]
    as_int = lambda channel, table: int.from_bytes(channel.translate(table), "little")
    near = as_int(r, _HIGH) & as_int(g, _LOW) & as_int(b, _HIGH)
    bad = near & ~(as_int(r, _TOP) & as_int(g, _ZERO) & as_int(b, _TOP))
    return (bad.bit_length() - 1) // 8 if bad else -1


def colours(b):
    out = ["palette colour %r would turn into the key" % ch for ch, c in b.palette.items() if near_key(c)]
    for name, p in sorted(b.pictures.items()):
        if name.endswith(".bmp"):
            i = near_key_pixel(p)
            if i >= 0:
                out.append("%s uses %s at %d,%d, which a 16-bit display stores as the key"
                           % (name, p.get(i % p.width, i // p.width), i % p.width, i // p.width))
    return out


def packs(b):
    out = []
    for pack, count in (("sfx", 24), ("bgm", 4), ("levels", levels_count(b)), ("instant", 14)):
        entries = b.packs.get(pack, [])
        numbers = []
        for name, _ in entries:
            digits = "".join(ch for ch in name.split("_")[0].split("-")[0] if ch.isdigit())
            numbers.append(int(digits) if digits else -1)
        if numbers != list(range(1, count + 1)):
            out.append("%s.ypk holds %s, not entries 1..%d in order" % (pack, numbers, count))
    return out


def levels_count(b):
    return 50


def records(b):
    out = []
    for n in CODE_TYPES:
        t = b.types.get(n)
        if t is None:
            out.append("type %d: the game creates it, the table has no record" % n)
        elif not t.sprite and not t.flags & entities.FLAGS["hidden"] and n not in REMOVED_AT_CREATION \
                and n != 257:
            out.append("type %d %s: shown but has no sprite" % (n, t.name))
    return out


def status(b):
    """The level screen writes a number under each status icon, ending 28
    pixels right of the icon's left side; the last icon stands at 320 - w,
    w the weapon icon's width (type 239)."""
    t = b.types.get(239)
    if t is not None and 320 - t.width + 28 > 320:
        return ["type 239 %s: %d pixels wide, so the numbers under the last icon end at %d, past the screen"
                % (t.name, t.width, 348 - t.width)]
    return []


def offview(b):
    return ["type %d %s: never ends by itself (script %d) and needs the offview flag" % (t.number, t.name, t.script)
            for t in b.types.values() if t.script in NEVER_ENDING_SCRIPTS and not t.flags & entities.FLAGS["offview"]]


def hero(b):
    t = b.types.get(100)
    if t is None:
        return ["no hero record"]
    out = []
    if t.script != 30:
        out.append("script %d, not 30" % t.script)
    if t.transform != 4 or 4 not in b.types:
        out.append("transform type %d, not 4 (the lost-life marker)" % t.transform)
    if not t.flags & entities.FLAGS["hero"]:
        out.append("no hero flag (0x2000)")
    if t.anim[0] != 0:
        out.append("frame count %d, not 0" % t.anim[0])
    if t.values[1] not in (0, 1):
        out.append("value1 (facing) %d" % t.values[1])
    if t.collide != 31:
        out.append("collision bits %d, not 31" % t.collide)
    return out


def sheet(b):
    out = []
    w, h = b.sheet.width, b.sheet.height
    for t in b.types.values():
        if not t.sprite:
            continue
        n = max(t.anim[0], EXTENT.get(t.number, 1), 1)
        mirrored = t.flags & entities.FLAGS["mirrored"]
        if mirrored and t.sheet_x < t.width * (n - 1):
            out.append("type %d %s: a mirrored animation needs sheet x >= width x (frames - 1)" % (t.number, t.name))
            continue
        for f in range(n):
            pos = t.sheet_x - t.width * f if mirrored else t.sheet_x + t.width * f
            x, y = pos % w, t.sheet_y + (pos // w) * t.height
            if x + t.width > w or y + t.height > h:
                out.append("type %d %s: frame %d at %d,%d lies outside the %dx%d sheet"
                           % (t.number, t.name, f, x, y, w, h))
                break
    return out


def chains(b):
    out = []
    for n in CREATION_TRANSFORMS:
        seen, cur = [], n
        while cur in CREATION_TRANSFORMS and cur in b.types:
            if cur in seen:
                out.append("types %s turn into each other at creation for ever" % seen)
                break
            seen.append(cur)
            cur = b.types[cur].transform
    return out


def box(T, e):
    """(left, top, right, bottom) of a level entity's collision box, pixels."""
    t = T[e["type"]]
    x, y = levels.place(e, T)
    left, top = x - t.width // 2, y - t.height // 2
    l, r = left + t.box[2], left + t.width * e["tx"] - t.box[3]
    tp, bt = top + t.box[0], top + t.height * e["ty"] - t.box[1]
    return l, tp, r, bt


def level_rules(b):
    out = []
    for group, lvs in (("level", b.levels), ("stage", b.instant)):
        for lv in lvs:
            out += ["%s %d (%s): %s" % (group, lv.number, lv.where, p) for p in one_level(b, lv, group)]
    return out


def one_level(b, lv, group):
    T = b.types
    out = []
    ents = lv.entities
    if not 1 <= lv.background <= 5 or not 1 <= lv.music <= 4 or lv.time <= 0:
        out.append("background 1..5, music 1..4 and a time above 0")
    if not 1 <= lv.width <= 255 or not 1 <= lv.height <= 255:
        out.append("a map of 1..255 cells each way")
    if len(ents) > 256 - SLOT_ROOM:
        out.append("%d entities leave fewer than %d of the 256 slots" % (len(ents), SLOT_ROOM))
    W, H = lv.width * 16, lv.height * 16
    for e in ents:
        x, y = levels.place(e, T)
        if not (0 <= x <= W and 0 <= y <= H) and e["type"] != 100:
            out.append("%s: the entity lies outside the level" % e["where"])
    heroes = [e for e in ents if e["type"] == 100]
    if not heroes:
        out.append("no hero")
    else:
        hl, ht, hr, hb = box(T, heroes[-1])
        solids = [(T[e["type"]], box(T, e)) for e in ents if T[e["type"]].flags & entities.FLAGS["solid"]]
        if not any(t.collide & 1 and s[1] == hb and s[0] < hr and hl < s[2] for t, s in solids):
            out.append("the hero does not stand on solid ground")
        if not any(t.collide & 2 and s[3] <= ht and s[0] < hr and hl < s[2] for t, s in solids):
            out.append("no ceiling over the hero")
        x, y = levels.place(heroes[-1], T)
        if not (0 <= x <= W and 0 <= y <= H):
            out.append("the hero stands outside the level")
    count = lambda pred: sum(1 for e in ents if pred(e))
    bouncers = count(lambda e: e["type"] in BOUNCERS)
    markers = [e for e in ents if e["type"] == 11]
    staged = group == "stage" and 3 <= lv.number <= 14
    if staged:
        if not markers or any(not 0 <= e["param"] <= 3 or not 0 <= e["param2"] <= 3 for e in markers):
            out.append("an instant stage needs markers (type 11) with params 0-3 and param2 0-3")
    if group == "stage" and lv.number == 2 and count(lambda e: e["type"] == 10) < 8:
        out.append("the skyscraper needs at least 8 anchors (type 10)")
    goal = lv.goal
    if goal in (1, 2, 5) and not bouncers and not staged:
        out.append("goal kind %d needs a bouncer alive at the start" % goal)
    reach = reach_regions(b.types, ents) if heroes else []
    in_reach = lambda e: any(overlap(box(T, e), r) for r in reach)
    if goal == 2 and count(lambda e: e["type"] == 52 and e["param"] == 0 and in_reach(e)) < max(lv.goal_count, 1):
        out.append("goal kind 2 needs %d hidden drops (type 52, param 0) within the hero's reach" % lv.goal_count)
    if goal == 3 and count(lambda e: e["type"] == 52 and e["param"] > 8 and in_reach(e)) < max(lv.goal_count, 1):
        out.append("goal kind 3 needs %d shown drops (type 52, param above 8) within the hero's reach"
                   % lv.goal_count)
    if goal in (2, 3) and lv.goal_count <= 0:
        out.append("goal kinds 2 and 3 need a goal count")
    if goal == 4 and not count(lambda e: e["type"] == 124):
        out.append("goal kind 4 needs the dragon (type 124)")
    if goal == 5 and not count(lambda e: e["type"] == 17 or (e["type"] == 1 and e["transform"] == 17)):
        out.append("goal kind 5 needs a wave chooser (type 17, or a spawner that becomes one)")
    if group == "level" and bool(lv.flags & levels.LEVEL_FLAGS["exit"]) != (lv.number % 10 == 8):
        out.append("the exit flag belongs on levels 8, 18, 28, 38 and 48 only")
    return out


JUMP = 40  # pixels the hero climbs in a jump, with some to spare (it rises 49)
REACH = 32  # pixels across a gap in a jump


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


def reach_regions(T, ents):
    """Where the hero's body can get, coarsely: the surfaces it can stand on
    (solid tops), joined by walking off, jumping (up to JUMP pixels up,
    REACH across, more across when dropping) and by ladders (a ladder joins
    the surfaces along its height); from each such surface the hero reaches
    its width plus 16 pixels each side, up to a jump's height above it."""
    solid, climb = entities.FLAGS["solid"], entities.FLAGS["climbable"]
    nodes = []
    for e in ents:
        t = T[e["type"]]
        l, tp, r, bt = box(T, e)
        if t.flags & solid and t.collide & 1:
            nodes.append(("floor", l, tp, r, tp))
        elif t.flags & climb:
            nodes.append(("ladder", l, tp, r, bt))

    def joined(a, b):
        (ka, la, ta, ra, ba), (kb, lb, tb, rb, bb) = a, b
        gap = max(0, lb - ra, la - rb)
        if ka == "floor" and kb == "floor":
            return gap <= (REACH if tb <= ta else REACH + (tb - ta) // 2) and tb >= ta - JUMP
        if ka == "ladder" and kb == "ladder":
            return gap <= 12 and tb <= ba + 4 and ta <= bb + 4
        ladder, floor = (a, b) if ka == "ladder" else (b, a)
        return max(0, floor[1] - ladder[3] - 12, ladder[1] - floor[3] - 12) == 0 and \
            ladder[2] - 12 <= floor[2] <= ladder[4] + 4

    hero = [e for e in ents if e["type"] == 100][-1]
    hl, ht, hr, hb = box(T, hero)
    todo = [n for n in nodes if n[0] == "floor" and n[2] == hb and n[1] < hr and hl < n[3]]
    seen = set(todo)
    while todo:
        a = todo.pop()
        for b in nodes:
            if b not in seen and joined(a, b):
                seen.add(b)
                todo.append(b)
    out = []
    for k, l, tp, r, bt in seen:
        out.append((l - 16, tp - 40 - 49, r + 16, bt) if k == "floor" else (l - 8, tp - 40, r + 8, bt))
    return out


def background_rows(P, H):
    """The background's first row at the top and at the bottom of a level's
    scroll, as the game works it out (divisions truncate toward zero)."""
    div = lambda a, d: -(-a // d) if a < 0 else a // d
    base = 320 - 16 * div(P * (H - 20), 100)
    if H * 16 < 240:
        base += div(P * (H * 16 - 240), 100)
    span = max(H * 16 - 240, 0)
    return base, div(P * span, 100) + base


def backgrounds(b):
    out = []
    for group, lvs in (("level", b.levels), ("stage", b.instant)):
        for lv in lvs:
            pic = b.pictures.get("bg%d.bmp" % lv.background)
            if pic is None:
                out.append("%s %d: no bg%d.bmp" % (group, lv.number, lv.background))
                continue
            top, bottom = background_rows(lv.parallax, lv.height)
            if top < 0 or bottom + 240 > pic.height:
                out.append("%s %d: shows rows %d..%d of bg%d.bmp, which has %d"
                           % (group, lv.number, min(top, bottom), max(top, bottom) + 240, lv.background, pic.height))
            if lv.width * 16 > 320 and pic.width < 480:
                out.append("%s %d: a wide level shows columns up to 480 of a %d-wide picture"
                           % (group, lv.number, pic.width))
    return out


ISLANDS = {"island_main.bmp": "main"}
ISLANDS.update({"island_sub%d.bmp" % (i + 1): "loc%d" % i for i in range(5)})
SAND = 5  # the sand ring round the grass discs (scenes.land)


def islands(b):
    out = []
    for name, node_set in ISLANDS.items():
        lands = b.lands.get(name, [])
        blobs = [blob for s, bl in lands if s == node_set for blob in bl]
        if not blobs:
            out.append("%s grows no land under the nodes of %s" % (name, node_set))
            continue
        for i, (x, y) in enumerate(b.nodes.get(node_set, [])):
            # every corner of the node's marker on some land disc
            corners = [(x + dx, y + dy) for dx in (-6, 5) for dy in (-6, 5)]
            if not all(any((cx - bx) ** 2 + (cy - by) ** 2 <= (r + SAND) ** 2 for bx, by, r in blobs)
                       for cx, cy in corners):
                out.append("%s: node %d of %s at %d,%d is not on land" % (name, i, node_set, x, y))
    return out


def music(b):
    out = []
    for n, name, data in b.songs:
        if data[1080:1084] != b"M.K.":
            out.append("%s: not a 4-channel M.K. module" % name)
            continue
        extra = tracker.effects_of(data) - MOD_EFFECTS
        if extra:
            out.append("%s uses effects %s that the player does not know" % (name, sorted(extra)))
        patterns = max(data[952:952 + data[950]] or b"\0") + 1
        at = 1084 + 1024 * patterns
        for i in range(31):
            words, _, _, loop_start, loop_words = struct.unpack_from(">HBBHH", data, 20 + 30 * i + 22)
            sample = struct.unpack_from("%db" % (2 * words), data, at) if at + 2 * words <= len(data) else ()
            at += 2 * words
            if loop_words > 1 and sample:
                cycle = sample[2 * loop_start:2 * (loop_start + loop_words)]
                if abs(sum(cycle)) > 2 * len(cycle):  # a mean above 2 of 127
                    out.append("%s: looped sample %d does not average to zero" % (name, i + 1))
    return out


def sounds(b):
    out = []
    for name, data in b.packs.get("sfx", []):
        ok = data[:4] == b"RIFF" and data[8:16] == b"WAVEfmt "
        if ok:
            tag, channels, rate, _, _, bits = struct.unpack_from("<HHIIHH", data, 20)
            ok = tag == 1 and channels == 1 and bits in (8, 16) and rate > 0 and data[36:40] == b"data"
        if not ok:
            out.append("%s is not a canonical PCM WAV" % name)
            continue
        if rate != MIXER_RATE:
            out.append("%s is at %d Hz, not the mixer's %d" % (name, rate, MIXER_RATE))
        if bits == 16 and len(data) > 44:
            v = struct.unpack_from("<%dh" % ((len(data) - 44) // 2), data, 44)
            rms = 20 * math.log10(max(math.sqrt(sum(x * x for x in v) / len(v)), 1) / 32768)
            if abs(sum(v)) > MEAN * len(v):
                out.append("%s: averages %d, more than 0.4%% off zero" % (name, sum(v) // len(v)))
            if max(v) > PEAK or min(v) < -PEAK:
                out.append("%s peaks at %d, above -1.8 dBFS" % (name, max(max(v), -min(v))))
            if not -20 <= rms <= -10:
                out.append("%s: %.1f dB RMS, not -20 to -10" % (name, rms))
    return out


def model(b):
    out = []
    data = b.logo3ds
    try:
        vcount, fcount, mats, first = model3ds.walk(data)
    except ValueError as e:
        return ["yarvlogo.3ds: %s" % e]
    if first != 0x0002:
        out.append("yarvlogo.3ds: the version chunk does not come first")
    if data.find(b"\xff\xaf") > data.find(b"\x00\x40", 12):
        out.append("yarvlogo.3ds: materials must come before the object")
    at = data.find(struct.pack("<H", 0x4110)) + 8
    verts = [struct.unpack_from("<fff", data, at + 12 * i) for i in range(vcount)]
    if any(abs(c) > 512 for v in verts for c in v):
        out.append("yarvlogo.3ds: a vertex lies beyond 512 units")
    at = data.find(struct.pack("<H", 0x4120)) + 8
    edges, volume = {}, 0.0
    for i in range(fcount):
        a, bb, c, _ = struct.unpack_from("<HHHH", data, at + 8 * i)
        if max(a, bb, c) >= vcount:
            out.append("yarvlogo.3ds: a face names a vertex that is not there")
            return out
        for p, q in ((a, bb), (bb, c), (c, a)):
            key = (verts[p], verts[q])
            edges[key] = edges.get(key, 0) + 1
        (ax, ay, az), (bx, by, bz), (cx, cy, cz) = verts[a], verts[bb], verts[c]
        volume += ax * (by * cz - bz * cy) - ay * (bx * cz - bz * cx) + az * (bx * cy - by * cx)
    # Closed and wound one way: every edge (by position) runs once each way.
    # An edge run twice the same way is where two faces disagree, or where
    # four faces meet on one edge (two cells touching at a corner).
    twice = [k for k, n in edges.items() if n > 1]
    alone = [k for k in edges if (k[1], k[0]) not in edges]
    if twice:
        out.append("yarvlogo.3ds: %d edges run twice the same way" % len(twice))
    if alone:
        out.append("yarvlogo.3ds: the mesh is not closed (%d edges without their opposite)" % len(alone))
    if not twice and not alone and volume <= 0:
        out.append("yarvlogo.3ds: the faces are wound inwards (seen from outside, clockwise)")
    return out


RULES = {"ranges": ranges, "state": state, "pictures": pictures, "fonts": fonts, "colours": colours,
         "packs": packs, "records": records, "status": status, "offview": offview, "hero": hero, "sheet": sheet,
         "chains": chains, "levels": level_rules, "backgrounds": backgrounds, "islands": islands, "music": music,
         "sounds": sounds, "model": model}
