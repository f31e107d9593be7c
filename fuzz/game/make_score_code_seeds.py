#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_score_code: the game's layout with codes of
both tables, a layout with blanks and capitals, a short code and a layout
without 's'. Run from the repository root: python3 fuzz/game/make_score_code_seeds.py"""
import pathlib

FOLDER = pathlib.Path(__file__).resolve().parent.parent / "corpus" / "fuzz_score_code"
LAYOUT = b"uCTsCsssCssCssCsssCsCssCsssCCssCsssCssCC"


def seed(name, layout, code, table=0):
    FOLDER.mkdir(parents=True, exist_ok=True)
    (FOLDER / name).write_bytes(bytes([len(layout) | (table << 7)]) + layout + code)


seed("normal_2500", LAYOUT, b"878BDF7074")
seed("instant_2500", LAYOUT, b"4D0E1FCA94", table=1)
seed("spaced_layout", b"u c t s C s s s", b"12")
seed("short_code", LAYOUT, b"878BD")
seed("no_s", b"uCTC", b"0")
