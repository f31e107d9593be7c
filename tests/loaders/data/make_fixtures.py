#!/usr/bin/env python3
"""Makes the BMP fixtures of the loader tests with ImageMagick, once.

Each picture is drawn here as a PPM from a formula, written by ImageMagick as
a BMP, and read back by ImageMagick as raw RGBA (8 bits a channel, the
reference pixels). The top-down file is a bottom-up one with its rows turned
over and its height negated, which ImageMagick does not write itself.
CI uses the committed files and needs no ImageMagick.

    CONVERT=convert-im6.q16 tests/loaders/data/make_fixtures.py
"""
import os
import struct
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = os.environ.get("CONVERT", "convert")


def ppm(path, w, h, colour):
    with open(path, "wb") as out:
        out.write(b"P6\n%d %d\n255\n" % (w, h))
        for y in range(h):
            for x in range(w):
                out.write(bytes(colour(x, y)))


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


TWELVE = [(0, 0, 0), (255, 255, 255), (200, 30, 30), (30, 200, 30), (30, 30, 200), (250, 250, 0),
          (0, 240, 240), (240, 0, 240), (128, 64, 0), (64, 128, 192), (10, 20, 30), (90, 90, 90)]

# name: (width, height, colour formula, ImageMagick options, output format)
PICTURES = {
    # two colours: 1 bit, 13 pixels a row (stride 4)
    "bits1_w13": (13, 5, lambda x, y: (20, 40, 200) if (3 * x + y) % 5 < 2 else (250, 220, 30),
                  ["-type", "Palette"], "BMP3"),
    # twelve colours: 4 bits, 11 pixels a row (stride 8)
    "bits4_w11": (11, 6, lambda x, y: TWELVE[(x * 5 + y * 7) % 12], ["-type", "Palette"], "BMP3"),
    # 63 colours: 8 bits, 9 pixels a row (stride 12)
    "bits8_w9": (9, 7, lambda x, y: (x * 28, y * 36, (x * y * 9) % 256), ["-type", "Palette"], "BMP3"),
    # true colour, 7 pixels a row (stride 24); also what the writer must
    # produce byte for byte from these pixels (72 dots per inch)
    "bits24_w7": (7, 5, lambda x, y: ((x * 40 + y * 7) % 256, (y * 60 + x * 3) % 256, (x * y * 13 + 5) % 256),
                  ["-type", "TrueColor", "-units", "PixelsPerInch", "-density", "72"], "BMP3"),
    # 8 bits behind a 124-byte info header: the palette starts at 138
    "v5_bits8_w9": (9, 4, lambda x, y: (x * 30, 255 - y * 60, (x + y) * 20), ["-type", "Palette"], "BMP"),
}


def top_down(source, target):
    data = bytearray(open(source, "rb").read())
    offset, width, height, bits = struct.unpack_from("<I", data, 10)[0], *struct.unpack_from("<ii", data, 18), \
        struct.unpack_from("<H", data, 28)[0]
    stride = (width * bits + 31) // 32 * 4
    rows = [data[offset + y * stride: offset + (y + 1) * stride] for y in range(height)]
    data[offset: offset + height * stride] = b"".join(reversed(rows))
    struct.pack_into("<i", data, 22, -height)
    open(target, "wb").write(data)


def seeds():
    """Small fixtures as the seed corpora of the two BMP fuzz targets; the
    surface target's first byte picks type, flags and orientation."""
    corpus = os.path.join(HERE, "..", "..", "..", "fuzz", "corpus")
    for target in ("fuzz_bmp_reader", "fuzz_surface_load"):
        os.makedirs(os.path.join(corpus, target), exist_ok=True)
    for control, name in enumerate(["bits1_w13", "bits4_w11", "bits24_w7", "topdown_bits24_w7", "v5_bits8_w9"]):
        data = open(os.path.join(HERE, name + ".bmp"), "rb").read()
        open(os.path.join(corpus, "fuzz_bmp_reader", name), "wb").write(data)
        control = (control * 0x35 + 3) & 0xFF  # spread over types, flags and turns
        open(os.path.join(corpus, "fuzz_surface_load", name), "wb").write(bytes([control]) + data)


def main():
    for name, (w, h, colour, options, form) in PICTURES.items():
        source = os.path.join(HERE, name + ".ppm")
        ppm(source, w, h, colour)
        bmp = os.path.join(HERE, name + ".bmp")
        convert(source, *options, "-compress", "None", "%s:%s" % (form, bmp))
        os.remove(source)
    top_down(os.path.join(HERE, "bits24_w7.bmp"), os.path.join(HERE, "topdown_bits24_w7.bmp"))
    for name in list(PICTURES) + ["topdown_bits24_w7"]:
        bmp = os.path.join(HERE, name + ".bmp")
        convert(bmp, "-depth", "8", "rgba:" + os.path.join(HERE, name + ".rgba"))
    seeds()


if __name__ == "__main__":
    main()
