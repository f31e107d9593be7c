"""Levels: content/levels/*.txt and content/instant/*.txt to level records.

A level source has a header block, a legend, a character map and entity
lines:

    level 11 "Forest gate"    number (its place in the pack) and a name;
                              "level 3-8" makes the same level each time
    background 2              bg1.bmp .. bg5.bmp
    parallax 50               percent
    music 3
    time 240                  seconds (the clock runs at twice game speed)
    goal collect              none clear clearcollect collect head waves
    goalcount 6
    target 3000               score that counts as the target reached
    flags rain exit switches
    legend                    characters of this level beside those of
      # ground                content/legend.txt: type name, and how runs
      H ladder down           join: across (default), down, or single
    map
      ....................    one character a 16-pixel cell; '.' is empty;
      #####.....######HH##    the map's size is the level's size
    end
    hero on 2,10              TYPE at X,Y (centre in pixels) | cell C,R (top
    bouncer_a_big at 160,40   left at the cell) | on C,R (standing on row R)
      param 1 param2 0 becomes TYPE tiles WxH
                              (param defaults to 0; the hero's to 32, the
                              state it starts a level in: on the ground)

The record is the 36-byte header, 40 bytes holding the level's name, 240
zero bytes, then 24 bytes for every entity.
"""
import re
import struct

from sprites import SourceError, read_lines

JOINS = ("across", "down", "single")
GOALS = {"none": 0, "clear": 1, "clearcollect": 2, "collect": 3, "head": 4, "waves": 5}
LEVEL_FLAGS = {"rain": 1, "exit": 2, "switches": 4}
HERO, HERO_START = 100, 32
HEADER = 36
ENTITY = 24
ENTITIES_AT = 316


class Level:
    def __init__(self, where):
        self.where = where
        self.number, self.last, self.name = None, None, ""
        self.background, self.parallax, self.music = 1, 50, 3
        self.time, self.goal, self.goal_count, self.target, self.flags = 120, 0, 0, 0, 0
        self.width = self.height = 0
        self.rows = []
        self.entities = []  # dicts: type, x, y, param, param2, transform, tx, ty, where


def load_legend(path, names):
    """{character: (type, join)} of a legend file (content/legend.txt)."""
    legend = {}
    for n, line in read_lines(path):
        w = line.split()
        if not w:
            continue
        if len(w[0]) != 1 or len(w) < 2 or w[1] not in names or (len(w) > 2 and w[2] not in JOINS):
            raise SourceError("%s:%d: CHARACTER TYPE [across|down|single]" % (path, n))
        legend[w[0]] = (names[w[1]], w[2] if len(w) > 2 else "across")
    return legend


def parse(path, types, names, base_legend=None):
    lv = Level(path)
    lines = read_lines(path)
    legend = dict(base_legend or {})
    mode = None
    for n, line in lines:
        where = "%s:%d" % (path, n)
        if mode == "map":
            if line.strip() == "end":
                mode = None
            elif line.strip():
                lv.rows.append(line.strip())
            continue
        words = line.split()
        if not words:
            continue
        key, args = words[0], words[1:]
        try:
            if mode == "legend" and len(key) == 1 and key != "map":
                if args[0] not in names or (len(args) > 1 and args[1] not in JOINS):
                    raise SourceError(where + ": CHARACTER TYPE [across|down|single]")
                legend[key] = (names[args[0]], args[1] if len(args) > 1 else "across")
                continue
            mode = None
            if key == "level":
                first, _, last = args[0].partition("-")
                lv.number, lv.last = int(first), int(last) if last else None
                m = re.search(r'"([^"]*)"', line)
                lv.name = m.group(1) if m else ""
            elif key in ("background", "parallax", "music", "time", "target"):
                setattr(lv, key, int(args[0]))
            elif key == "goal":
                lv.goal = GOALS[args[0]]
            elif key == "goalcount":
                lv.goal_count = int(args[0])
            elif key == "flags":
                for a in args:
                    lv.flags |= LEVEL_FLAGS[a]
            elif key == "legend":
                mode = "legend"
            elif key == "map":
                mode = "map"
            elif key in names:
                lv.entities.append(entity_line(names[key], args, names, where))
            else:
                raise SourceError(where + ": unknown line " + key)
        except (KeyError, ValueError, IndexError) as e:
            raise SourceError("%s: bad %s line (%s)" % (where, key, e)) from None
    if lv.number is None:
        raise SourceError(path + ": no level line")
    if lv.rows:
        if any(len(r) != len(lv.rows[0]) for r in lv.rows):
            raise SourceError(path + ": map rows of different lengths")
        lv.width, lv.height = len(lv.rows[0]), len(lv.rows)
        lv.entities = map_entities(lv, legend, path) + lv.entities
    return lv


