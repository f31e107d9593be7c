"""The engine logo: a pixel grid extruded into a closed 3DS mesh.

content/gfx/logo3d.txt:
    cell N          file units a grid cell measures
    depth N         thickness in file units
    front C         material colours (palette characters) of the front,
    side C          the sides and the back
    back C
    grid            then rows of '#' (filled) and '.' (empty)

Two cells that touch only at a corner are joined by a diagonal (see
region), so the solid is closed and every face is wound counter-clockwise
seen from outside, and culling keeps exactly the faces turned to the
viewer: each edge belongs to two faces that run along it in opposite
directions. The front and the back share their corners; each side quad
has four vertices of its own (flat shading). The file is one 0x4D4D
chunk: the version chunk first (the reader skips it), then the editor
chunk with the three materials (name, then the diffuse colour as 24-bit
RGB) before the one object, whose mesh holds the vertex list, the face
list and one material group per colour.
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


def region(rows):
    """The logo's area as triangles [((x, y), (x, y), (x, y))] of grid
    corners (x right, y down), each counter-clockwise once y points up.
    Two filled cells that touch only at a corner would meet along a single
    edge of the solid (four side faces on one edge, nothing inside between
    them): the empty cell on each side of that corner takes the half that
    joins them into one diagonal stroke. A cell that two such corners claim
    is filled whole, and the cells are looked at again until none is."""
    h, w = len(rows), len(rows[0])
    filled = {(x, y) for y in range(h) for x in range(w) if rows[y][x] == "#"}
    while True:
        wedges = {}
        for x in range(w):
            for y in range(h):
                if (x, y) in filled:
                    continue
                for dx in (-1, 1):
                    for dy in (-1, 1):
                        # the corner of (x, y) towards (dx, dy): both edge
                        # neighbours filled, the cell across the corner empty
                        if (x + dx, y) in filled and (x, y + dy) in filled and (x + dx, y + dy) not in filled:
                            wedges.setdefault((x, y), []).append((dx, dy))
        crowded = {c for c, corners in wedges.items() if len(corners) > 1}
        if not crowded:
            break
        filled |= crowded
    tris = []
    for x, y in sorted(filled, key=lambda c: (c[1], c[0])):
        tris += [((x, y + 1), (x + 1, y + 1), (x + 1, y)), ((x, y + 1), (x + 1, y), (x, y))]
    for (x, y), [(dx, dy)] in sorted(wedges.items(), key=lambda c: (c[0][1], c[0][0])):
        cx, cy = x + (dx > 0), y + (dy > 0)  # the corner the wedge fills
        tri = ((cx, cy), (cx - dx, cy), (cx, cy - dy))
        # counter-clockwise once y points up (clockwise as the grid runs)
        (ax, ay), (bx, by), (qx, qy) = tri
        if (bx - ax) * (qy - ay) - (by - ay) * (qx - ax) > 0:
            tri = (tri[0], tri[2], tri[1])
        tris.append(tri)
    return tris


def mesh(rows, cell, depth):
    """(vertices, faces by material) of the extruded grid, centred on the
    origin, y up, the front at z = +depth/2. The region's triangles make
    the front and (turned over) the back; each of their edges that no other
    triangle runs the other way lies on the outline and makes a side quad,
    so every edge of the solid belongs to exactly two faces, which run
    along it in opposite directions."""
    h, w = len(rows), len(rows[0])
    tris = region(rows)
    verts, faces = [], {"front": [], "side": [], "back": []}
    x0, y0, zf, zb = -w * cell / 2, h * cell / 2, depth / 2, -depth / 2
    P = lambda c, z: (x0 + c[0] * cell, y0 - c[1] * cell, z)

    shared = {}

    def vertex(kind, p):
        # The front and the back share their corners (one normal each); a
        # side quad keeps its own, so that its normal stays its own.
        key = (kind, p)
        if kind == "side" or key not in shared:
            shared[key] = len(verts)
            verts.append(p)
        return shared[key]

    def face(kind, corners):  # a triangle, or a quad as two
        ids = [vertex(kind, p) for p in corners]
        faces[kind] += [(ids[0], ids[k], ids[k + 1]) for k in range(1, len(ids) - 1)]

    for a, b, c in tris:
        face("front", [P(a, zf), P(b, zf), P(c, zf)])
    for a, b, c in tris:
        face("back", [P(a, zb), P(c, zb), P(b, zb)])
    edges = {(p, q) for a, b, c in tris for p, q in ((a, b), (b, c), (c, a))}
    for a, b, c in tris:
        for p, q in ((a, b), (b, c), (c, a)):
            if (q, p) not in edges:  # on the outline
                face("side", [P(q, zf), P(p, zf), P(p, zb), P(q, zb)])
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
    if len(verts) > 65535 or sum(len(f) for f in faces.values()) > 65535:
        raise SourceError(path + ": more than 65535 vertices or faces")
    return encode(verts, faces, colours)


def encode(verts, faces, colours):
    """The 3DS file of a mesh: vertices, and faces and colours by material
    (front, side, back)."""
    order = ("front", "side", "back")
    flat = [f for k in order for f in faces[k]]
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
