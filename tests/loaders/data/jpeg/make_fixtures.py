#!/usr/bin/env python3
"""Makes the JPEG fixtures of the loader tests, once.

The pictures are drawn here (gradients, hard-edged shapes and some grain, so
that every block carries AC coefficients) and encoded by libjpeg-turbo's
cjpeg at each sampling the reader takes (4:4:4, 4:2:2, 4:2:0, 4:4:0, grey),
at odd sizes, with and without restart markers, progressive, at quality 10
without -baseline (an extended frame with 16-bit quantisation tables), and
as red, green and blue components (-rgb: an Adobe segment, transform 0).
Beside each, NAME.ppm (or .pgm) is what libjpeg-turbo's
"djpeg -dct int -nosmooth" makes of it: the reference the tests compare with.
jpegtran's -progressive, -restart 1 and -optimize re-encode some of them
without loss (NAME_jtprog, NAME_jtrst, NAME_jtopt): those must decode to
exactly the pixels of their source. The refused kinds: 4:1:1 and arithmetic
coding from cjpeg, CMYK from ImageMagick, and a sequential frame whose
components come in separate scans from jpegtran -scans.
CI uses the committed files and needs none of these tools.

    CONVERT=convert-im6.q16 tests/loaders/data/jpeg/make_fixtures.py
"""
import os
import random
import subprocess

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = os.environ.get("CONVERT", "convert")


def picture(width, height, grey, seed):
    rng = random.Random(seed)
    out = bytearray()
    for y in range(height):
        for x in range(width):
            shape = ((x // 7 + y // 5) % 3 == 0) and ((x * x + 3 * y * y) % 23 < 14)
            grain = rng.randrange(12)
            r = 230 if shape else (x * 255 // max(1, width - 1) + grain) % 256
            g = 30 if shape else (y * 255 // max(1, height - 1) + grain) % 256
            b = 70 if shape else (128 + 4 * ((x ^ y) & 15) + grain) % 256
            if grey:
                out.append((r * 3 + g * 5 + b * 2) // 10)
            else:
                out += bytes((r, g, b))
    magic = b"P5" if grey else b"P6"
    return magic + b"\n%d %d\n255\n" % (width, height) + bytes(out)


def run(args, data=None):
    return subprocess.run(args, input=data, stdout=subprocess.PIPE, check=True).stdout


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def reference(name, jpeg):
    pnm = run(["djpeg", "-dct", "int", "-nosmooth", "-pnm"], jpeg)
    write(name + (".pgm" if pnm.startswith(b"P5") else ".ppm"), pnm)


COLOUR = picture(37, 27, False, 1)
GREY = picture(35, 19, True, 2)
TALL = picture(17, 17, False, 3)
TINY = picture(1, 1, False, 4)
WIDE = picture(70, 9, False, 5)

# name: (source, cjpeg arguments)
CJPEG = {
    "c444": (COLOUR, ["-quality", "85", "-sample", "1x1", "-baseline"]),
    "c422": (COLOUR, ["-quality", "85", "-sample", "2x1", "-baseline"]),
    "c420": (COLOUR, ["-quality", "85", "-sample", "2x2", "-baseline"]),
    "c440": (COLOUR, ["-quality", "85", "-sample", "1x2", "-baseline"]),
    "grey": (GREY, ["-quality", "90", "-grayscale", "-baseline"]),
    "c420_rst3b": (COLOUR, ["-quality", "75", "-sample", "2x2", "-restart", "3B"]),
    "grey_rst1": (GREY, ["-quality", "75", "-restart", "1"]),
    "c420_q10": (COLOUR, ["-quality", "10", "-sample", "2x2"]),
    "c444_prog": (COLOUR, ["-quality", "80", "-sample", "1x1", "-progressive"]),
    "c420_prog": (COLOUR, ["-quality", "80", "-sample", "2x2", "-progressive"]),
    "grey_prog": (GREY, ["-quality", "80", "-progressive"]),
    "tall420": (TALL, ["-quality", "90", "-sample", "2x2"]),
    "tiny": (TINY, ["-quality", "90", "-sample", "2x2"]),
    "wide422_rst": (WIDE, ["-quality", "95", "-sample", "2x1", "-restart", "1B"]),
    # Red, green and blue stored as they stand: an Adobe segment with
    # transform 0 and no JFIF segment.
    "rgb444": (COLOUR, ["-quality", "85", "-rgb", "-baseline"]),
    "rgb444_prog": (COLOUR, ["-quality", "80", "-rgb", "-progressive"]),
}
# Lossless re-encodings of these sources.
JPEGTRAN = {"_jtprog": ["-progressive"], "_jtrst": ["-restart", "1"], "_jtopt": ["-optimize"]}
RETRANSCODED = ["c444", "c422", "c420", "c440", "grey"]
# Refused: name: (source, cjpeg arguments).
REFUSED = {
    "refused_411": (COLOUR, ["-sample", "4x1"]),
    "refused_arith": (COLOUR, ["-arithmetic"]),
}


def main():
    made = {}
    for name, (source, args) in CJPEG.items():
        made[name] = run(["cjpeg"] + args, source)
        write(name + ".jpg", made[name])
        reference(name, made[name])
    for name in RETRANSCODED:
        for suffix, args in JPEGTRAN.items():
            write(name + suffix + ".jpg", run(["jpegtran"] + args, made[name]))
    for name, (source, args) in REFUSED.items():
        write(name + ".jpg", run(["cjpeg"] + args, source))
    # A sequential frame in three scans of one component each.
    scans = os.path.join(HERE, "noninterleaved.scans")
    with open(scans, "w") as f:
        f.write("0;\n1;\n2;\n")
    try:
        write("refused_noninterleaved.jpg", run(["jpegtran", "-scans", scans], made["c444"]))
    finally:
        os.remove(scans)
    write("refused_cmyk.jpg", run([CONVERT, "ppm:-", "-colorspace", "CMYK", "-quality", "85", "jpg:-"], COLOUR))


if __name__ == "__main__":
    main()
