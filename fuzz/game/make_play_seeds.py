#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_play: level entries with the hero, walls,
ladders, bouncers and weapons, and steps of keys. Run from the repository
root: python3 fuzz/game/make_play_seeds.py"""
import pathlib
import struct

FOLDER = pathlib.Path(__file__).resolve().parent.parent / "corpus" / "fuzz_play"


def level(entities, width=20, height=15, goal=0, time=60):
    head = bytes(8) + struct.pack("<BBHBBBBHHHBBIIHH", 1, 0, 50, width, height, 1, 0, len(entities), 0, 100, goal, 0,
                                  time, 3, 0, 0)
    body = b"".join(struct.pack("<iiiiHHBB2x", x, y, p, p2, t, tt, tx, ty) for (t, x, y, p, p2, tt, tx, ty) in entities)
    return head + bytes(40) + bytes(240) + body


def seed(name, kind, keys, entities, **header):
    FOLDER.mkdir(parents=True, exist_ok=True)
    (FOLDER / name).write_bytes(bytes([kind, len(keys)]) + bytes(keys) + level(entities, **header))


def main():
    hero = (100, 160, 200, 32, 0, 0, 1, 1)
    floor = (150, 160, 232, 0, 0, 0, 20, 1)
    seed("hero_fires", 0x05, [0, 16, 0, 16, 4, 4, 32, 0, 8, 8, 16, 1, 1, 1, 0, 64, 16],
         [hero, floor, (125, 100, 60, 1, 0, 61, 1, 1), (128, 220, 40, 6, 0, 0, 1, 1), (155, 40, 160, 1, 0, 0, 1, 5)],
         goal=1)
    seed("endurance", 0x00 | 0x80, [16, 4, 8, 32, 16, 128, 129, 2, 16] * 4, [hero, floor], width=15, height=20)
    seed("weapons_in_the_air", 0x49, [32, 48, 16, 16, 0, 64, 16, 16, 16],
         [hero, floor, (75, 160, 100, 0, 0, 0, 1, 1), (78, 160, 180, 0, 0, 0, 1, 1), (228, 160, 170, 0, 0, 0, 1, 1)])
    seed("falls_off", 0x02, [4] * 40, [hero, (150, 40, 232, 0, 0, 0, 3, 1)], time=1)


if __name__ == "__main__":
    main()
