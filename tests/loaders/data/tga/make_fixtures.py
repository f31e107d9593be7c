#!/usr/bin/env python3
"""Makes the TGA fixtures of the loader tests, once.

Each picture is drawn here as a PAM from a formula and written by ImageMagick
as an uncompressed TGA (every image type, depth and row order it writes, with
an image ID from the picture's comment); ImageMagick's raw RGBA of the file
is the expected picture (8 bits a channel, red first, upright). A few files are then
edited here into kinds ImageMagick does not write: a 32-bit colour map with a
first-entry offset, 16-bit pixels with the top bit set, 32-bit pixels without
attribute bits. Where the reader's rules depart from ImageMagick's decoding,
the expected pixels are worked out here from the file's bytes by those rules
(and checked against ImageMagick's where they agree):
  - 16 bits: each 5-bit channel shifted left by 3, the low bits left 0 (at
    most 248); bit 15 ignored, alpha 255;
  - 32 bits: alpha is the fourth byte whatever the attribute bits say.
The run-length files (types 9, 10, 11) are kept to be refused.
CI uses the committed files and needs no ImageMagick.

    CONVERT=convert-im6.q16 tests/loaders/data/tga/make_fixtures.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from pictures import pam, run, seeds  # noqa: E402

CONVERT = os.environ.get("CONVERT", "convert")


def convert(*args):
    return run(CONVERT, *args)


def opaque(colour):
    return lambda x, y: (*colour(x, y), 255)


NINE = [(0, 0, 0), (255, 255, 255), (200, 30, 30), (30, 200, 30), (30, 30, 200), (250, 250, 0),
        (0, 240, 240), (240, 0, 240), (128, 64, 0)]

# name: (width, height, pixel formula, ImageMagick options)
PICTURES = {
    # true colour, bottom-up, with a 14-byte image ID
    "tc24_bottom_id": (7, 5, opaque(lambda x, y: ((x * 40 + y * 7) % 256, (y * 60 + x * 3) % 256, (x * y * 13 + 5) % 256)),
                       ["-type", "TrueColor", "-set", "comment", "vostrel tga id"]),
    # true colour, top-down
    "tc24_top": (7, 5, opaque(lambda x, y: ((x * 33 + 9) % 256, (x * y * 17) % 256, (y * 50 + 20) % 256)),
                 ["-type", "TrueColor", "-orient", "TopLeft"]),
    # 32 bits with alpha (8 attribute bits), bottom-up
    "tc32_bottom": (9, 4, lambda x, y: ((x * 28) % 256, (y * 70) % 256, (x * y * 9) % 256, (x * 31 + y * 5) % 256),
                    ["-type", "TrueColorAlpha"]),
    # 16 bits (5 bits a channel), top-down
    "tc16_top": (9, 4, opaque(lambda x, y: ((x * 29) % 256, (y * 83) % 256, ((x + y) * 23) % 256)),
                 ["-type", "TrueColor", "-depth", "5", "-orient", "TopLeft"]),
    # nine colours through a 24-bit colour map, bottom-up, with an ID
    "cm8_bottom_id": (11, 6, opaque(lambda x, y: NINE[(x * 5 + y * 7) % 9]),
                      ["-type", "Palette", "-set", "comment", "map"]),
    # grey, top-down
    "grey8_top": (13, 3, opaque(lambda x, y: ((x * 19 + y * 80) % 256,) * 3),
                  ["-type", "Grayscale", "-orient", "TopLeft"]),
}
# Run-length files (types 9, 10, 11), written by ImageMagick from these.
RUN_LENGTH = {"rle_colourmapped": "cm8_bottom_id", "rle_truecolour": "tc24_top", "rle_grey": "grey8_top"}


def path(name, ext):
    return os.path.join(HERE, name + ext)


def write(name, data):
    open(path(name, ".tga"), "wb").write(data)


def rgba_of(words):
    return b"".join(bytes(w) for w in words)


def rows_upright(header, pixels):
    """The file's rows in picture order (top first)."""
    w, h, depth, descriptor = struct.unpack_from("<HHBB", header, 12)
    stride = w * depth // 8
    rows = [pixels[y * stride:(y + 1) * stride] for y in range(h)]
    return rows if descriptor & 0x20 else rows[::-1]


def part_16(data):
    """16-bit pixels by the reader's rule: channels << 3, bit 15 ignored."""
    out = []
    offset = 18 + data[0]
    for row in rows_upright(data[:18], data[offset:]):
        for x in range(0, len(row), 2):
            v = row[x] | row[x + 1] << 8
            out.append((((v >> 10) & 31) << 3, ((v >> 5) & 31) << 3, (v & 31) << 3, 255))
    return out


