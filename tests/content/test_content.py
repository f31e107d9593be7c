"""The content compilers and the linter: the real content lints clean; each
rule of the linter is shown a source (or, for pictures, a compiled result)
that breaks it; the files the compilers write are read back with readers
written here from the formats; the effects' tones are measured by a
spectrum computed here; and a second build gives the same packs as the
build tree's."""
import cmath
import copy
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools", "content"))

import compile_all  # noqa: E402
import entities  # noqa: E402
import levels  # noqa: E402
import lint  # noqa: E402
import sprites  # noqa: E402
from vimage import Canvas  # noqa: E402

CONTENT = os.path.join(ROOT, "content")
_BUILT = []


def built():
    """The real content, compiled once for all tests; tests work on copies."""
    if not _BUILT:
        _BUILT.append(compile_all.compile_content(CONTENT))
    return copy.copy(_BUILT[0])


class Sources:
    """Writes patched copies of single source files to a temporary folder."""

    def __init__(self):
        self.dir = tempfile.TemporaryDirectory()

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def patched(self, rel, old, new):
        with open(os.path.join(CONTENT, rel), encoding="utf-8") as f:
            text = f.read()
        if old not in text:
            raise AssertionError("%r not in %s" % (old, rel))
        return self.write(os.path.basename(rel), text.replace(old, new, 1))


