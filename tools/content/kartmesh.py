"""Building blocks of the kart models: a mesh builder whose vertices belong to bones, the shapes
karts are made of (lofted bodies, ellipsoids, tubes, rings, boxes), rotations, the conversion
to the .b3d writer (one skinned mesh with joints and keys) and a small software renderer for
icons.

Coordinates are the game's: y up, x right, z forward (left-handed). Rotation matrices follow
the usual right-handed formulas (rot_y(a) turns +z towards +x for a > 0); `engine_quat` turns
such a matrix into the quaternion the engine's loader applies as that same rotation (the loader
applies the transposed matrix of a written quaternion, so the conjugate is written).
"""
import math

from . import b3d
from .meshkit import add, cross, dot, mul, sub


# -- vectors and rotations ----------------------------------------------------------------------

def norm(v):
    l = math.sqrt(dot(v, v))
    return (0.0, 1.0, 0.0) if l < 1e-12 else (v[0] / l, v[1] / l, v[2] / l)


IDENTITY = ((1.0, 0.0, 0.0), (0.0, 1.0, 0.0), (0.0, 0.0, 1.0))


def rot_axis(axis, degrees):
    """Rotation by `degrees` about `axis` (Rodrigues' formula, right-handed sense)."""
    x, y, z = norm(axis)
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    t = 1.0 - c
    return ((t * x * x + c, t * x * y - s * z, t * x * z + s * y),
            (t * x * y + s * z, t * y * y + c, t * y * z - s * x),
            (t * x * z - s * y, t * y * z + s * x, t * z * z + c))


def rot_x(d):
    return rot_axis((1.0, 0.0, 0.0), d)


def rot_y(d):
    return rot_axis((0.0, 1.0, 0.0), d)


def rot_z(d):
    return rot_axis((0.0, 0.0, 1.0), d)


def mat_mul(a, b):
    return tuple(tuple(sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)) for i in range(3))


def apply(m, v):
    return (m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2])