def part_32(data):
    out = []
    offset = 18 + data[0]
    for row in rows_upright(data[:18], data[offset:]):
        for x in range(0, len(row), 4):
            b, g, r, a = row[x:x + 4]
            out.append((r, g, b, a))
    return out


def imagemagick_rgba(name):
    # ImageMagick keeps the stored row order as a tag; -auto-orient stands
    # the picture upright by it.
    raw = convert(path(name, ".tga"), "-auto-orient", "-depth", "8", "rgba:-")
    return [tuple(raw[i:i + 4]) for i in range(0, len(raw), 4)]


def main():
    for name, (w, h, pixel, options) in PICTURES.items():
        source = path(name, ".pam")
        pam(source, w, h, pixel)
        convert(source, *options, "-compress", "None", path(name, ".tga"))
        os.remove(source)
    for name, picture in RUN_LENGTH.items():
        convert(path(picture, ".tga"), "-compress", "RLE", path(name, ".tga"))

    expected = {name: imagemagick_rgba(name) for name in PICTURES}

    # 16 bits: ImageMagick repeats the top bits in the low three; the reader
    # leaves them 0. Same top five bits, else the fixture is wrong.
    tc16 = open(path("tc16_top", ".tga"), "rb").read()
    ours = part_16(tc16)
    assert all((a >> 3) == (b >> 3) for p, q in zip(ours, expected["tc16_top"]) for a, b in zip(p, q))
    expected["tc16_top"] = ours

    # 16 bits with bit 15 set on every other pixel and one attribute bit:
    # bit 15 is not alpha to the reader.
    data = bytearray(tc16)
    data[17] |= 1
    offset = 18 + data[0]
    for i in range(offset, len(data) - 1, 4):
        data[i + 1] |= 0x80
    write("tc16_bit15", bytes(data))
    expected["tc16_bit15"] = part_16(bytes(data))
    assert expected["tc16_bit15"] == ours

    # 32 bits: ImageMagick's alpha is the fourth byte here (8 attribute
    # bits); with the attribute bits cleared the reader still takes it.
    tc32 = open(path("tc32_bottom", ".tga"), "rb").read()
    assert part_32(tc32) == expected["tc32_bottom"]
    data = bytearray(tc32)
    data[17] &= 0xF0
    write("tc32_noattr", bytes(data))
    expected["tc32_noattr"] = part_32(bytes(data))

    # A 32-bit colour map whose entries stand at 16 and up: the map of
    # cm8_bottom_id with an alpha per entry, every index moved up by 16.
    cm = bytearray(open(path("cm8_bottom_id", ".tga"), "rb").read())
    id_length, length, entry = cm[0], struct.unpack_from("<H", cm, 5)[0], cm[7]
    assert cm[1] == 1 and cm[2] == 1 and entry == 24
    start = 18 + id_length
    entries = [cm[start + 3 * i:start + 3 * i + 3] for i in range(length)]
    alphas = [(255 - 29 * i) % 256 for i in range(length)]
    new_map = b"".join(bytes(e) + bytes([a]) for e, a in zip(entries, alphas))
    pixels = bytes(v + 16 for v in cm[start + 3 * length:])
    header = bytearray(cm[:18])
    struct.pack_into("<HHB", header, 3, 16, length, 32)
    data = bytes(header) + cm[18:start] + new_map + pixels
    write("cm8_map32_first16", data)
    colours = {i + 16: (e[2], e[1], e[0], a) for i, (e, a) in enumerate(zip(entries, alphas))}
    w, h = struct.unpack_from("<HH", header, 12)
    expected["cm8_map32_first16"] = [colours[v] for row in rows_upright(header, pixels) for v in row]
    # The same picture through ImageMagick's own reading of the map's colours.
    assert [p[:3] for p in expected["cm8_map32_first16"]] == [p[:3] for p in expected["cm8_bottom_id"]]

    for name, words in expected.items():
        open(path(name, ".rgba"), "wb").write(rgba_of(words))
    seeds(HERE, ".tga", "fuzz_tga_reader",
          ["tc24_bottom_id", "tc32_bottom", "tc16_top", "cm8_map32_first16", "grey8_top"],
          {"tc16_top": 0x5A, "cm8_map32_first16": 0x93})


if __name__ == "__main__":
    main()
