#!/usr/bin/env python3
"""Writes the seed corpora of the pack, LZW and ini fuzz targets.

Independent of the engine: packs from the format tables with hashlib's MD5
for the header checksum, LZW streams from an encoder written from the
stream rules, zlib streams from zlib. Run from the repository root:
    python3 fuzz/corpus/make_seeds.py
"""
import hashlib
import os
import struct
import zlib

ROOT = os.path.dirname(os.path.abspath(__file__))


def lzw(src):
    """The engine's LZW stream of src, or None when it does not pay."""
    out = bytearray(16)
    state = {"held": 0, "bits": 0, "width": 9}

    def emit(code):
        state["held"] = (state["held"] << state["width"]) | code
        state["bits"] += state["width"]
        while state["bits"] >= 8:
            state["bits"] -= 8
            out.append((state["held"] >> state["bits"]) & 0xFF)
        state["held"] &= (1 << state["bits"]) - 1

    codes, entries, limit = {}, 0, 512
    current = src[:1]
    code_of = lambda s: s[0] if len(s) == 1 else codes[s]
    for i in range(1, len(src)):
        candidate = current + src[i:i + 1]
        if len(candidate) <= 191 and entries > 0 and candidate in codes:
            current = candidate
            continue
        if 256 + entries <= 4000:
            codes.setdefault(candidate, 256 + entries)
            entries += 1
        emit(code_of(current))
        if entries + 255 >= 4000:
            codes, entries, limit, state["width"] = {}, 0, 512, 9
        if entries + 255 >= limit:
            limit *= 2
            state["width"] += 1
        if len(out) + 6 >= len(src):
            return None
        current = src[i:i + 1]
    emit(code_of(current))
    if state["bits"]:
        out.append((state["held"] << (8 - state["bits"])) & 0xFF)
    struct.pack_into("<II", out, 8, len(out), len(src))
    return bytes(out)


def quick_checksum(header):
    text = hashlib.md5(header).hexdigest().encode()
    return (struct.unpack("<I", text[5:9])[0] + 692792) & 0xFFFFFFFF


def ypk2(entries, vendor=b"SEED"):
    """entries: (name, stored bytes, original size, method)."""
    header = bytearray(b"YPK2" + vendor + struct.pack("<IB3xIIH2x", 28, 200, len(entries), 0, 0))
    body, positions = bytearray(), []
    for name, stored, size, method in entries:
        positions.append(28 + len(body))
        body += struct.pack("<I64sIIIB3xII", 92, name, 0, size, len(stored), method, 1000, 2000) + stored
    struct.pack_into("<I", header, 20, quick_checksum(bytes(header)))
    return bytes(header) + bytes(body) + b"".join(struct.pack("<I", p) for p in positions)


def ypck(entries, vendor=b"OLDP"):
    out = bytearray(b"YPCK" + vendor + bytes(8) + struct.pack("<I", len(entries)) + bytes(12))
    data = 32 + 152 * len(entries)
    body = bytearray()
    for name, stored, size, method in entries:
        out += struct.pack("<128sIIII8x", name, data + len(body), size, len(stored), method)
        body += stored
    return bytes(out + body)


def write(target, name, data):
    folder = os.path.join(ROOT, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


text = b"the hero jumps over a crate and finds coins near island five\n" * 20
runs = b"A" * 300 + b"B" * 200 + b"AB" * 100

write("fuzz_lzw_expander", "one_byte", lzw(b"A"))
write("fuzz_lzw_expander", "text", lzw(text))
write("fuzz_lzw_expander", "runs", lzw(runs))
write("fuzz_lzw_expander", "bare_header", lzw(text)[:16])

write("fuzz_pack_reader", "ypk2_mixed", ypk2([
    (b"stored.txt", b"plain bytes", 11, 0),
    (b"level.dat", lzw(text), len(text), 1),
    (b"title.png", zlib.compress(runs), len(runs), 2),
    (b"empty", b"", 0, 0),
]))
write("fuzz_pack_reader", "ypk2_empty", ypk2([]))
write("fuzz_pack_reader", "ypck", ypck([
    (b"gfx\\font.bmp", lzw(runs), len(runs), 1),
    (b"snd/jump.wav", b"RIFF....", 8, 0),
]))

write("fuzz_ini_parser", "crlf", b"# settings\r\nkey1 = value1\r\nkey2=value2\r\n\r\n; done\r\n")
write("fuzz_ini_parser", "quotes", b'q = "a b # c"\nk = one = two\n"spaced key" = " v "\nlonely\n = x\n')
write("fuzz_ini_parser", "lone_lf", b"key=value\nnext=1\nlast=\"unterminated\n")
