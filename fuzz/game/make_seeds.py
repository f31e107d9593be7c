#!/usr/bin/env python3
"""Writes the seed corpora of the game fuzz targets: "entinfo.dat" tables and
level entries built from the record layouts, with the types, scripts and
params whose creation rules and behaviours act at once. Run from the
repository root: python3 fuzz/game/make_seeds.py"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent / "corpus"


def info(top=0, bottom=0, left=0, right=0, sx=0, sy=0, values=(0, 0, 0, 0), w=4, h=4, frames=0, ms=0,
         script=0, flags=0, transform=0, effect=0, collision=0, sound=0, tsound=0):
    return struct.pack("<4BHH4IHHHHHHHBBB2xB", top, bottom, left, right, sx, sy, *values, w, h, frames, ms,
                       script, flags, transform, effect, collision, sound, tsound)


def table(records, count=None):
    return struct.pack("<H", len(records) if count is None else count) + b"".join(records)


def level(entities, count=None, width=20, height=15, goal=0, flags=0, bg=1, music=1, time=60):
    head = bytes(8) + struct.pack("<BBHBBBBHHHBBIIHH", bg, 0, 50, width, height, music, 0,
                                  len(entities) if count is None else count, 0, 100, goal, 0, time, 3, flags, 0)
    body = b"".join(struct.pack("<iiiiHHBB2x", x, y, p, p2, t, tt, tx, ty) for (t, x, y, p, p2, tt, tx, ty) in entities)
    return head + bytes(40) + bytes(240) + body


def write(target, name, data):
    folder = ROOT / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    spawners = [info(script=s, frames=3, ms=40, values=(500, 51, 30, 0), transform=(s * 11) % 300,
                     collision=s % 32, flags=0x0104 if s % 2 else 0x1008) for s in range(13)]
    write("fuzz_entinfo", "scripts_0_12", table(spawners))
    write("fuzz_entinfo", "count_past_data", table(spawners[:3], count=300))
    write("fuzz_entinfo", "transform_cycle",
          table([info()] * 3 + [info(transform=5)] + [info()] + [info(transform=3)] + [info(transform=300)]))
    write("fuzz_entinfo", "script_past_table", table([info(script=64), info(script=0xFFFF, effect=3)]))

    hero = (100, 40, 200, 32, 0, 0, 1, 1)
    write("fuzz_level_record", "hero_and_items",
          b"\x00" + level([hero, (57, 60, 60, 50, 0, 0, 1, 1), (12, 100, 40, 3, 0, 0, 1, 1),
                           (3, 10, 10, 0, 0, 0, 1, 1), (192, 24, 304, 0, 0, 0, 7, 1)]))
    write("fuzz_level_record", "wave_chooser",
          b"\x00" + level([hero, (11, 100, 100, 0, 0, 0, 1, 1), (17, 0, 0, 1, 0, 0, 1, 1),
                           (17, 0, 0, 2, 0, 0, 1, 1)], goal=5))
    write("fuzz_level_record", "marathon_markers",
          bytes([1 | (3 << 1)]) + level([hero] + [(11, 40 * i, 50, i, 20, 0, 1, 1) for i in range(5)]))
    write("fuzz_level_record", "hottour_markers",
          bytes([1 | (4 << 1)]) + level([(11, 40 * i, 50, i % 4, 0, 0, 1, 1) for i in range(6)]))
    write("fuzz_level_record", "bad_params",
          b"\x00" + level([(7, 0, 0, -1, 0, 0, 1, 1), (8, 0, 0, -627, 0, 0, 1, 1), (55, 0, 0, -3, 0, 0, 1, 1),
                           (78, 0, 0, -1, 0, 0, 1, 1), (228, 0, 0, 999, 0, 0, 1, 1), (12, 0, 0, 0x7FFFFFFF, 0, 0, 1, 1),
                           (300, 0, 0, 0, 0, 0, 1, 1), (62, 0x7FFFFFFF, -0x7FFFFFFF, 100, 0, 0xFFFF, 255, 255)]))
    write("fuzz_level_record", "count_past_entry", b"\x00" + level([hero], count=40) + bytes(11))


if __name__ == "__main__":
    main()
