#!/usr/bin/env python3
"""Joins 24-bit BMP pictures side by side into one PNG (stdlib only).

    python3 scripts/bmp_to_png.py OUT.png IN.bmp [IN.bmp ...]

The pictures must share their height. A picture of at most 256 colours is
written with a palette, any other as RGB; the pixels are the same either way.
"""
import struct
import sys
import zlib


def read_bmp(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 54 or data[:2] != b"BM":
        sys.exit(f"{path}: not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    size, width, height, planes, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if size < 40 or bits != 24 or compression != 0 or width <= 0 or height == 0:
        sys.exit(f"{path}: only uncompressed 24-bit BMP is read here")
    top_down = height < 0
    height = abs(height)
    stride = (width * 3 + 3) & ~3
    if offset + stride * height > len(data):
        sys.exit(f"{path}: cut short")
    rows = []
    for y in range(height):
        start = offset + stride * (y if top_down else height - 1 - y)
        bgr = data[start:start + width * 3]
        rgb = bytearray(len(bgr))
        rgb[0::3] = bgr[2::3]
        rgb[1::3] = bgr[1::3]
        rgb[2::3] = bgr[0::3]
        rows.append(bytes(rgb))
    return width, height, rows


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def write_png(path, width, height, rows):
    colours = {}
    for row in rows:
        for x in range(0, len(row), 3):
            colours.setdefault(row[x:x + 3], len(colours))
            if len(colours) > 256:
                break
        if len(colours) > 256:
            break
    if len(colours) <= 256:
        header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)
        extra = chunk(b"PLTE", b"".join(colours))
        raw = b"".join(b"\0" + bytes(colours[row[x:x + 3]] for x in range(0, len(row), 3)) for row in rows)
    else:
        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
        extra = b""
        raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    pictures = [read_bmp(p) for p in sys.argv[2:]]
    height = pictures[0][1]
    if any(h != height for _, h, _ in pictures):
        sys.exit("the pictures differ in height")
    width = sum(w for w, _, _ in pictures)
    rows = [b"".join(p[2][y] for p in pictures) for y in range(height)]
    write_png(sys.argv[1], width, height, rows)


if __name__ == "__main__":
    main()