def quat_of(m):
    """The unit quaternion (w, x, y, z) of a rotation matrix."""
    tr = m[0][0] + m[1][1] + m[2][2]
    if tr > 0:
        s = math.sqrt(tr + 1.0) * 2
        q = (0.25 * s, (m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s)
    elif m[0][0] > m[1][1] and m[0][0] > m[2][2]:
        s = math.sqrt(1.0 + m[0][0] - m[1][1] - m[2][2]) * 2
        q = ((m[2][1] - m[1][2]) / s, 0.25 * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s)
    elif m[1][1] > m[2][2]:
        s = math.sqrt(1.0 + m[1][1] - m[0][0] - m[2][2]) * 2
        q = ((m[0][2] - m[2][0]) / s, (m[0][1] + m[1][0]) / s, 0.25 * s, (m[1][2] + m[2][1]) / s)
    else:
        s = math.sqrt(1.0 + m[2][2] - m[0][0] - m[1][1]) * 2
        q = ((m[1][0] - m[0][1]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25 * s)
    if q[0] < 0:
        q = tuple(-c for c in q)
    return q


def engine_quat(m):
    """The quaternion to write so that the engine applies rotation `m`."""
    w, x, y, z = quat_of(m)
    return (_r(w), _r(-x), _r(-y), _r(-z))


def _r(v):
    """Rounds a written number so that the output does not depend on the last bits of the
    platform's floating-point library."""
    v = round(v, 6)
    return 0.0 if v == 0 else v


def rnd(v):
    return tuple(_r(c) for c in v)


# -- the builder ----------------------------------------------------------------------------------

class Atlas:
    """Named rectangular cells of one texture; `uv(cell, s, t)` maps s, t in [0, 1] into the
    cell, keeping off its border so that neighbouring cells do not bleed in."""

    def __init__(self, texture, cols, rows, names, margin=0.12):
        self.texture = texture
        self.cols, self.rows = cols, rows
        self.names = list(names)
        self.margin = margin

    def uv(self, cell, s, t):
        i = self.names.index(cell)
        cx, cy = i % self.cols, i // self.cols
        m = self.margin
        s = min(1.0, max(0.0, s))
        t = min(1.0, max(0.0, t))
        return ((cx + m + (1 - 2 * m) * s) / self.cols, (cy + m + (1 - 2 * m) * t) / self.rows)


class Mesh:
    """Triangles with per-vertex normals and texture coordinates; every vertex belongs to the
    bone that was current when it was made (None: not animated)."""

    def __init__(self, atlas):
        self.atlas = atlas
        self.positions = []
        self.normals = []
        self.uvs = []
        self.bones = []
        self.triangles = []
        self.bone = None

    def vertex(self, p, n, uv):
        self.positions.append(rnd(p))
        self.normals.append(rnd(norm(n)))
        self.uvs.append((_r(uv[0]), _r(uv[1])))
        self.bones.append(self.bone)
        return len(self.positions) - 1

    def tri(self, a, b, c):
        """A triangle facing the side its vertex normals point to."""
        pa, pb, pc = self.positions[a], self.positions[b], self.positions[c]
        face = cross(sub(pb, pa), sub(pc, pa))
        n = add(add(self.normals[a], self.normals[b]), self.normals[c])
        if dot(face, n) < 0:
            b, c = c, b
        self.triangles.append((a, b, c))

    def grid(self, rows, closed_u=False):
        """Triangles of a grid of vertex rows (each row a list of vertex ids)."""
        for j in range(len(rows) - 1):
            r0, r1 = rows[j], rows[j + 1]
            for k in range(len(r0) - 1):
                self.tri(r0[k], r0[k + 1], r1[k + 1])
                self.tri(r0[k], r1[k + 1], r1[k])

    def bounds(self):
        lo = tuple(min(p[i] for p in self.positions) for i in range(3))
        hi = tuple(max(p[i] for p in self.positions) for i in range(3))
        return lo, hi

    # -- shapes ---------------------------------------------------------------------------------

    def ellipsoid(self, cell, centre, radii, rot=IDENTITY, rings=8, sides=14, cut=None, tile=(1.0, 1.0)):
        """An ellipsoid; with `cut` = (lowest, highest) only the part between those polar
        fractions (0 top, 1 bottom) is made."""
        lo, hi = cut or (0.0, 1.0)
        rows = []
        for j in range(rings + 1):
            f = lo + (hi - lo) * j / rings
            phi = math.pi * f
            row = []
            for k in range(sides + 1):
                # The seam is at the back: u = 0.5 faces forward.
                th = 2 * math.pi * k / sides + math.pi
                d = (math.sin(phi) * math.sin(th), math.cos(phi), math.sin(phi) * math.cos(th))
                p = (d[0] * radii[0], d[1] * radii[1], d[2] * radii[2])
                n = (d[0] / radii[0], d[1] / radii[1], d[2] / radii[2])
                row.append(self.vertex(add(centre, apply(rot, p)), apply(rot, n),
                                       self.atlas.uv(cell, (k / sides * tile[0]) % 1.0001, f * tile[1])))
            rows.append(row)
        self.grid(rows)
        if cut and hi < 1.0:
            # Close the open bottom with a flat cap.
            phi = math.pi * hi
            y = math.cos(phi) * radii[1]
            c = self.vertex(add(centre, apply(rot, (0.0, y, 0.0))), apply(rot, (0, -1, 0)),
                            self.atlas.uv(cell, 0.5, 0.5))
            ring = []
            for k in range(sides + 1):
                th = 2 * math.pi * k / sides
                p = (math.sin(phi) * math.sin(th) * radii[0], y, math.sin(phi) * math.cos(th) * radii[2])
                ring.append(self.vertex(add(centre, apply(rot, p)), apply(rot, (0, -1, 0)),
                                        self.atlas.uv(cell, 0.5 + 0.5 * math.sin(th), 0.5 + 0.5 * math.cos(th))))
            for k in range(sides):
                self.tri(c, ring[k], ring[k + 1])

    def tube(self, cell, p0, p1, r0, r1=None, sides=10, caps=True):
        """A round tube from p0 to p1 with radii r0 and r1 at its ends."""
        r1 = r0 if r1 is None else r1
        axis = norm(sub(p1, p0))
        helper = (0.0, 1.0, 0.0) if abs(axis[1]) < 0.9 else (1.0, 0.0, 0.0)
        u = norm(cross(helper, axis))
        v = cross(axis, u)
        length = math.sqrt(dot(sub(p1, p0), sub(p1, p0)))
        slope = (r0 - r1) / max(length, 1e-6)
        rows = [[], []]
        for k in range(sides + 1):
            a = 2 * math.pi * k / sides
            d = add(mul(u, math.cos(a)), mul(v, math.sin(a)))
            n = add(d, mul(axis, slope))
            rows[0].append(self.vertex(add(p0, mul(d, r0)), n, self.atlas.uv(cell, k / sides, 0.0)))
            rows[1].append(self.vertex(add(p1, mul(d, r1)), n, self.atlas.uv(cell, k / sides, 1.0)))
        self.grid(rows)
        if caps:
            for p, r, n in ((p0, r0, mul(axis, -1)), (p1, r1, axis)):
                if r <= 0:
                    continue
                c = self.vertex(p, n, self.atlas.uv(cell, 0.5, 0.5))
                ring = []
                for k in range(sides + 1):
                    a = 2 * math.pi * k / sides
                    d = add(mul(u, math.cos(a)), mul(v, math.sin(a)))
                    ring.append(self.vertex(add(p, mul(d, r)), n,
                                            self.atlas.uv(cell, 0.5 + 0.5 * math.cos(a), 0.5 + 0.5 * math.sin(a))))
                for k in range(sides):
                    self.tri(c, ring[k], ring[k + 1])

    def ring(self, cell, centre, radius, thickness, rot=IDENTITY, sides=20, tube_sides=8):
        """A torus in the x-y plane of `rot` (its axis is rot's z)."""
        rows = []
        for k in range(sides + 1):
            a = 2 * math.pi * k / sides
            d = (math.cos(a), math.sin(a), 0.0)
            row = []
            for j in range(tube_sides + 1):
                b = 2 * math.pi * j / tube_sides
                n = (d[0] * math.cos(b), d[1] * math.cos(b), math.sin(b))
                p = add(mul(d, radius), mul(n, thickness))
                row.append(self.vertex(add(centre, apply(rot, p)), apply(rot, n),
                                       self.atlas.uv(cell, k / sides, j / tube_sides)))
            rows.append(row)
        self.grid(rows)

    def box(self, cell, centre, half, rot=IDENTITY, bevel=0.0):
        """A box with half sizes `half`, turned by `rot`. Each face maps the whole cell."""
        hx, hy, hz = half
        faces = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
                 ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
                 ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
        for n, a, b in faces:
            c = (n[0] * hx, n[1] * hy, n[2] * hz)
            ea = (a[0] * hx, a[1] * hy, a[2] * hz)
            eb = (b[0] * hx, b[1] * hy, b[2] * hz)
            ids = []
            for s, t in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                p = add(c, add(mul(ea, s), mul(eb, t)))
                ids.append(self.vertex(add(centre, apply(rot, p)), apply(rot, n),
                                       self.atlas.uv(cell, (s + 1) / 2, (1 - t) / 2)))
            self.tri(ids[0], ids[1], ids[2])
            self.tri(ids[0], ids[2], ids[3])

    def loft(self, cell, sections, caps=True, u_tile=1.0, v_range=(0.0, 1.0)):
        """A body through closed cross-sections: `sections` is a list of rings of 3-D points,
        all with the same number of points, running around the body in the same sense. The
        normals are smoothed over neighbouring faces."""
        n_s = len(sections)
        n_p = len(sections[0])
        acc = [[(0.0, 0.0, 0.0)] * n_p for _ in range(n_s)]
        for i in range(n_s):
            ring = sections[i]
            c = mul(sum_points(ring), 1.0 / n_p)
            for k in range(n_p):
                prev_p, next_p = ring[k - 1], ring[(k + 1) % n_p]
                along = sub(sections[min(i + 1, n_s - 1)][k], sections[max(i - 1, 0)][k])
                tangent = sub(next_p, prev_p)
                n = norm(cross(tangent, along))
                if dot(n, sub(ring[k], c)) < 0:
                    n = mul(n, -1)
                acc[i][k] = n
        # Texture coordinates: u around the ring by perimeter, v along the body by length.
        lengths = [0.0]
        for i in range(1, n_s):
            lengths.append(lengths[-1] + math.sqrt(dot(sub(centre_of(sections[i]), centre_of(sections[i - 1])),
                                                       sub(centre_of(sections[i]), centre_of(sections[i - 1])))))
        total = lengths[-1] or 1.0
        rows = []
        for i in range(n_s):
            ring = sections[i]
            per = [0.0]
            for k in range(1, n_p + 1):
                d = sub(ring[k % n_p], ring[k - 1])
                per.append(per[-1] + math.sqrt(dot(d, d)))
            row = []
            for k in range(n_p + 1):
                v = v_range[0] + (v_range[1] - v_range[0]) * lengths[i] / total
                row.append(self.vertex(ring[k % n_p], acc[i][k % n_p],
                                       self.atlas.uv(cell, (per[k] / per[-1]) * u_tile % 1.0001, v)))
            rows.append(row)
        self.grid(rows)
        if caps:
            for i, sign in ((0, -1), (n_s - 1, 1)):
                ring = sections[i]
                c = centre_of(ring)
                other = centre_of(sections[1 if i == 0 else n_s - 2])
                n = norm(sub(c, other))
                mid = self.vertex(c, n, self.atlas.uv(cell, 0.5, 0.5))
                ids = [self.vertex(p, n, self.atlas.uv(cell, 0.5 + 0.45 * math.cos(2 * math.pi * k / n_p),
                                                       0.5 + 0.45 * math.sin(2 * math.pi * k / n_p)))
                       for k, p in enumerate(ring)]
                for k in range(n_p):
                    self.tri(mid, ids[k], ids[(k + 1) % n_p])

    def quad(self, cell, a, b, c, d, uv=((0, 1), (1, 1), (1, 0), (0, 0)), normal=None):
        """A flat quad; `normal` picks the side it faces."""
        n = normal or norm(cross(sub(b, a), sub(c, a)))
        ids = [self.vertex(p, n, self.atlas.uv(cell, t[0], t[1])) for p, t in zip((a, b, c, d), uv)]
        self.tri(ids[0], ids[1], ids[2])
        self.tri(ids[0], ids[2], ids[3])

    # -- export ---------------------------------------------------------------------------------

    def to_model(self, root_name, brush, texture, joints=None, frames=None, fps=25.0):
        """A .b3d model: the whole mesh in the root node; `joints` is a list of Joint trees
        below the root whose bones weigh the vertices made while they were current."""
        model = b3d.Model(root_name)
        model.brush(brush, [texture])
        s = b3d.Surface(brush)
        for p, n, uv in zip(self.positions, self.normals, self.uvs):
            s.add_vertex(p, n, uv)
        for t in self.triangles:
            s.add_triangle(*t)
        model.root.surfaces.append(s)
        for j in joints or []:
            model.root.add_child(j.to_node(self))
        if frames:
            model.root.animation = (frames, fps)
        return model


def sum_points(points):
    x = y = z = 0.0
    for p in points:
        x += p[0]
        y += p[1]
        z += p[2]
    return (x, y, z)


def centre_of(points):
    return mul(sum_points(points), 1.0 / len(points))


class Joint:
    """A joint of the kart's skeleton: its pivot relative to its parent (at rest it is not
    turned), its children and its keys: (engine frame, offset from the rest position, rotation
    matrix)."""

    def __init__(self, name, pivot, children=()):
        self.name = name
        self.pivot = pivot
        self.children = list(children)
        self.keys = []

    def to_node(self, mesh):
        node = b3d.Node(self.name, position=rnd(self.pivot))
        node.bone = [(i, 1.0) for i, b in enumerate(mesh.bones) if b == self.name]
        # The engine's loader moves file frame k to engine frame k - 1.
        node.keys = [b3d.Key(frame + 1, position=rnd(add(self.pivot, offset)), rotation=engine_quat(rot))
                     for frame, offset, rot in self.keys]
        for c in self.children:
            node.add_child(c.to_node(mesh))
        return node

    def walk(self):
        yield self
        for c in self.children:
            yield from c.walk()


def superellipse(cx, cy, hw, hh, z, n=16, power=2.6, flat_bottom=0.0):
    """A cross-section ring around (cx, cy) at depth z: a superellipse with half width hw and
    half height hh; `flat_bottom` squashes the lower half towards a flat floor."""
    pts = []
    for k in range(n):
        a = 2 * math.pi * k / n
        c, s = math.cos(a), math.sin(a)
        x = hw * math.copysign(abs(c) ** (2.0 / power), c)
        y = hh * math.copysign(abs(s) ** (2.0 / power), s)
        if y < 0 and flat_bottom:
            y = y * (1 - flat_bottom) - hh * flat_bottom * (abs(s) ** 0.3)
        pts.append((cx + x, cy + y, z))
    return pts


# -- a small software renderer for icons ---------------------------------------------------------

def render(triangles, size, view_dir, up=(0.0, 1.0, 0.0), margin=0.06, supersample=3):
    """Draws lit, coloured triangles ((p0, p1, p2), (c0, c1, c2)) in orthographic projection
    seen along `view_dir`, fitted into a square; returns RGBA bytes (transparent background)."""
    f = norm(view_dir)
    r = norm(cross(up, f))
    u = cross(f, r)
    pts = [p for tri, _ in triangles for p in tri]
    xs = [dot(p, r) for p in pts]
    ys = [dot(p, u) for p in pts]
    x0, x1, y0, y1 = min(xs), max(xs), min(ys), max(ys)
    span = max(x1 - x0, y1 - y0) * (1 + 2 * margin)
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    big = size * supersample
    scale = big / span
    depth = [float("inf")] * (big * big)
    colour = [None] * (big * big)
    for tri, cols in triangles:
        sp = [((dot(p, r) - cx) * scale + big / 2, (cy - dot(p, u)) * scale + big / 2, dot(p, f)) for p in tri]
        (ax, ay, az), (bx, by, bz), (qx, qy, qz) = sp
        area = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax)
        if abs(area) < 1e-9:
            continue
        minx = max(0, int(math.floor(min(ax, bx, qx))))
        maxx = min(big - 1, int(math.ceil(max(ax, bx, qx))))
        miny = max(0, int(math.floor(min(ay, by, qy))))
        maxy = min(big - 1, int(math.ceil(max(ay, by, qy))))
        inv = 1.0 / area
        for py in range(miny, maxy + 1):
            fy = py + 0.5
            row = py * big
            for px in range(minx, maxx + 1):
                fx = px + 0.5
                w0 = ((bx - fx) * (qy - fy) - (by - fy) * (qx - fx)) * inv
                w1 = ((qx - fx) * (ay - fy) - (qy - fy) * (ax - fx)) * inv
                w2 = 1.0 - w0 - w1
                if w0 < 0 or w1 < 0 or w2 < 0:
                    continue
                z = w0 * az + w1 * bz + w2 * qz
                k = row + px
                if z < depth[k]:
                    depth[k] = z
                    colour[k] = (w0, w1, w2, cols)
    out = bytearray(size * size * 4)
    n = supersample * supersample
    for y in range(size):
        for x in range(size):
            acc = [0.0, 0.0, 0.0]
            cover = 0
            for sy in range(supersample):
                row = (y * supersample + sy) * big + x * supersample
                for sx in range(supersample):
                    c = colour[row + sx]
                    if c is None:
                        continue
                    w0, w1, w2, (c0, c1, c2) = c
                    cover += 1
                    for i in range(3):
                        acc[i] += w0 * c0[i] + w1 * c1[i] + w2 * c2[i]
            if cover:
                k = (y * size + x) * 4
                for i in range(3):
                    out[k + i] = max(0, min(255, int(acc[i] / cover + 0.5)))
                out[k + 3] = int(255 * cover / n + 0.5)
    return out


def outline(rgba, size, colour=(30, 24, 20), width=2):
    """Puts a dark outline of `width` pixels around the opaque parts of an RGBA image."""
    alpha = [rgba[i * 4 + 3] for i in range(size * size)]
    grown = list(alpha)
    for _ in range(width):
        nxt = list(grown)
        for y in range(size):
            for x in range(size):
                if grown[y * size + x] == 255:
                    continue
                m = grown[y * size + x]
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    xx, yy = x + dx, y + dy
                    if 0 <= xx < size and 0 <= yy < size:
                        m = max(m, grown[yy * size + xx])
                nxt[y * size + x] = m
        grown = nxt
    out = bytearray(rgba)
    for i in range(size * size):
        a = alpha[i] / 255.0
        g = grown[i]
        if g == 0:
            continue
        for c in range(3):
            out[i * 4 + c] = int(rgba[i * 4 + c] * a + colour[c] * (1 - a) + 0.5)
        out[i * 4 + 3] = max(alpha[i], g)
    return out
