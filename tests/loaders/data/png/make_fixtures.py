#!/usr/bin/env python3
"""Makes the PNG fixtures of the loader tests, once.

Most files are written here by a small PNG encoder of our own (Python's
zlib), which controls what a general tool would not: every colour type and
bit depth, tRNS, Adam7 at sizes from 1x1 to 33x17, each row's filter (the
rows cycle through all five), image data split over several IDATs, and the
files that only this engine reads. Three more are written by ImageMagick
with its adaptive filtering (an Adam7 file, a palette file and a 16-bit
RGBA file, with the ancillary chunks it adds). Beside each PNG, NAME.rgba holds the expected pixels, 8 bits a
channel:
  - for standard files, what libpng gives with expand, strip-16, grey-to-RGB
    and tRNS-to-alpha (the native tests check libpng against these files);
  - for the files marked "engine" (their names start with "x_"), what this
    engine's rules give where libpng differs or refuses: tRNS keys compared
    on the high bytes of 16-bit samples, a key applied to pictures with an
    alpha channel, grey with alpha below 8 bits, colour types 1, 5 and 7
    read as palette pictures, IDATs with other chunks between them.
CI uses the committed files and needs neither this script nor ImageMagick.

    CONVERT=convert-im6.q16 tests/loaders/data/png/make_fixtures.py
"""
import os
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
CONVERT = os.environ.get("CONVERT", "convert")

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
WIDEN = {1: [0, 255], 2: [0, 0x55, 0xAA, 0xFF], 4: [n * 17 for n in range(16)]}


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def channels(colour_type):
    return 1 if colour_type & 1 else {0: 1, 2: 3, 4: 2, 6: 4}[colour_type & 6]


def pack_row(samples, depth):
    """Samples of one row at depth bits, most significant bits first."""
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc, bits = (acc << depth) | s, bits + depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def filter_row(kind, row, prior, unit):
    out = bytearray([kind])
    for i, x in enumerate(row):
        a = row[i - unit] if i >= unit else 0
        b = prior[i] if prior is not None else 0
        c = prior[i - unit] if prior is not None and i >= unit else 0
        predictor = [0, a, b, (a + b) >> 1, paeth(a, b, c)][kind]
        out.append((x - predictor) & 0xFF)
    return bytes(out)


def encode(width, height, colour_type, depth, pixel, plte=None, trns=None, interlace=0, idat_parts=1,
           between=None, seed=0):
    """pixel(x, y) gives the tuple of samples of one pixel."""
    n = channels(colour_type)
    unit = max(1, depth * n // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw, counter = bytearray(), seed
    for x0, y0, dx, dy in passes:
        xs, ys = list(range(x0, width, dx)), list(range(y0, height, dy))
        if not xs or not ys:
            continue
        prior = None
        for y in ys:
            row = pack_row([s for x in xs for s in pixel(x, y)], depth)
            raw += filter_row(counter % 5, row, prior, unit)
            counter += 1
            prior = row
    stream = zlib.compress(bytes(raw), 9)
    step = -(-len(stream) // idat_parts)
    parts = [stream[i:i + step] for i in range(0, len(stream), step)]
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                                                            interlace))
    if plte is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    for i, part in enumerate(parts):
        if i and between is not None:
            out += chunk(between, b"between the image data")
        out += chunk(b"IDAT", part)
    return out + chunk(b"IEND", b"")


