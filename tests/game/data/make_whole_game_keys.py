#!/usr/bin/env python3
"""Writes whole_game.keys, the key script of the whole-game replay test
(tests/game/game_run_test.cpp): start a new game from the title, enter
location 0 and level 1, play it with seeded random walking and a fire key
tapped every 8 frames until the level is won, then back on the map go to the
overview and to the title, enter "qW" as a new high score on the on-screen
keyboard and choose Quit.

The random play is searched, not hand-made: for generator seeds 0, 1, ...
and play lengths of 400, 500, ... frames the script is run headless on the
built game (--seed 1, as the test runs it) until one run ends by itself with
level 1's best score and the high-score entry in "game.cfg". Run it again
after a change to the game or to level 1 that makes the test's replay fail:

    python3 tests/game/data/make_whole_game_keys.py build/release/game/vostrel build/release/res
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile

FRAMES = 4800
START = 1000  # the level has dropped in by then
# Title: Adventure; the map: into location 0, into level 1.
PROLOGUE = [(760, "B"), (850, "B"), (950, "B")]
# On the map after the level: to the overview, to the title; the name on the
# keyboard (Tab row 'q', Shift, 'w', then along to Enter); Quit, the last row.
NAME_KEYS = ["Down", "Right", "B", "Down", "Down", "B", "Up", "Up", "Right", "B", "Down"] + ["Right"] * 20 + ["B"]
QUIT_KEYS = ["Down"] * 7 + ["B"]


def press(lines, frame, key):
    lines.append((frame, "+" + key))
    lines.append((frame + 2, "-" + key))


def script(seed, length):
    r = random.Random(seed)
    lines = []
    for frame, key in PROLOGUE:
        press(lines, frame, key)
    f, held = START, None
    while f < START + length:
        d = r.choice(["Left", "Right", "Left", "Right", None])
        if held:
            lines.append((f, "-" + held))
        if d:
            lines.append((f, "+" + d))
        held = d
        f += r.randint(10, 70)
    if held:
        lines.append((f, "-" + held))
    for t in range(START, START + length, 8):
        press(lines, t, "Y")
    f = START + length + 800  # the tally counted, the map has revealed level 2
    press(lines, f, "R")
    f += 100
    press(lines, f, "R")
    f += 200
    for key in NAME_KEYS:
        press(lines, f, key)
        f += 8
    f += 150
    for key in QUIT_KEYS:
        press(lines, f, key)
        f += 8
    lines.sort(key=lambda line: line[0])
    head = "# Made by make_whole_game_keys.py (generator seed %d, %d frames of play).\n" % (seed, length)
    return head + "".join("%d %s\n" % line for line in lines)


def wins(program, packs, text):
    with tempfile.TemporaryDirectory() as d:
        shutil.copytree(packs, os.path.join(d, "res"))
        with open(os.path.join(d, "keys.txt"), "w") as f:
            f.write(text)
        run = subprocess.run([program, "--headless", "--frames", str(FRAMES), "--seed", "1", "--keys", "keys.txt"],
                             cwd=d, capture_output=True, text=True, env=dict(os.environ, VOSTREL_SOUND="null"))
        cfg = os.path.join(d, "game.cfg")
        if not os.path.exists(cfg) or "headless run of %d frames" % FRAMES in run.stdout:
            return False
        data = open(cfg, "rb").read()
        best = struct.unpack_from("<I", data, 312)[0]
        return best > 0 and b"qW\0" in data[151:231]


def main():
    program, packs = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "whole_game.keys")
    for seed in range(100):
        for length in range(400, 3000, 100):
            text = script(seed, length)
            if wins(program, packs, text):
                open(out, "w").write(text)
                print("%s: seed %d, %d frames of play" % (out, seed, length))
                return
    sys.exit("no key script won level 1")


if __name__ == "__main__":
    main()