def entity_line(t, args, names, where):
    # The hero's param is its state: 32, on the ground, unless a line says.
    e = {"type": t.number, "param": HERO_START if t.number == HERO else 0, "param2": 0, "transform": 0, "tx": 1,
         "ty": 1, "where": where}
    i = 0
    while i < len(args):
        k, v = args[i], args[i + 1]
        i += 2
        if k in ("at", "cell", "on"):
            a, b = (int(s) for s in v.split(","))
            e["place"] = (k, a, b)
        elif k in ("param", "param2"):
            e[k] = int(v)
        elif k == "becomes":
            e["transform"] = int(v) if v.isdigit() else names[v].number
        elif k == "tiles":
            e["tx"], e["ty"] = (int(s) for s in v.split("x"))
        else:
            raise SourceError(where + ": unknown entity option " + k)
    if "place" not in e:
        raise SourceError(where + ": an entity needs at, cell or on")
    return e


def place(e, types):
    """The entity's centre in pixels (the record's x and y)."""
    t = types[e["type"]]
    k, a, b = e["place"]
    if k == "at":
        return a, b
    if k == "cell":
        return a * 16 + t.width // 2, b * 16 + t.height // 2
    return a * 16 + t.width // 2, b * 16 - t.height * e["ty"] + t.height // 2  # "on": bottom on row b


def map_entities(lv, legend, path):
    """One entity per run of a legend character: across (tilesX), down
    (tilesY) or single cells."""
    out = []
    taken = set()
    for r, row in enumerate(lv.rows):
        for c, ch in enumerate(row):
            if ch == "." or (c, r) in taken:
                continue
            if ch not in legend:
                raise SourceError("%s: map character %r at %d,%d is not in the legend" % (path, ch, c, r))
            t, join = legend[ch]
            tx = ty = 1
            if join == "across":
                while c + tx < lv.width and row[c + tx] == ch and tx < 255:
                    tx += 1
            elif join == "down":
                while r + ty < lv.height and lv.rows[r + ty][c] == ch and ty < 255:
                    ty += 1
            for dy in range(ty):
                for dx in range(tx):
                    taken.add((c + dx, r + dy))
            out.append({"type": t.number, "param": 0, "param2": 0, "transform": 0, "tx": tx, "ty": ty,
                        "place": ("cell", c, r), "where": "%s map %d,%d" % (path, c, r)})
    return out


def compile_level(lv, types):
    header = bytearray(HEADER)
    header[0:8] = b"VOSTLVL1"
    struct.pack_into("<BBHBBBBHHHBBIIHH", header, 8, lv.background, 0, lv.parallax, lv.width, lv.height,
                     lv.music, 0, len(lv.entities), 0, lv.target, lv.goal, 0, lv.time, lv.goal_count, lv.flags, 0)
    name = lv.name.encode("ascii")[:39]
    out = bytearray(header) + name + bytes(40 - len(name)) + bytes(240)
    for e in lv.entities:
        x, y = place(e, types)
        out += struct.pack("<iiiiHHBBH", x, y, e["param"], e["param2"], e["type"], e["transform"], e["tx"], e["ty"], 0)
    return bytes(out)


def unpack(data):
    """Header fields and entity tuples of a level record (linter and tests)."""
    f = struct.unpack_from("<BBHBBBBHHHBBIIHH", data, 8)
    head = dict(zip(("background", "spare9", "parallax", "width", "height", "music", "spare15", "count", "spare18",
                     "target", "goal", "spare23", "time", "goal_count", "flags", "spare34"), f))
    ents = []
    for i in range(head["count"]):
        x, y, p, p2, t, tr, tx, ty, _ = struct.unpack_from("<iiiiHHBBH", data, ENTITIES_AT + ENTITY * i)
        ents.append({"x": x, "y": y, "param": p, "param2": p2, "type": t, "transform": tr, "tx": tx, "ty": ty})
    return head, ents
