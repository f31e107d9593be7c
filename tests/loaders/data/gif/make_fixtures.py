#!/usr/bin/env python3
"""Makes the GIF fixtures of the loader tests, once.

Three independent writers make the files: ImageMagick from pictures drawn
here as PAMs (2, 16 and 256 colours, an interlaced picture, a transparent
colour), giflib's gifbuild from the text descriptions below (a frame smaller
than the screen with its own colour table, interlaced and transparent,
behind a NETSCAPE2.0 extension and a comment of two sub-blocks; a frame that
reaches past the screen), and an LZW encoder written here from the format's
rules that lets the string table fill up without a clear code. ImageMagick's
raw RGBA of each file's first frame (8 bits a channel, red first, the
frame's own size) is the expected picture; the frame's place on the screen
is in the tests. CI uses the committed files and needs neither tool.

    CONVERT=convert-im6.q16 tests/loaders/data/gif/make_fixtures.py
"""
import os
import random
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from pictures import pam, run, seeds  # noqa: E402

CONVERT = os.environ.get("CONVERT", "convert")
GIFBUILD = os.environ.get("GIFBUILD", "gifbuild")


def path(name, ext):
    return os.path.join(HERE, name + ext)


TWELVE = [(0, 0, 0), (255, 255, 255), (200, 30, 30), (30, 200, 30), (30, 30, 200), (250, 250, 0),
          (0, 240, 240), (240, 0, 240), (128, 64, 0), (64, 128, 192), (10, 20, 30), (90, 90, 90)]

# name: (width, height, pixel formula, ImageMagick options)
PICTURES = {
    # two colours: the smallest LZW code size
    "c2_w13": (13, 5, lambda x, y: (20, 40, 200, 255) if (3 * x + y) % 5 < 2 else (250, 220, 30, 255), []),
    # twelve colours in a 16-entry table
    "c12_w11": (11, 6, lambda x, y: (*TWELVE[(x * 5 + y * 7) % 12], 255), []),
    # 256 colours, every one of them used
    "c256_w17": (17, 16, lambda x, y: ((x + 17 * y) % 256, (x * 15) % 256, (y * 16 + x) % 256, 255), []),
    # interlaced, ten rows: passes deliver rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9
    "interlaced_w9": (9, 10, lambda x, y: (x * 28, y * 25, ((x + y) % 3) * 100, 255), ["-interlace", "GIF"]),
    # one colour see-through (a graphic control extension)
    "transparent_w7": (7, 5, lambda x, y: (x * 30, y * 50, 100, 0 if (x + y) % 4 == 0 else 255), []),
}

# Files from giflib's own writer.
GIFBUILD_SPECS = {
    # A 5 x 4 interlaced frame at (3, 2) of a 12 x 10 screen, with a local
    # table of eight colours and index 2 see-through; before it a NETSCAPE2.0
    # loop extension and a comment of two sub-blocks.
    "frame_local": """screen width 12
screen height 10
screen colors 4
screen map
\trgb 000 000 000 is .
\trgb 255 000 000 is R
\trgb 000 255 000 is G
\trgb 000 000 255 is B
end

netscape loop 0

comment
first sub-block of the comment
second one
end

graphics control
\tdisposal mode 0
\tuser input flag off
\tdelay 10
\ttransparent index 2
end

image
image left 3
image top 2
image interlaced
image map
\trgb 010 020 030 is a
\trgb 040 050 060 is b
\trgb 070 080 090 is c
\trgb 100 110 120 is d
\trgb 130 140 150 is e
\trgb 160 170 180 is f
\trgb 190 200 210 is g
\trgb 220 230 240 is h
end
image bits 5 by 4
abcde
fghab
cdefg
hhcaa
""",
    # A 4 x 4 frame at (4, 3) of a 6 x 5 screen: only its top-left 2 x 2
    # stand on the screen.
    "frame_overhang": """screen width 6
screen height 5
screen colors 4
screen map
\trgb 010 020 030 is a
\trgb 040 050 060 is b
\trgb 070 080 090 is c
\trgb 100 110 120 is d
end

image
image left 4
image top 3
image bits 4 by 4
abcd
bcda
cdab
dabc
""",
}


def lzw(indices, min_size):
    """GIF LZW codes of indices, packed least significant bit first. After
    the string table fills (4096 codes) no clear code is sent: the rest is
    coded with the full table at 12 bits."""
    clear, end = 1 << min_size, (1 << min_size) + 1
    width, next_code = min_size + 1, end + 1
    table = {(i,): i for i in range(clear)}
    out, held, bits = bytearray(), 0, 0

    def emit(code):
        nonlocal held, bits
        held |= code << bits
        bits += width
        while bits >= 8:
            out.append(held & 0xFF)
            held >>= 8
            bits -= 8

    emit(clear)
    current = (indices[0],)
    for v in indices[1:]:
        candidate = current + (v,)
        if candidate in table:
            current = candidate
            continue
        emit(table[current])
        # The reader adds this string one code later, so the width grows
        # once the code about to be given has reached the limit.
        if next_code >= (1 << width) and width < 12:
            width += 1
        if next_code < 4096:
            table[candidate] = next_code
            next_code += 1
        current = (v,)
    emit(table[current])
    emit(end)
    if bits:
        out.append(held & 0xFF)
    blocks = bytearray([min_size])
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks += bytes([len(chunk)]) + chunk
    return bytes(blocks + b"\x00")


def deferred_clear():
    """64 x 72 pixels of 256 random colours: the table fills after about
    3800 codes and some hundreds more follow without a clear code."""
    rng = random.Random(17)
    w, h = 64, 72
    palette = [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(256)]
    indices = [rng.randrange(256) for _ in range(w * h)]
    screen = b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF7, 0, 0)
    table = b"".join(bytes(c) for c in palette)
    image = b"\x2c" + struct.pack("<HHHHB", 0, 0, w, h, 0) + lzw(indices, 8)
    open(path("deferred_clear", ".gif"), "wb").write(screen + table + image + b"\x3b")
    return [(*palette[i], 255) for i in indices]


def first_frame_rgba(name):
    raw = run(CONVERT, path(name, ".gif") + "[0]", "+repage", "-depth", "8", "rgba:-")
    return [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]


def main():
    for name, (w, h, pixel, options) in PICTURES.items():
        source = path(name, ".pam")
        pam(source, w, h, pixel)
        run(CONVERT, source, *options, path(name, ".gif"))
        os.remove(source)
    for name, spec in GIFBUILD_SPECS.items():
        open(path(name, ".gif"), "wb").write(run(GIFBUILD, stdin=spec.encode()))
    ours = deferred_clear()
    names = list(PICTURES) + list(GIFBUILD_SPECS) + ["deferred_clear"]
    for name in names:
        pixels = first_frame_rgba(name)
        if name == "deferred_clear":
            assert pixels == ours, "ImageMagick reads the encoder's stream otherwise"
        open(path(name, ".rgba"), "wb").write(b"".join(bytes(p) for p in pixels))
    seeds(HERE, ".gif", "fuzz_gif_reader",
          ["c2_w13", "c12_w11", "interlaced_w9", "transparent_w7", "frame_local", "frame_overhang"],
          {"frame_local": 0x54, "transparent_w7": 0xB0})


if __name__ == "__main__":
    main()
