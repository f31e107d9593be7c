#!/usr/bin/env python3
"""Writes the seed corpus of the playback fuzz target: recordings built from
the byte format (a header of four little-endian words, records of a type
byte and big-endian fields), with every record type, long frames, a record
cut short and an unknown type. Run from the repository root:
    python3 fuzz/framework/make_seeds.py
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent / "corpus" / "fuzz_playback"


def recording(records, seed=1, capacity=0):
    body = b"".join(records)
    return struct.pack("<IIII", 16, capacity, len(body), seed) + body


def frame(ms):
    return struct.pack(">BB", 0, ms) if ms < 256 else struct.pack(">BH", 1, min(ms, 65535))


def key(down, code):
    return struct.pack(">BH", 3 if down else 2, code)


def stylus(kind, x, y, button=1):
    return struct.pack(">BHHB", {"up": 4, "down": 5, "double": 6}[kind], x + 32768, y + 32768, button)


def move(x, y):
    return struct.pack(">BHH", 7, x + 32768, y + 32768)


def wheel(up):
    return struct.pack(">BB", 8, 1 if up else 0)


SEEDS = {
    "keys": recording([frame(0), key(True, 13), frame(16), frame(17), key(False, 13), frame(16)]),
    "time_warp": recording([frame(16), key(True, 13), frame(40), key(False, 13), key(True, 14), frame(6),
                            key(False, 14), frame(16)]),
    "stylus_wheel": recording([frame(16), stylus("down", 5, 6), move(7, 8), stylus("double", 7, 8, 0),
                               stylus("up", -40, 300, 3), wheel(True), wheel(False), frame(16)]),
    "long_frames": recording([frame(300), frame(65535), frame(255), frame(256)], seed=0xDEADBEEF, capacity=4096),
    "cut_short": recording([frame(16), key(True, 13)[:2]]),
    "unknown_type": recording([frame(16), b"\x09\x00\x10", frame(16)]),
    "empty": recording([]),
}

if __name__ == "__main__":
    ROOT.mkdir(parents=True, exist_ok=True)
    for name, data in SEEDS.items():
        (ROOT / name).write_bytes(data)