def expected(width, height, colour_type, depth, pixel, plte=None, trns=None, high_byte_key=True):
    """The delivered pixels, R G B A bytes. The key is compared on the 8-bit
    values (the engine's rule); standard fixtures are chosen so that libpng's
    exact comparison gives the same."""
    n = channels(colour_type)
    key = None
    if trns is not None and not colour_type & 1:
        values = struct.unpack(">%dH" % (len(trns) // 2), trns)
        key = tuple(to8(v, depth) for v in values)
    out = bytearray()
    for y in range(height):
        for x in range(width):
            s = pixel(x, y)
            if colour_type & 1:
                r, g, b = plte[s[0]] if s[0] < len(plte) else (0, 0, 0)
                a = trns[s[0]] if trns is not None and s[0] < len(trns) else 255
            else:
                v = [to8(c, depth) for c in s]
                r, g, b = (v[0], v[0], v[0]) if n <= 2 else v[:3]
                a = v[n - 1] if n in (2, 4) else 255
                if key is not None and (r, g, b) == (key * 3 if len(key) == 1 else key):
                    a = 0
            out += bytes((r, g, b, a))
    return bytes(out)


def to8(v, depth):
    return WIDEN[depth][v & ((1 << depth) - 1)] if depth < 8 else v >> 8 if depth == 16 else v


def top(depth):
    return (1 << depth) - 1


# Sample formulas: every pixel differs from its neighbours so that each filter
# matters, and every value range is crossed.
def grey(depth, k=1):
    return lambda x, y: ((x * 3 + y * 5 * k + x * y) % (top(depth) + 1),)


def grey16(x, y):
    return ((x * 7919 + y * 104729 + x * y * 31) & 0xFFFF,)


def colour(depth):
    if depth == 16:
        return lambda x, y: ((x * 4099 + y * 257) & 0xFFFF, (y * 6151 + x * 13) & 0xFFFF, (x * y * 977 + 5) & 0xFFFF)
    return lambda x, y: ((x * 23 + y * 7) & 255, (y * 41 + x * 3) & 255, (x * y * 13 + 5) & 255)


def with_alpha(f, depth):
    return lambda x, y: f(x, y) + (((x + y) * (37 if depth == 8 else 9473) + 11) & top(depth),)


def index(count):
    return lambda x, y: ((x * 5 + y * 3 + x * y) % count,)


def palette(count):
    return [((i * 67) & 255, (i * 29 + 100) & 255, (255 - i * 13) & 255) for i in range(count)]


def ga(depth):
    return lambda x, y: ((x + 2 * y) % (top(depth) + 1), (x * 3 + y) % (top(depth) + 1))


# name: (width, height, colour type, depth, pixel, options)
FIXTURES = {
    "g1": (13, 7, 0, 1, grey(1), {}),
    "g2": (11, 5, 0, 2, grey(2), {}),
    "g4": (9, 6, 0, 4, grey(4), {}),
    "g8": (17, 9, 0, 8, grey(8), {}),
    "g16": (7, 5, 0, 16, grey16, {}),
    "ga8": (8, 6, 4, 8, with_alpha(grey(8), 8), {}),
    "ga16": (5, 5, 4, 16, with_alpha(grey16, 16), {}),
    "rgb8": (13, 9, 2, 8, colour(8), {"idat_parts": 3}),
    "rgb16": (6, 7, 2, 16, colour(16), {}),
    "rgba8": (11, 8, 6, 8, with_alpha(colour(8), 8), {}),
    "rgba16": (7, 6, 6, 16, with_alpha(colour(16), 16), {}),
    "p1": (13, 5, 3, 1, index(2), {"plte": palette(2)}),
    "p2": (9, 5, 3, 2, index(4), {"plte": palette(4)}),
    "p4": (10, 6, 3, 4, index(16), {"plte": palette(16)}),
    "p8": (12, 7, 3, 8, index(200), {"plte": palette(256)}),
    # tRNS: palette alpha shorter than the palette; grey and colour keys
    "p8_trns": (12, 7, 3, 8, index(40), {"plte": palette(40), "trns": bytes((i * 41) & 255 for i in range(25))}),
    "p4_trns": (10, 6, 3, 4, index(16), {"plte": palette(16), "trns": bytes([0, 128, 255, 7])}),
    "g8_trns": (17, 9, 0, 8, grey(8), {"trns": struct.pack(">H", 28)}),
    "g2_trns": (11, 5, 0, 2, grey(2), {"trns": struct.pack(">H", 2)}),
    "g16_trns": (7, 5, 0, 16, grey16, {"trns": struct.pack(">H", grey16(3, 2)[0])}),
    "rgb8_trns": (13, 9, 2, 8, lambda x, y: colour(8)(x % 4, y % 3), {"trns": struct.pack(">3H", *colour(8)(1, 2))}),
    "rgb16_trns": (6, 7, 2, 16, lambda x, y: colour(16)(x % 3, y % 2), {"trns": struct.pack(">3H", *colour(16)(2, 1))}),
    # Adam7 from 1x1 to 33x17
    "i1x1_rgba8": (1, 1, 6, 8, with_alpha(colour(8), 8), {"interlace": 1}),
    "i2x3_g8": (2, 3, 0, 8, grey(8), {"interlace": 1}),
    "i3x2_rgb16": (3, 2, 2, 16, colour(16), {"interlace": 1}),
    "i4x4_g4_trns": (4, 4, 0, 4, grey(4), {"interlace": 1, "trns": struct.pack(">H", 5)}),
    "i5x5_p4": (5, 5, 3, 4, index(11), {"interlace": 1, "plte": palette(11)}),
    "i8x8_rgb8": (8, 8, 2, 8, colour(8), {"interlace": 1}),
    "i9x9_ga8": (9, 9, 4, 8, with_alpha(grey(8), 8), {"interlace": 1}),
    "i17x33_p2": (17, 33, 3, 2, index(4), {"interlace": 1, "plte": palette(4)}),
    "i33x17_g1": (33, 17, 0, 1, grey(1, 3), {"interlace": 1}),
    "i33x17_rgba8": (33, 17, 6, 8, with_alpha(colour(8), 8), {"interlace": 1, "idat_parts": 2}),
    # The engine's own rules, where libpng differs or refuses.
    "x_rgb16_key_high_bytes": (6, 4, 2, 16, lambda x, y: ((0x1200 + x * 0x31) & 0xFFFF, 0x3456 + y, 0x5678),
                               {"trns": struct.pack(">3H", 0x1201, 0x3401, 0x5601)}),
    "x_rgba8_key": (7, 3, 6, 8, lambda x, y: (x * 40, 50, 60, 200 - y * 20) if x % 2 else (10, 20, 30, 100 + x),
                    {"trns": struct.pack(">3H", 10, 20, 30)}),
    "x_ga8_key": (5, 4, 4, 8, lambda x, y: ((x + y) * 3, 77 + x), {"trns": struct.pack(">H", 6)}),
    "x_ga1": (13, 3, 4, 1, ga(1), {}),
    "x_ga2": (9, 4, 4, 2, ga(2), {}),
    "x_ga4": (6, 5, 4, 4, ga(4), {"interlace": 1}),
    "x_type1": (7, 3, 1, 8, index(5), {"plte": palette(5)}),
    "x_type5": (9, 3, 5, 4, index(6), {"plte": palette(6), "trns": bytes([255, 0, 128])}),
    "x_type7": (6, 4, 7, 2, index(4), {"plte": palette(4)}),
    "x_idat_between": (13, 9, 2, 8, colour(8), {"idat_parts": 3, "between": b"tEXt"}),
}


def write(name, data, rgba):
    open(os.path.join(HERE, name + ".png"), "wb").write(data)
    open(os.path.join(HERE, name + ".rgba"), "wb").write(rgba)


def imagemagick():
    """Three files from ImageMagick; their pixels are the source's."""
    w, h = 19, 13
    src = os.path.join(HERE, "source.pam")
    pix = [((x * 13 + y * 3) & 255, (y * 19) & 255, (x * y * 7) & 255, 255 - ((x + y) * 9 & 255))
           for y in range(h) for x in range(w)]
    with open(src, "wb") as out:
        out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        out.write(b"".join(bytes(p) for p in pix))
    opaque = b"".join(bytes(p[:3] + (255,)) for p in pix)
    few = [(p[0] & 0xC0, p[1] & 0xC0, p[2] & 0x80, 255) for p in pix]  # at most 32 colours
    few_src = os.path.join(HERE, "few.pam")
    with open(few_src, "wb") as out:
        out.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        out.write(b"".join(bytes(p) for p in few))
    runs = [
        ("im_rgb8_adam7", [src, "-alpha", "off", "-interlace", "PNG", "PNG24:"], opaque),
        ("im_palette", [few_src, "-alpha", "off", "PNG8:"], b"".join(bytes(p) for p in few)),
        ("im_rgba16", [src, "-depth", "16", "PNG64:"], b"".join(bytes(p) for p in pix)),
    ]
    fixed = ["-define", "png:compression-filter=5", "-define", "png:exclude-chunk=date,tIME"]
    for name, args, rgba in runs:
        target = os.path.join(HERE, name + ".png")
        subprocess.run([CONVERT, *args[:-1], *fixed, args[-1] + target], check=True)
        open(os.path.join(HERE, name + ".rgba"), "wb").write(rgba)
    os.remove(src)
    os.remove(few_src)


def seeds():
    """A few fixtures as the seeds of the PNG fuzz target."""
    corpus = os.path.join(HERE, "..", "..", "..", "..", "fuzz", "corpus", "fuzz_png_reader")
    os.makedirs(corpus, exist_ok=True)
    for name in ["g2", "rgba16", "p4_trns", "rgb8_trns", "i33x17_rgba8", "x_ga2", "x_idat_between"]:
        data = open(os.path.join(HERE, name + ".png"), "rb").read()
        open(os.path.join(corpus, name), "wb").write(data)


def main():
    for name, (w, h, ct, depth, pixel, options) in FIXTURES.items():
        write(name, encode(w, h, ct, depth, pixel, seed=len(name), **options),
              expected(w, h, ct, depth, pixel, options.get("plte"), options.get("trns")))
    imagemagick()
    seeds()


if __name__ == "__main__":
    main()
