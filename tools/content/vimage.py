"""Pictures in memory and the two picture formats the content writes: 24-bit
BMP (bottom-up, 40-byte header, rows padded to 4 bytes) and RGBA PNG (8
bits a channel, not interlaced). Everything is integer
arithmetic, so a picture is the same on every machine and every build.

Colours are (r, g, b) tuples or 0xRRGGBB ints; the colour key of every keyed
picture of the game is KEY (magenta)."""
import math
import struct
import zlib

KEY = (255, 0, 255)


def rgb(c):
    """0xRRGGBB or (r, g, b) as a tuple."""
    if isinstance(c, tuple):
        return c
    return ((c >> 16) & 255, (c >> 8) & 255, c & 255)


def near_key(c):
    """True when c is not the key but the display's 12-, 15- or 16-bit
    formats would store it as the key: it would turn transparent."""
    r, g, b = c
    return c != KEY and r >= 240 and g < 16 and b >= 240


def mix(a, b, num, den):
    """a + (b - a) * num / den per channel, rounded down."""
    return tuple(a[i] + (b[i] - a[i]) * num // den for i in range(3))


class Canvas:
    """An RGB picture, rows top first. Drawing clips to the picture."""

    def __init__(self, width, height, fill=(0, 0, 0)):
        self.width = width
        self.height = height
        self.data = bytearray(bytes(rgb(fill)) * (width * height))

    def copy(self):
        c = Canvas(0, 0)
        c.width, c.height, c.data = self.width, self.height, bytearray(self.data)
        return c

    def get(self, x, y):
        i = (y * self.width + x) * 3
        return (self.data[i], self.data[i + 1], self.data[i + 2])

    def put(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 3
            self.data[i:i + 3] = bytes(c)

    def span(self, x0, x1, y, c):
        """Pixels x0 .. x1 - 1 of row y."""
        if y < 0 or y >= self.height:
            return
        x0, x1 = max(x0, 0), min(x1, self.width)
        if x1 > x0:
            i = (y * self.width + x0) * 3
            self.data[i:i + 3 * (x1 - x0)] = bytes(c) * (x1 - x0)

    def column(self, x, y0, y1, c):
        """Pixels y0 .. y1 - 1 of column x."""
        if x < 0 or x >= self.width:
            return
        y0, y1 = max(y0, 0), min(y1, self.height)
        if y1 <= y0:
            return
        stride = self.width * 3
        start = (y0 * self.width + x) * 3
        end = start + (y1 - y0) * stride
        for k in range(3):
            self.data[start + k:end + k:stride] = bytes([c[k]]) * (y1 - y0)

    def rect(self, x0, y0, x1, y1, c):
        c = rgb(c)
        for y in range(max(y0, 0), min(y1, self.height)):
            self.span(x0, x1, y, c)

    def frame(self, x0, y0, x1, y1, c):
        """Outline of the rectangle (right and bottom exclusive)."""
        c = rgb(c)
        self.span(x0, x1, y0, c)
        self.span(x0, x1, y1 - 1, c)
        self.column(x0, y0, y1, c)
        self.column(x1 - 1, y0, y1, c)

    def disc(self, cx, cy, r, c):
        c = rgb(c)
        for dy in range(-r, r + 1):
            dx = math.isqrt(r * r - dy * dy)
            self.span(cx - dx, cx + dx + 1, cy + dy, c)

    def polygon(self, points, c):
        """Even-odd scanline fill of integer points; a pixel is inside when
        its centre is."""
        c = rgb(c)
        ys = [p[1] for p in points]
        n = len(points)
        for y in range(max(min(ys), 0), min(max(ys) + 1, self.height)):
            yc2 = 2 * y + 1
            xs = []
            for i in range(n):
                (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
                if (2 * ya <= yc2) != (2 * yb <= yc2):
                    # x at the row centre, doubled, over 2 (ya != yb here)
                    num = 2 * xa * (yb - ya) + (xb - xa) * (yc2 - 2 * ya)
                    xs.append(num // (2 * (yb - ya)))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                self.span(xs[i], xs[i + 1], y, c)


    def blit(self, src, x, y, keyed=True, sx=0, sy=0, w=None, h=None):
        """src's rectangle (sx, sy, w, h) at (x, y); key pixels skipped when keyed."""
        w = src.width - sx if w is None else w
        h = src.height - sy if h is None else h
        key = bytes(KEY)
        for row in range(h):
            ty = y + row
            if ty < 0 or ty >= self.height:
                continue
            x0, x1 = max(x, 0), min(x + w, self.width)
            if x1 <= x0:
                continue
            si = ((sy + row) * src.width + sx + (x0 - x)) * 3
            di = (ty * self.width + x0) * 3
            n = (x1 - x0) * 3
            chunk = src.data[si:si + n]
            if not keyed or key not in chunk:
                self.data[di:di + n] = chunk
                continue
            for k in range(0, n, 3):
                if chunk[k:k + 3] != key:
                    self.data[di + k:di + k + 3] = chunk[k:k + 3]

    def scaled(self, f):
        """Nearest-pixel enlargement by the whole factor f."""
        out = Canvas(self.width * f, self.height * f)
        for y in range(self.height):
            row = self.data[y * self.width * 3:(y + 1) * self.width * 3]
            wide = bytearray()
            for x in range(0, len(row), 3):
                wide += row[x:x + 3] * f
            for k in range(f):
                i = (y * f + k) * out.width * 3
                out.data[i:i + len(wide)] = wide
        return out

    def mirrored(self):
        out = Canvas(self.width, self.height)
        for y in range(self.height):
            for x in range(self.width):
                i = (y * self.width + x) * 3
                j = (y * self.width + self.width - 1 - x) * 3
                out.data[j:j + 3] = self.data[i:i + 3]
        return out




def bmp24(canvas):
    """A canvas as a 24-bit bottom-up BMP with a 40-byte header."""
    w, h = canvas.width, canvas.height
    stride = (w * 3 + 3) & ~3
    pad = bytes(stride - w * 3)
    out = bytearray()
    out += b"BM" + struct.pack("<IHHI", 54 + stride * h, 0, 0, 54)
    out += struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, stride * h, 2835, 2835, 0, 0)
    for y in range(h - 1, -1, -1):
        row = canvas.data[y * w * 3:(y + 1) * w * 3]
        bgr = bytearray(len(row))
        bgr[0::3], bgr[1::3], bgr[2::3] = row[2::3], row[1::3], row[0::3]
        out += bgr + pad
    return bytes(out)



class CanvasRGBA:
    """An RGBA picture for the PNG pictures of the game."""

    def __init__(self, width, height, fill=(0, 0, 0, 0)):
        self.width = width
        self.height = height
        self.data = bytearray(bytes(fill) * (width * height))

    def put(self, x, y, c):
        if 0 <= x < self.width and 0 <= y < self.height:
            i = (y * self.width + x) * 4
            self.data[i:i + 4] = bytes(c)

    def get(self, x, y):
        i = (y * self.width + x) * 4
        return tuple(self.data[i:i + 4])

    def over(self, x, y, c):
        """Source-over of the colour c (r, g, b, a) onto pixel (x, y)."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            return
        r, g, b, a = c
        d = self.get(x, y)
        oa = a * 255 + d[3] * (255 - a)  # out alpha times 255
        if oa == 0:
            self.put(x, y, (0, 0, 0, 0))
            return
        mixc = [(c[k] * a * 255 + d[k] * d[3] * (255 - a)) // oa for k in range(3)]
        self.put(x, y, (mixc[0], mixc[1], mixc[2], oa // 255))


def png_rgba(pic):
    """An RGBA picture as a PNG: colour type 6, depth 8, filter 0 on every
    row, zlib level 9."""
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = bytearray()
    stride = pic.width * 4
    for y in range(pic.height):
        raw.append(0)
        raw += pic.data[y * stride:(y + 1) * stride]
    ihdr = struct.pack(">IIBBBBB", pic.width, pic.height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))
