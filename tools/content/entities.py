"""The entity table: content/entities.txt to "entinfo.dat".

A type is a block:

    type 100 hero             number and name (names are unique)
      sprite hero[:F]         sheet position of frame F (default 0) and the
                              sprite's size as the tile size
      size 32x40              tile size in pixels, when not the sprite's
      box T B L R             collision insets in pixels
      anim COUNT MS           animation frames and ms per frame
      script NAME             behaviour (names below)
      flags NAME ...          entity flags (names below)
      collide SIDE ...        top bottom left right sprite
      becomes TYPE            transform type (a number or a type name; for
                              bouncers the child type)
      values V0 V1 V2 V3      per-type values
      effect NAME             opacity, additive or subtractive
      sounds KIND=EFFECT ...  create, hit, transform: effect names of
                              content/sfx/effects.txt

"entinfo.dat" is a u16 record count, then one 44-byte record per type from
0 to the highest type; sizes are stored in units of 4 pixels.
"""
import re
import struct

from sprites import SourceError, read_lines

SCRIPTS = {
    "timeout": 1, "anitimeout": 2, "bullet": 3, "bulletout": 4, "breakblock": 5, "starspawn": 6,
    "falldrop": 7, "blockpart": 8, "seedpart": 9, "fruitslot": 10, "bncspawn": 11, "fireworks": 12,
    "spawnspecial": 20, "score": 21, "pupbounce": 22, "itemintro": 23, "streamfire": 24,
    "hero": 30, "bouncer": 38, "head": 40, "tail": 41,
    "rope": 44, "sword": 45, "gun": 46, "harpoon": 47, "platform": 54, "switch": 55,
}
FLAGS = {
    "mirrored": 0x1, "offview": 0x4, "solid": 0x8, "hidden": 0x10, "back": 0x20, "middle": 0x40,
    "front": 0x80, "harmful": 0x100, "weapon": 0x200, "climbable": 0x400, "pickup": 0x800,
    "lowslots": 0x1000, "hero": 0x2000, "realtime": 0x4000,
}
SIDES = {"top": 1, "bottom": 2, "left": 4, "right": 8, "sprite": 16}
EFFECTS = {"none": 0, "opacity": 1, "additive": 2, "subtractive": 3}
RECORD = 44
MAX_TYPES = 300


class EntityType:
    def __init__(self, number, name, where):
        self.number, self.name, self.where = number, name, where
        self.sprite, self.frame = None, 0
        self.size = None
        self.box = (0, 0, 0, 0)
        self.anim = (0, 0)
        self.script = 0
        self.flags = 0
        self.collide = 0
        self.becomes = "0"
        self.values = [0, 0, 0, 0]
        self.effect = 0
        self.sounds = {"create": 0, "hit": 0, "transform": 0}
        # filled by resolve()
        self.sheet_x = self.sheet_y = 0
        self.width = self.height = 16
        self.transform = 0


def parse(path, sound_ids):
    types = {}
    names = {}
    cur = None
    for n, line in read_lines(path):
        words = line.split()
        if not words:
            continue
        where = "%s:%d" % (path, n)
        key, args = words[0], words[1:]
        try:
            if key == "type":
                number = int(args[0])
                if not 0 < number < MAX_TYPES or number in types or args[1] in names:
                    raise SourceError(where + ": type number 1..299 and name, each once")
                cur = EntityType(number, args[1], where)
                types[number], names[args[1]] = cur, cur
            elif cur is None:
                raise SourceError(where + ": a line before the first type")
            elif key == "sprite":
                cur.sprite, _, f = args[0].partition(":")
                cur.frame = int(f or 0)
            elif key == "size":
                w, h = re.fullmatch(r"(\d+)x(\d+)", args[0]).groups()
                cur.size = (int(w), int(h))
            elif key == "box":
                cur.box = tuple(int(a) for a in args)
                if len(cur.box) != 4:
                    raise ValueError
            elif key == "anim":
                cur.anim = (int(args[0]), int(args[1]))
            elif key == "script":
                cur.script = SCRIPTS[args[0]]
            elif key == "flags":
                for a in args:
                    cur.flags |= FLAGS[a]
            elif key == "collide":
                for a in args:
                    cur.collide |= SIDES[a]
            elif key == "becomes":
                cur.becomes = args[0]
            elif key == "values":
                cur.values = [int(a, 0) for a in args]
                if len(cur.values) != 4:
                    raise ValueError
            elif key == "effect":
                cur.effect = EFFECTS[args[0]]
            elif key == "sounds":
                for a in args:
                    kind, _, name = a.partition("=")
                    if kind not in cur.sounds:
                        raise KeyError(kind)
                    cur.sounds[kind] = sound_ids[name]
            else:
                raise SourceError(where + ": unknown key " + key)
        except (KeyError, ValueError, IndexError, AttributeError) as e:
            if isinstance(e, SourceError):
                raise
            raise SourceError("%s: bad %s line (%s)" % (where, key, e)) from None
    return types, names


def resolve(types, names, placements):
    """Sheet positions, sizes and transform types from names."""
    for t in types.values():
        if t.sprite:
            p = placements.get(t.sprite)
            if p is None:
                raise SourceError("%s: no sprite %s" % (t.where, t.sprite))
            t.width, t.height = p.w, p.h
            t.sheet_x = p.x + p.w * t.frame
            if t.flags & FLAGS["mirrored"] and t.anim[0] > 1:
                t.sheet_x += p.w * (t.anim[0] - 1)  # leftward frames start at the last
            t.sheet_y = p.y + p.base * p.h
        if t.size:
            t.width, t.height = t.size
        b = t.becomes
        if b.isdigit():
            t.transform = int(b)
        elif b in names:
            t.transform = names[b].number
        else:
            raise SourceError("%s: becomes %s: no such type" % (t.where, b))


def record(t):
    """The 44-byte file record of a type (sizes in units of 4 pixels)."""
    q = lambda v: v // 4
    top, bottom, left, right = t.box
    return struct.pack(
        "<BBBBHHIIIIHHHHHHHBBBBBB",
        q(top), q(bottom), q(left), q(right), q(t.sheet_x), q(t.sheet_y),
        *[v & 0xFFFFFFFF for v in t.values],
        q(t.width), q(t.height), t.anim[0], t.anim[1], t.script, t.flags, t.transform,
        t.effect, t.collide, t.sounds["create"], t.sounds["hit"], 0, t.sounds["transform"])


def compile_table(types):
    count = max(types) + 1
    out = bytearray(struct.pack("<H", count))
    for n in range(count):
        out += record(types[n]) if n in types else bytes(RECORD)
    return bytes(out)


def unpack(data):
    """The records of an "entinfo.dat" as dictionaries (linter and tests)."""
    count = struct.unpack_from("<H", data)[0]
    out = []
    for i in range(count):
        f = struct.unpack_from("<BBBBHHIIIIHHHHHHHBBBBBB", data, 2 + RECORD * i)
        out.append(dict(zip(
            ("top", "bottom", "left", "right", "sheet_x", "sheet_y", "value0", "value1", "value2", "value3",
             "width", "height", "frames", "ms", "script", "flags", "transform", "effect", "collide",
             "create_sound", "hit_sound", "spare", "transform_sound"), f)))
    return count, out
