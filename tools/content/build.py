#!/usr/bin/env python3
"""Builds the game's packs from content/: compiles every source, runs the
linter, writes the compiled files under OUT/stage and the six packs under
PACKS with the pack tool (fixed time stamps, so two builds are identical).

    build.py --source content --out BUILD/content --packs BUILD/res --ypack PATH
             [--emulator CMD] [--contact FILE.png]
"""
import argparse
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import compile_all  # noqa: E402
import lint  # noqa: E402

PACK_TIME = "1735689600"  # 2025-01-01: every entry's time stamps


def write_stage(stage, packs):
    if os.path.isdir(stage):
        shutil.rmtree(stage)
    for pack, files in packs.items():
        folder = os.path.join(stage, pack)
        os.makedirs(folder)
        for name, data in files:
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)


def make_packs(stage, packs, out, ypack, emulator):
    os.makedirs(out, exist_ok=True)
    for pack, files in packs.items():
        target = os.path.join(out, pack + ".ypk")
        if os.path.exists(target):
            os.remove(target)
        cmd = emulator + [ypack, "add", "-t", PACK_TIME, "-v", "VOST", target]
        cmd += [os.path.join(stage, pack, name) for name, _ in files]
        done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.stderr.write(done.stderr.decode(errors="replace"))
            raise SystemExit("content: the pack tool failed on " + target)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--packs")
    ap.add_argument("--ypack")
    ap.add_argument("--emulator", default="")
    ap.add_argument("--contact")
    a = ap.parse_args()
    try:
        built = compile_all.compile_content(a.source)
    except compile_all.SourceError as e:
        raise SystemExit("content: %s" % e)
    problems = lint.check(built)
    if problems:
        for p in problems:
            sys.stderr.write("content lint: %s\n" % p)
        raise SystemExit("content: %d lint error(s)" % len(problems))
    stage = os.path.join(a.out, "stage")
    write_stage(stage, built.packs)
    if a.contact:
        import contact
        contact.write(built, a.contact)
    if a.packs:
        make_packs(stage, built.packs, a.packs, a.ypack, a.emulator.split())


if __name__ == "__main__":
    main()