class LintRules(unittest.TestCase):
    def setUp(self):
        self.src = Sources()
        self.addCleanup(self.src.dir.cleanup)

    def with_entities(self, old, new, *more):
        """The content with entities.txt patched: old to new (and more pairs)."""
        b = built()
        path = self.src.patched("entities.txt", old, new)
        for i in range(0, len(more), 2):
            with open(path, encoding="utf-8") as f:
                text = f.read()
            self.assertIn(more[i], text)
            path = self.src.write("entities.txt", text.replace(more[i], more[i + 1], 1))
        ids = {name: n for n, name, _ in b.effects}
        b.types, b.names = entities.parse(path, ids)
        entities.resolve(b.types, b.names, b.placements)
        b.entinfo = entities.compile_table(b.types)
        return b

    def with_level(self, text, instant=False, number=None):
        b = built()
        lv = levels.parse(self.src.write("level.txt", text), b.types, b.names, b.legend)
        group = "instant" if instant else "levels"
        lvs = list(getattr(b, group))
        lvs[(number or lv.number) - 1] = lv
        setattr(b, group, lvs)
        return b

    def assertBreaks(self, rule, b):
        """The rule reports a problem (only that rule runs: the others are
        shown clean on the real content)."""
        found = lint.RULES[rule](b)
        self.assertNotEqual([], found, rule)

    def test_the_real_content_is_clean(self):
        self.assertEqual([], lint.check(built()))

    def test_ranges(self):
        self.assertBreaks("ranges", self.with_entities("type 150 grass\n", "type 150 grass\n  box 256 0 0 0\n"))
        self.assertBreaks("ranges", self.with_entities("type 150 grass\n  sprite grass\n", "type 150 grass\n  size 0x16\n"))
        self.assertBreaks("ranges", self.with_entities("type 150 grass\n", "type 150 grass\n  box 2 0 0 0\n"))
        b = built()
        b.entinfo = b.entinfo[:-1]
        self.assertBreaks("ranges", b)

    def test_state(self):
        self.assertBreaks("state", self.with_entities("  values 0 1 0 0\n  flags hero", "  values 0 1 5 0\n  flags hero"))

    def test_pictures(self):
        b = built()
        b.pictures = dict(b.pictures, **{"logo.bmp": Canvas(320, 200)})
        self.assertBreaks("pictures", b)
        b = built()
        b.packs = dict(b.packs, gfx=[e for e in b.packs["gfx"] if e[0] != "kbkey.png"])
        self.assertBreaks("pictures", b)

    def test_fonts(self):
        b = built()
        b.pictures = dict(b.pictures, **{"font.bmp": Canvas(1024, 14)})
        self.assertBreaks("fonts", b)
        b = built()
        vf = b.pictures["valuefont.bmp"].copy()
        x = 1  # the key column after the first run: the first two runs merge
        vf.put(x, 0, (255, 255, 255))
        b.pictures = dict(b.pictures, **{"valuefont.bmp": vf})
        self.assertBreaks("fonts", b)

    def test_fonts_hold_their_glyphs_in_their_cells(self):
        """Fonts drawn by the compiler with a glyph past its cell: outlined
        digits one row too low for the picture (their outline's last row
        cut off), and a fixed font with a glyph wider than its cell."""
        import fonts
        shapes = fonts.load_shapes(os.path.join(CONTENT, "gfx", "fonts", "digits.txt"))
        gold, ink = [(240, 200, 40)], (26, 20, 35)
        for height, top, clean in ((13, 1, True), (12, 1, False), (12, 0, True), (13, 2, False)):
            b = built()
            pic, boxes = fonts.proportional_font(shapes, height, top, gold, ink)
            b.pictures = dict(b.pictures, **{"valuefont.bmp": pic})
            b.glyph_boxes = dict(b.glyph_boxes, **{"valuefont.bmp": boxes})
            found = lint.RULES["fonts"](b)
            self.assertEqual(clean, found == [], (height, top, found))
        shapes = fonts.load_shapes(os.path.join(CONTENT, "gfx", "fonts", "glyphs.txt"))
        for codes, clean in ((range(32, 127), True), (range(128), False), ([65, 30], False)):
            b = built()
            pic, boxes = fonts.fixed_font(shapes, 8, 12, gold, ink, codes)
            b.pictures = dict(b.pictures, **{"font.bmp": pic})
            b.glyph_boxes = dict(b.glyph_boxes, **{"font.bmp": boxes})
            found = lint.RULES["fonts"](b)
            self.assertEqual(clean, found == [], (codes, found))


    # An "m" of the menu words made bold by widening every ink pixel one
    # column: its stems melt into a block.
    CLOSED_M = ["......", "......", "......", "#####.", "######", "######", "######", "######", "######",
                "######", "......", "......"]

    def menu_glyphs(self, b, code, grid):
        """The menu words' glyphs with the glyph of code drawn as grid."""
        glyphs = dict(b.menu_glyphs["optionstxt.bmp"])
        rows, _ = glyphs[code]
        glyphs[code] = (rows, {(x, y) for y, r in enumerate(grid) for x, ch in enumerate(r) if ch == "#"})
        b.menu_glyphs = dict(b.menu_glyphs, **{"optionstxt.bmp": glyphs})
        return b

    def test_menu_words_keep_every_letter(self):
        """A closed "m" breaks the fonts rule in every row below its top,
        and an "o" with its hole filled breaks it too; the words as compiled
        pass it, and words whose glyphs the compiler did not keep fail."""
        self.assertEqual([], lint.menu_letters(built()))
        found = lint.RULES["fonts"](self.menu_glyphs(built(), ord("m"), self.CLOSED_M))
        self.assertEqual(1, len(found), found)
        self.assertIn("'m'", found[0])
        self.assertIn("rows [3, 4, 5, 6, 7, 8, 9]", found[0])
        filled_o = ["......"] * 3 + [".####.", "######", "######", "######", "######", "######", ".####."] + [
            "......"] * 2
        self.assertNotEqual([], lint.menu_letters(self.menu_glyphs(built(), ord("o"), filled_o)))
        b = built()
        b.menu_glyphs = {}
        self.assertNotEqual([], lint.menu_letters(b))

    def test_the_menu_style_keeps_every_glyph_that_plain_widening_breaks(self):
        """Every glyph of the shapes (not only those the words use now) in
        the menu style keeps its runs, parts and holes; widening every ink
        pixel by one column, the old bold, breaks at least the glyphs with
        a one-pixel gap in a row."""
        import fonts
        shapes = fonts.load_shapes(os.path.join(CONTENT, "gfx", "fonts", "glyphs.txt"))
        b = built()

        def check(draw):
            glyphs = {c: ([rows[y] for y in fonts.menu_rows(rows)], draw(rows)) for c, rows in shapes.items()}
            b.menu_glyphs = {"optionstxt.bmp": glyphs}
            return {chr(int(p.split("glyph ")[1].split()[0])) for p in lint.menu_letters(b)}

        self.assertEqual(set(), check(lambda rows: fonts.menu_mask(rows)[0]))

        def widened(rows):
            tall = [rows[y] for y in fonts.menu_rows(rows)]
            return {(x + d, y) for y, r in enumerate(tall) for x, ch in enumerate(r) if ch == "#" for d in (0, 1)}

        gapped = {chr(c) for c, rows in shapes.items() if 32 < c < 127 and any("#.#" in r for r in rows)}
        self.assertLessEqual(set("mMNWKRQGkrvwx"), gapped)
        self.assertLessEqual(gapped, check(widened))
    def test_colours(self):
        b = built()
        b.palette = sprites.load_palette(self.src.patched("palette.txt", "k  1a1423  ink", "k  fa02fa  ink"))
        self.assertBreaks("colours", b)
        b = built()
        sheet = b.pictures["sheet.bmp"].copy()
        sheet.put(5, 5, (252, 2, 249))
        b.pictures = dict(b.pictures, **{"sheet.bmp": sheet})
        self.assertBreaks("colours", b)

    def test_packs(self):
        b = built()
        sfx = list(b.packs["sfx"])
        sfx[0], sfx[1] = sfx[1], sfx[0]
        b.packs = dict(b.packs, sfx=sfx)
        self.assertBreaks("packs", b)
        b = built()
        b.packs = dict(b.packs, bgm=b.packs["bgm"][:3])
        self.assertBreaks("packs", b)

    def test_records(self):
        self.assertBreaks("records", self.with_entities("type 252 sparkle\n", "type 253 sparkle\n"))
        self.assertBreaks("records", self.with_entities("  sprite rain\n", ""))

    def test_status(self):
        b = built()
        self.assertEqual([], lint.RULES["status"](b))
        b.types = dict(b.types)
        b.types[239] = copy.copy(b.types[239])
        b.types[239].width = 24
        self.assertBreaks("status", b)

    def test_offview(self):
        self.assertBreaks("offview", self.with_entities("  script score\n  flags offview front lowslots",
                                                        "  script score\n  flags front lowslots"))

    def test_hero(self):
        self.assertBreaks("hero", self.with_entities("  becomes lostlife", "  becomes 0"))
        self.assertBreaks("hero", self.with_entities("  flags hero middle", "  flags middle"))
        self.assertBreaks("hero", self.with_entities("  box 8 0 8 8\n  script hero", "  box 8 0 8 8\n  anim 2 100\n  script hero"))

    def test_sheet(self):
        self.assertBreaks("sheet", self.with_entities("type 50 apple\n  sprite apple\n  anim 4 180\n",
                                                      "type 50 apple\n  sprite node\n  size 32x12\n  anim 2 180\n"
                                                      "  flags mirrored\n"))
        self.assertBreaks("sheet", self.with_entities("type 241 icon_time\n  sprite icon_clock\n",
                                                      "type 241 icon_time\n  sprite icon_clock\n  anim 200 100\n"))

    def test_chains(self):
        b = self.with_entities("  flags hidden\n  becomes sparkle", "  flags hidden\n  becomes chain_seed",
                               "type 5 chain_seed\n  flags hidden\n  becomes pop",
                               "type 5 chain_seed\n  flags hidden\n  becomes seedplus")
        self.assertEqual((5, 6), (b.types[6].transform, b.types[5].transform))
        self.assertBreaks("chains", b)

    LEVEL = ('level 1 "Test"\nbackground 1\nmusic 3\ntime 100\ngoal clear\nmap\n' + "B" * 20 + "\n"
             + ("B" + "." * 18 + "B\n") * 13 + "#" * 20 + "\nend\nhero on 2,14\nbouncer_a2 at 160,80\n")

    def test_levels(self):
        self.assertEqual([], lint.level_rules(self.with_level(self.LEVEL)))
        reachable = self.LEVEL.replace("goal clear", "goal collect\ngoalcount 2").replace(
            "B..................B\n####", "B....---...........B\n####") + "ladder cell 4,10 tiles 1x4 param 1\n" \
            "drop at 100,200 param 10\ndrop at 300,150 param 10\n"
        self.assertEqual([], lint.level_rules(self.with_level(reachable)))
        cases = [
            ("no hero", self.LEVEL.replace("hero on 2,14\n", "")),
            ("floating hero", self.LEVEL.replace("hero on 2,14", "hero on 2,12")),
            ("no ceiling", self.LEVEL.replace("BBBBBBBBBBBBBBBBBBBB\n", "B..................B\n", 1)),
            ("no bouncer", self.LEVEL.replace("bouncer_a2 at 160,80\n", "")),
            ("too few drops", self.LEVEL.replace("goal clear", "goal collect\ngoalcount 2") + "drop at 100,200 param 10\n"),
            ("out of reach", self.LEVEL.replace("goal clear", "goal collect\ngoalcount 1") + "drop at 100,100 param 10\n"),
            ("hidden drops", self.LEVEL.replace("goal clear", "goal clearcollect\ngoalcount 1") + "drop at 100,100 param 10\n"),
            ("no dragon", self.LEVEL.replace("goal clear", "goal head")),
            ("no chooser", self.LEVEL.replace("goal clear", "goal waves")),
            ("exit flag", self.LEVEL.replace("goal clear", "goal clear\nflags exit")),
            ("outside", self.LEVEL + "apple at 400,100\n"),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.assertBreaks("levels", self.with_level(text))
        sky = self.LEVEL.replace('level 1 "Test"', 'level 2 "Sky"').replace("goal clear", "goal none")
        self.assertBreaks("levels", self.with_level(sky + "anchor at 100,100\n" * 7, instant=True))
        marathon = self.LEVEL.replace('level 1 "Test"', 'level 3-8 "M"').replace("bouncer_a2 at 160,80", "marker at 100,100 param 1 param2 4")
        self.assertBreaks("levels", self.with_level(marathon, instant=True, number=3))

    def test_backgrounds(self):
        tall = self.LEVEL.replace("background 1", "background 1\nparallax 99").replace(
            "B..................B\n", "B..................B\nB..................B\nB..................B\n"
            "B..................B\nB..................B\nB..................B\nB..................B\n", 1)
        self.assertBreaks("backgrounds", self.with_level(tall))
        self.assertEqual((320, 360), lint.background_rows(50, 20))
        self.assertEqual((360, 360), lint.background_rows(50, 10))

    def test_islands(self):
        b = built()
        b.lands = dict(b.lands, **{"island_sub2.bmp": [("loc0", b.lands["island_sub1.bmp"][0][1])]})
        self.assertBreaks("islands", b)
        b = built()
        (name, blobs), = b.lands["island_sub3.bmp"]
        x, y = b.nodes[name][0]
        sea = [(bx, by, r) for bx, by, r in blobs if (bx - x) ** 2 + (by - y) ** 2 > 60 ** 2]
        b.lands = dict(b.lands, **{"island_sub3.bmp": [(name, sea)]})  # the first node in open water
        self.assertBreaks("islands", b)

    def test_music(self):
        b = built()
        n, name, data = b.songs[0]
        mod = bytearray(data)
        mod[1084 + 2] = (mod[1084 + 2] & 0xF0) | 0x8  # effect 8, panning: the player has none
        mod[1084 + 3] = 0x40
        b.songs = [(n, name, bytes(mod))] + b.songs[1:]
        self.assertBreaks("music", b)
        b = built()
        n, name, data = b.songs[0]
        mod = bytearray(data)
        patterns = max(mod[952:952 + mod[950]]) + 1
        at = 1084 + 1024 * patterns
        for i in range(31):  # the first looped sample lifted by 40
            words, loop_words = struct.unpack_from(">H", mod, 42 + 30 * i)[0], struct.unpack_from(">H", mod, 48 + 30 * i)[0]
            if loop_words > 1:
                for k in range(2 * words):
                    mod[at + k] = min(127, struct.unpack_from("b", mod, at + k)[0] + 40) & 255
                break
            at += 2 * words
        b.songs = [(n, name, bytes(mod))] + b.songs[1:]
        self.assertBreaks("music", b)

    def test_sounds(self):
        b = built()
        name, data = b.packs["sfx"][0]
        bad = data[:12] + b"LIST" + struct.pack("<I", 4) + b"INFO" + data[12:]
        b.packs = dict(b.packs, sfx=[(name, bad)] + b.packs["sfx"][1:])
        self.assertBreaks("sounds", b)
        count = (len(data) - 44) // 2
        samples = struct.unpack_from("<%dh" % count, data, 44)
        for label, change in (("offset", lambda v: v - 2000), ("clipped", lambda v: max(-32767, min(32767, v * 8))),
                              ("too loud", lambda v: 9000 if v >= 0 else -9000),
                              ("too quiet", lambda v: v // 16),
                              ("offset by 0.5%", lambda v: v + 164),
                              ("a peak at -1.7 dBFS", lambda v: 26900 if v == max(samples) else v)):
            b.packs = dict(b.packs, sfx=[(name, data[:44] + struct.pack("<%dh" % count, *map(change, samples)))])
            found = lint.RULES["sounds"](b)
            self.assertNotEqual([], found, label)
        b.packs = dict(b.packs, sfx=[(name, data)])
        self.assertEqual([], lint.RULES["sounds"](b))
        for rate in (22050, 48000, 11025):  # the samples as they are, another rate in the header
            other = data[:24] + struct.pack("<II", rate, 2 * rate) + data[32:]
            b.packs = dict(b.packs, sfx=[(name, other)])
            found = lint.RULES["sounds"](b)
            self.assertTrue(any("%d Hz" % rate in p for p in found), (rate, found))

    def test_model(self):
        b = built()
        data = bytearray(b.logo3ds)
        at = data.find(struct.pack("<H", 0x4120)) + 6
        count = struct.unpack_from("<H", data, at)[0]
        struct.pack_into("<HHH", data, at + 2 + 8 * (count - 1), 0, 0, 0)  # one face gone: a hole
        b.logo3ds = bytes(data)
        self.assertBreaks("model", b)
        b = built()
        b.logo3ds = b.logo3ds[:6] + b.logo3ds[16:]  # no version chunk
        self.assertBreaks("model", b)

    def test_model_closed_and_wound_outwards(self):
        """Boxes written here, face by face: one box is clean; two boxes
        that share one edge (cells touching at a corner), a box with one
        face turned over and a box turned inside out are not."""
        import model3ds

        def box(x0, y0, x1, y1, z0=-8.0, z1=8.0):
            c = lambda i: (x1 if i & 1 else x0, y1 if i & 2 else y0, z1 if i & 4 else z0)
            quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
            out = []
            for p, q, r, t in quads:  # counter-clockwise seen from outside
                out += [(c(p), c(q), c(r)), (c(p), c(r), c(t))]
            return out

        def model(triangles):
            verts, faces = [], {"front": [], "side": [], "back": []}
            for t in triangles:
                faces["side"].append((len(verts), len(verts) + 1, len(verts) + 2))
                verts.extend(t)
            b = built()
            b.logo3ds = model3ds.encode(verts, faces, {k: (1, 2, 3) for k in faces})
            return lint.RULES["model"](b)

        cube = box(0.0, 0.0, 32.0, 32.0)
        self.assertEqual([], model(cube))
        self.assertEqual([], model(cube + box(32.0, 32.0, 64.0, 64.0, 16.0, 24.0)))  # apart: two closed solids
        corner = model(cube + box(32.0, 32.0, 64.0, 64.0))
        self.assertTrue(any("twice the same way" in p for p in corner), corner)
        flipped = [(a, c, b) if i == 3 else (a, b, c) for i, (a, b, c) in enumerate(cube)]
        self.assertNotEqual([], model(flipped))
        inside_out = model([(a, c, b) for a, b, c in cube])
        self.assertTrue(any("inwards" in p for p in inside_out), inside_out)
        self.assertNotEqual([], model(cube[:-1]))  # a hole


class Scenes(unittest.TestCase):
    def test_scenery_keeps_clear_of_the_ways_between_nodes(self):
        import scenes
        cases = [  # box x, y, w, h; way x0, y0, x1, y1; near
            ((40, 40, 16, 16), (0, 48, 100, 48), True),     # across the way
            ((40, 70, 16, 16), (0, 48, 100, 48), False),    # 22 pixels below it
            ((40, 54, 16, 16), (0, 48, 100, 48), True),     # 6 pixels below: within the margin
            ((130, 40, 16, 16), (0, 48, 100, 48), False),   # past its end
            ((90, 90, 16, 16), (0, 0, 100, 100), True),     # on a diagonal
            ((10, 80, 16, 16), (0, 0, 100, 100), False),
            ((50, 50, 8, 8), (60, 60, 60, 60), True),       # a node alone
            ((10, 10, 8, 8), (60, 60, 60, 60), False),
        ]
        for box, way, near in cases:
            self.assertEqual(near, scenes._near_way(*box, way), (box, way))


class Formats(unittest.TestCase):
    """The compiled files read back here from the formats alone."""

    def entries(self, pack):
        return dict(built().packs[pack])

    def test_bmp_layout(self):
        for name, data in self.entries("gfx").items():
            if not name.endswith(".bmp"):
                continue
            with self.subTest(name):
                self.assertEqual(b"BM", data[:2])
                size, _, offset, header, w, h, planes, bits = struct.unpack_from("<IIIIiiHH", data, 2)
                self.assertEqual((len(data), 54, 40, 1, 24), (size, offset, header, planes, bits))
                self.assertGreater(h, 0)  # bottom-up
                self.assertEqual(54 + ((w * 3 + 3) & ~3) * h, len(data))

    def test_png_layout(self):
        for name in ("yarvbanner.png", "kbkey.png"):
            data = self.entries("gfx")[name]
            self.assertEqual(b"\x89PNG\r\n\x1a\n", data[:8])
            at, idat = 8, b""
            while at < len(data):
                n, kind = struct.unpack_from(">I4s", data, at)
                self.assertEqual(zlib.crc32(data[at + 4:at + 8 + n]), struct.unpack_from(">I", data, at + 8 + n)[0])
                if kind == b"IHDR":
                    w, h, depth, ctype, _, _, interlace = struct.unpack_from(">IIBBBBB", data, at + 8)
                    self.assertEqual((8, 6, 0), (depth, ctype, interlace))
                elif kind == b"IDAT":
                    idat += data[at + 8:at + 8 + n]
                at += 12 + n
            raw = zlib.decompress(idat)
            self.assertEqual(h * (1 + 4 * w), len(raw))
            self.assertTrue(all(raw[y * (1 + 4 * w)] == 0 for y in range(h)))

    def test_wav_layout(self):
        for name, data in self.entries("sfx").items():
            riff, size, wave, fmt, fsize, tag, ch, rate, byterate, align, bits, dat, dsize = \
                struct.unpack_from("<4sI4s4sIHHIIHH4sI", data)
            self.assertEqual((b"RIFF", b"WAVE", b"fmt ", 16, 1, 1, 16, b"data"),
                             (riff, wave, fmt, fsize, tag, ch, bits, dat), name)
            self.assertEqual((len(data) - 8, len(data) - 44, rate * 2), (size, dsize, byterate), name)
            self.assertEqual(44100, rate, name)

    def test_mod_layout(self):
        for name, data in self.entries("bgm").items():
            self.assertEqual(b"M.K.", data[1080:1084], name)
            orders = data[952:952 + data[950]]
            patterns = max(orders) + 1
            samples = sum(2 * struct.unpack_from(">H", data, 20 + 30 * i + 22)[0] for i in range(31))
            self.assertEqual(1084 + patterns * 1024 + samples, len(data), name)

    def test_entity_records(self):
        b = built()
        count, recs = entities.unpack(b.entinfo)
        self.assertEqual(len(b.entinfo), 2 + 44 * count)
        hero = recs[100]
        self.assertEqual((30, 4, 0, 31), (hero["script"], hero["transform"], hero["frames"], hero["collide"]))
        self.assertEqual((8, 10), (hero["width"], hero["height"]))  # 32 x 40 in 4-pixel units

    def test_level_records(self):
        b = built()
        for name, data in b.packs["levels"] + b.packs["instant"]:
            head, ents = levels.unpack(data)
            self.assertEqual(316 + 24 * head["count"], len(data), name)
            self.assertIn(100, [e["type"] for e in ents], name)



class Effects(unittest.TestCase):
    """The effects' tones measured from their samples alone: a short-time
    spectrum (Blackman-Harris windows of 1024 samples, a quarter apart),
    in which every bin within 8 bins (345 Hz) of a whole multiple of the
    pitch (its lowest and highest within the window) counts as the tone's;
    what falls elsewhere, against the whole, is what the tone holds off its
    harmonics: partials folded back from above half the rate, a stepped
    envelope."""

    WINDOW, HOP, NEAR = 1024, 256, 8

    # Each effect as it was before its square and saw layers were drawn
    # band-limited: its length in samples and its loudness in dB RMS.
    LOUDNESS = {
        "jump1": (6174, -16.07), "jump2": (6174, -16.18), "hurt": (16758, -13.14), "pop": (5732, -14.04),
        "reveal": (14112, -14.11), "throw": (4850, -17.10), "pickup": (6614, -16.48), "break": (12348, -13.05),
        "complete": (43218, -12.12), "powerup": (16758, -13.29), "refused": (8820, -15.01), "shot": (3968, -17.04),
        "swing": (7496, -18.05), "tick": (1984, -18.48), "tock": (1984, -18.34), "growl": (27342, -12.97),
        "summon": (33516, -12.99), "spit": (11906, -12.91), "storm": (41894, -12.07), "rain": (36162, -14.11),
        "hit": (8378, -13.36), "phaseend": (14112, -12.98), "clang": (10584, -16.77), "logo": (33516, -15.00),
    }

    @staticmethod
    def spectrum(frame):
        """Power of bins 0..n/2 by a radix-2 FFT."""
        n = len(frame)
        a = [complex(v) for v in frame]
        j = 0
        for i in range(1, n):
            bit = n >> 1
            while j & bit:
                j ^= bit
                bit >>= 1
            j ^= bit
            if i < j:
                a[i], a[j] = a[j], a[i]
        size = 2
        while size <= n:
            w = cmath.exp(-2j * math.pi / size)
            for start in range(0, n, size):
                t = 1
                for k in range(size // 2):
                    u, v = a[start + k], a[start + k + size // 2] * t
                    a[start + k], a[start + k + size // 2] = u + v, u - v
                    t *= w
            size *= 2
        return [abs(c) ** 2 for c in a[:n // 2 + 1]]

    def off_harmonics_db(self, samples, pitches, rate=44100):
        """dB of the power off the harmonics of the pitches (functions of the
        time in seconds, giving Hz) against the whole."""
        n = self.WINDOW
        window = [0.35875 - 0.48829 * math.cos(2 * math.pi * i / n) + 0.14128 * math.cos(4 * math.pi * i / n)
                  - 0.01168 * math.cos(6 * math.pi * i / n) for i in range(n)]
        hz = rate / n
        off = whole = 0.0
        for start in range(self.HOP - n, len(samples), self.HOP):
            inside = range(max(0, start), min(len(samples), start + n))
            frame = [0.0] * n
            for i in inside:
                frame[i - start] = samples[i] * window[i - start]
            power = self.spectrum(frame)
            tone = [False] * len(power)
            for pitch in pitches:
                fs = [pitch(i / rate) for i in inside[::8]]
                low, high = min(fs), max(fs)
                k = 1
                while k * low / hz - self.NEAR < len(power):
                    for b in range(max(0, math.floor(k * low / hz) - self.NEAR),
                                   min(len(power), math.ceil(k * high / hz) + self.NEAR + 1)):
                        tone[b] = True
                    k += 1
            whole += sum(power)
            off += sum(p for p, t in zip(power, tone) if not t)
        return 10 * math.log10(max(off, 1e-30) / whole)

    @staticmethod
    def envelope(i, n, attack, release, rate=44100):
        return min(1.0, i / (attack * rate / 1000), (n - i) / (release * rate / 1000))

    def test_the_measure_tells_a_band_limited_square_from_a_sampled_one(self):
        """Its own fixtures: a 1400 Hz square of 45 ms (2 ms attack, 25 ms
        release) summed from its harmonics below 11 kHz passes; the same
        square sampled as it is (its partials above 22,050 Hz fold back)
        does not."""
        n, f = 1984, 1400.0
        summed = [self.envelope(i, n, 2, 25) * sum(math.sin(2 * math.pi * k * f * i / 44100) / k
                                                   for k in range(1, 8, 2)) for i in range(n)]
        sampled = [self.envelope(i, n, 2, 25) * (1 if (f * i / 44100) % 1 < 0.5 else -1) for i in range(n)]
        self.assertLess(self.off_harmonics_db(summed, [lambda t: f]), -38)
        self.assertGreater(self.off_harmonics_db(sampled, [lambda t: f]), -25)

    # What a tone may hold off its harmonics. A triangle's partials fall as
    # 1/k^2, a square's and a saw's as 1/k, so a triangle drawn bare folds
    # back far less: the gliding 3 kHz one below measures -39 dB bare and
    # -47 dB band-limited, and is held to a limit between the two.
    LIMIT, TRIANGLE_LIMIT = -35, -43

    def test_squares_saws_and_triangles_hold_nothing_off_their_harmonics(self):
        """Steady and gliding tones from the synthesiser, each alone, and
        the stored "tick" and "clang" (with its 3,300 Hz sine)."""
        import sfx
        src = Sources()
        self.addCleanup(src.dir.cleanup)
        cases = [  # layer, pitch over time
            ("square f=1400 ms=45 duty=50 r=25 vol=16", lambda t: 1400),
            ("square f=1047 ms=400 duty=30 vib=6,6 d=200 s=60 r=160 vol=36",
             lambda t: 1047 + 6 * math.sin(12 * math.pi * t)),
            ("square f=2200>1800 ms=240 duty=10 r=220 vol=47", lambda t: 2200 - 400 * t / 0.24),
            ("square f=900>2600 ms=200 duty=25 r=60 vol=40", lambda t: 900 + 1700 * t / 0.2),
            ("square arp=988,1319 step=50 ms=150 duty=25 r=50 vol=31", lambda t: (988, 1319)[int(t * 20) % 2]),
            ("saw f=700>1500 ms=200 a=10 r=60 vol=40", lambda t: 700 + 800 * t / 0.2),
            ("saw f=2500 ms=150 r=60 vol=40", lambda t: 2500),
            ("tri f=3000>2000 ms=150 r=60 vol=40", lambda t: 3000 - 1000 * t / 0.15),
            # High enough that a bare one folds back -28 dB.
            ("tri f=6000>4000 ms=150 r=60 vol=40", lambda t: 6000 - 2000 * t / 0.15),
        ]
        for layer, pitch in cases:
            with self.subTest(layer):
                (_, _, layers), = sfx.parse(src.write("one.txt", "1 one " + layer + "\n"))
                limit = self.TRIANGLE_LIMIT if layer.startswith("tri ") else self.LIMIT
                self.assertLess(self.off_harmonics_db(sfx.render(layers), [pitch]), limit)
        stored = {name: data for name, data in built().packs["sfx"]}
        for name, pitches in (("14_tick.wav", [lambda t: 1400]),
                              ("23_clang.wav", [lambda t: 2200 - 400 * t / 0.24, lambda t: 3300])):
            with self.subTest(name):
                data = stored[name]
                samples = struct.unpack_from("<%dh" % ((len(data) - 44) // 2), data, 44)
                self.assertLess(self.off_harmonics_db(samples, pitches), self.LIMIT)

    def test_every_effect_keeps_its_length_and_loudness(self):
        stored = {name[3:-4]: data for name, data in built().packs["sfx"]}
        self.assertEqual(sorted(self.LOUDNESS), sorted(stored))
        for name, (length, rms) in self.LOUDNESS.items():
            with self.subTest(name):
                data = stored[name]
                samples = struct.unpack_from("<%dh" % ((len(data) - 44) // 2), data, 44)
                self.assertEqual(length, len(samples))
                level = 20 * math.log10(math.sqrt(sum(v * v for v in samples) / len(samples)) / 32768)
                self.assertLess(abs(level - rms), 0.5)


class Reproducible(unittest.TestCase):
    @unittest.skipUnless(os.environ.get("VOSTREL_YPACK") and os.environ.get("VOSTREL_PACK_DIR"),
                         "run through CTest, which names the pack tool and the build's packs")
    def test_a_second_build_writes_the_same_packs(self):
        with tempfile.TemporaryDirectory() as out:
            cmd = [sys.executable, os.path.join(ROOT, "tools", "content", "build.py"), "--source", CONTENT,
                   "--out", out, "--packs", os.path.join(out, "res"), "--ypack", os.environ["VOSTREL_YPACK"],
                   "--emulator=" + os.environ.get("VOSTREL_EMULATOR", "")]
            subprocess.run(cmd, check=True)
            for pack in ("gfx", "sfx", "bgm", "misc", "levels", "instant"):
                with open(os.path.join(out, "res", pack + ".ypk"), "rb") as a, \
                        open(os.path.join(os.environ["VOSTREL_PACK_DIR"], pack + ".ypk"), "rb") as b:
                    self.assertEqual(a.read(), b.read(), pack)


if __name__ == "__main__":
    unittest.main()
