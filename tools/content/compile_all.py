"""Compiles everything under content/ into the entries of the six packs and
keeps what the linter needs to check them."""
import copy
import glob
import os
import re

import entities
import fonts
import levels
import model3ds
import rgba
import scenes
import sfx
import sprites
import tracker
from sprites import SourceError
from vimage import bmp24, png_rgba

LEVEL_COUNT = 50
INSTANT_COUNT = 14


class Built:
    """The compiled content: pack entries and the parsed sources behind them."""

    def __init__(self):
        self.packs = {}  # pack name -> [(entry name, bytes)] in pack order
        self.pictures = {}  # entry name -> Canvas (BMP) or CanvasRGBA (PNG)


def compile_content(root):
    b = Built()
    gfx = os.path.join(root, "gfx")
    b.palette = sprites.load_palette(os.path.join(root, "palette.txt"))

    # sprites and the sheet
    b.sprite_set = sprites.SpriteSet()
    for path in sorted(glob.glob(os.path.join(gfx, "sprites", "*.txt"))):
        b.sprite_set.load(path)
    render = sprites.Renderer(b.palette, b.sprite_set)
    frames = {s.name: render.frames(s) for s in b.sprite_set.sprites}
    b.sheet, b.placements = sprites.build_sheet(b.sprite_set, frames)

    # sounds first: the entity table names them
    b.effects = sfx.parse(os.path.join(root, "sfx", "effects.txt"))
    sound_ids = {name: number for number, name, _ in b.effects}

    b.types, b.names = entities.parse(os.path.join(root, "entities.txt"), sound_ids)
    entities.resolve(b.types, b.names, b.placements)
    b.entinfo = entities.compile_table(b.types)

    # pictures
    b.fonts, b.glyph_boxes, b.menu_glyphs = fonts.build(os.path.join(gfx, "fonts"), b.palette)
    b.pictures.update(b.fonts)
    b.pictures["sheet.bmp"] = b.sheet
    scene_pics, b.nodes, b.lands = scenes.build(gfx, b.palette, frames)
    b.pictures.update(scene_pics)
    b.pictures.update(rgba.build(gfx, b.palette))
    b.logo3ds = model3ds.build(os.path.join(gfx, "logo3d.txt"), b.palette)

    gfx_entries = [("yarvlogo.3ds", b.logo3ds)]
    for name in sorted(b.pictures):
        pic = b.pictures[name]
        gfx_entries.append((name, png_rgba(pic) if name.endswith(".png") else bmp24(pic)))
    b.packs["gfx"] = gfx_entries

    # sounds and music
    b.packs["sfx"] = [("%02d_%s.wav" % (n, name), sfx.wav(sfx.render(layers))) for n, name, layers in b.effects]
    b.songs = []
    for path in sorted(glob.glob(os.path.join(root, "bgm", "*.trk"))):
        m = re.match(r"(\d+)-", os.path.basename(path))
        if not m:
            raise SourceError(path + ": a tune's file name starts with its number and '-'")
        song = tracker.parse(path)
        b.songs.append((int(m.group(1)), os.path.basename(path)[:-4] + ".mod", tracker.compile_song(song)))
    b.songs.sort()
    b.packs["bgm"] = [(name, data) for _, name, data in b.songs]

    b.packs["misc"] = [("entinfo.dat", b.entinfo)]

    b.legend = levels.load_legend(os.path.join(root, "legend.txt"), b.names)
    b.levels = load_levels(os.path.join(root, "levels"), b, LEVEL_COUNT, placeholders=True)
    b.instant = load_levels(os.path.join(root, "instant"), b, INSTANT_COUNT, placeholders=False)
    b.packs["levels"] = [("level%02d.lvl" % lv.number, levels.compile_level(lv, b.types)) for lv in b.levels]
    b.packs["instant"] = [("stage%02d.lvl" % lv.number, levels.compile_level(lv, b.types)) for lv in b.instant]
    return b


def load_levels(folder, b, count, placeholders):
    """Levels 1..count in number order. A source's "level A-B" line makes
    it every level from A to B; with placeholders, the levels no source
    names are copies of placeholder.txt (in the background of their
    location, the exit flag on each location's exit level 8)."""
    found = {}
    template = None
    for path in sorted(glob.glob(os.path.join(folder, "*.txt"))):
        lv = levels.parse(path, b.types, b.names, b.legend)
        if os.path.basename(path) == "placeholder.txt" and placeholders:
            template = lv
            continue
        last = lv.last if lv.last is not None else lv.number
        for n in range(lv.number, last + 1):
            if n in found:
                raise SourceError("%s: level %d is also made by %s" % (path, n, found[n].where))
            copy_lv = copy.copy(lv)
            copy_lv.number = n
            found[n] = copy_lv
    for n in range(1, count + 1):
        if n in found:
            continue
        if template is None:
            raise SourceError("%s: no source makes level %d" % (folder, n))
        lv = copy.copy(template)
        lv.number = n
        lv.name = "%s %d" % (template.name, n)
        lv.background = (n - 1) // 10 + 1
        lv.flags = template.flags | (levels.LEVEL_FLAGS["exit"] if n % 10 == 8 else 0)
        found[n] = lv
    extra = [n for n in found if not 1 <= n <= count]
    if extra:
        raise SourceError("%s: level %d is outside 1..%d" % (folder, extra[0], count))
    return [found[n] for n in sorted(found)]
