"""The engine logo: a pixel grid extruded into a closed 3DS mesh.

content/gfx/logo3d.txt:
    cell N          file units a grid cell measures
    depth N         thickness in file units
    front C         material colours (palette characters) of the front,
    side C          the sides and the back
    back C
    grid            then rows of '#' (filled) and '.' (empty)

Every face is a quad of its own four vertices (flat shading), wound
counter-clockwise seen from outside, so back faces are culled. The file is
one 0x4D4D chunk: the version chunk first (the reader skips it), then the
editor chunk with the three materials (name, then the diffuse colour as
24-bit RGB) before the one object, whose mesh holds the vertex list, the
face list and one material group per colour.
"""
import struct

from sprites import SourceError, read_lines


def parse(path):
    opts, rows, in_grid = {}, [], False
    for n, line in read_lines(path):
        w = line.split()
        if not w:
            continue
        if in_grid:
            rows.append(w[0])
        elif w[0] == "grid":
            in_grid = True
        elif len(w) == 2:
            opts[w[0]] = w[1]
        else:
            raise SourceError("%s:%d: KEY VALUE or grid" % (path, n))
    if not rows or any(len(r) != len(rows[0]) for r in rows):
        raise SourceError(path + ": the grid needs rows of one width")
    return opts, rows


def mesh(rows, cell, depth):
    """(vertices, faces by material) of the extruded grid, centred on the
    origin, y up, the front at z = +depth/2."""
    h, w = len(rows), len(rows[0])
    filled = lambda x, y: 0 <= y < h and 0 <= x < w and rows[y][x] == "#"
    verts, faces = [], {"front": [], "side": [], "back": []}
    x0, y0, zf, zb = -w * cell / 2, h * cell / 2, depth / 2, -depth / 2

    def quad(kind, corners):
        base = len(verts)
        verts.extend(corners)
        faces[kind] += [(base, base + 1, base + 2), (base, base + 2, base + 3)]

    X = lambda gx: x0 + gx * cell
    Y = lambda gy: y0 - gy * cell
    for gy in range(h):  # a front and a back quad per cell: every edge meets its twin
        for gx in range(w):
            if filled(gx, gy):
                l, r, t, b = X(gx), X(gx + 1), Y(gy), Y(gy + 1)
                quad("front", [(l, b, zf), (r, b, zf), (r, t, zf), (l, t, zf)])
                quad("back", [(r, b, zb), (l, b, zb), (l, t, zb), (r, t, zb)])
    for gy in range(h):
        for gx in range(w):
            if not filled(gx, gy):
                continue
            l, r, t, b = X(gx), X(gx + 1), Y(gy), Y(gy + 1)
            if not filled(gx, gy - 1):
                quad("side", [(l, t, zf), (r, t, zf), (r, t, zb), (l, t, zb)])
            if not filled(gx, gy + 1):
                quad("side", [(r, b, zf), (l, b, zf), (l, b, zb), (r, b, zb)])
            if not filled(gx - 1, gy):
                quad("side", [(l, b, zf), (l, t, zf), (l, t, zb), (l, b, zb)])
            if not filled(gx + 1, gy):
                quad("side", [(r, t, zf), (r, b, zf), (r, b, zb), (r, t, zb)])
    return verts, faces


def chunk(ident, body):
    return struct.pack("<HI", ident, 6 + len(body)) + body


def build(path, palette):
    opts, rows = parse(path)
    try:
        cell, depth = float(opts["cell"]), float(opts["depth"])
        colours = {k: palette[opts[k]] for k in ("front", "side", "back")}
    except (KeyError, ValueError) as e:
        raise SourceError("%s: needs cell, depth, front, side and back (%s)" % (path, e)) from None
    verts, faces = mesh(rows, cell, depth)
    order = ("front", "side", "back")
    flat = [f for k in order for f in faces[k]]
    if len(verts) > 65535 or len(flat) > 65535:
        raise SourceError(path + ": more than 65535 vertices or faces")
    materials = b""
    for k in order:
        name = k.upper().encode() + b"\0"
        r, g, b = colours[k]
        materials += chunk(0xAFFF, chunk(0xA000, name) + chunk(0xA020, chunk(0x0011, bytes([r, g, b]))))
    vlist = struct.pack("<H", len(verts)) + b"".join(struct.pack("<fff", *v) for v in verts)
    flist = struct.pack("<H", len(flat)) + b"".join(struct.pack("<HHHH", a, b, c, 7) for a, b, c in flat)
    groups, first = b"", 0
    for k in order:
        n = len(faces[k])
        groups += chunk(0x4130, k.upper().encode() + b"\0" + struct.pack("<H", n)
                        + struct.pack("<%dH" % n, *range(first, first + n)))
        first += n
    trimesh = chunk(0x4100, chunk(0x4110, vlist) + chunk(0x4120, flist + groups))
    editor = chunk(0x3D3D, materials + chunk(0x4000, b"logo\0" + trimesh))
    return chunk(0x4D4D, chunk(0x0002, struct.pack("<I", 3)) + editor)


def walk(data):
    """(vertex count, face count, material names, first chunk id inside the
    main chunk) of a 3DS file, read independently (linter and tests)."""
    if struct.unpack_from("<H", data)[0] != 0x4D4D:
        raise ValueError("not a 3DS file")
    first = struct.unpack_from("<H", data, 6)[0]
    counts = {"v": 0, "f": 0, "m": []}

    def scan(at, end):
        while at + 6 <= end:
            ident, size = struct.unpack_from("<HI", data, at)
            if size < 6 or at + size > end:
                raise ValueError("chunk %04X overruns" % ident)
            body = at + 6
            if ident in (0x4D4D, 0x3D3D, 0x4100, 0xAFFF):
                scan(body, at + size)
            elif ident == 0x4000:
                name_end = data.index(b"\0", body) + 1
                scan(name_end, at + size)
            elif ident == 0x4110:
                counts["v"] = struct.unpack_from("<H", data, body)[0]
            elif ident == 0x4120:
                counts["f"] = struct.unpack_from("<H", data, body)[0]
            elif ident == 0xA000:
                counts["m"].append(data[body:data.index(b"\0", body)].decode())
            at += size

    scan(0, len(data))
    return counts["v"], counts["f"], counts["m"], first
