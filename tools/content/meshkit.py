"""Building blocks for small animated models (items, projectiles, attachments, the referee).

A `Builder` adds geometry to the root mesh of a `b3d.Model`: boxes, surfaces of revolution,
tubes along a path, discs and quads, each placed by a `Frame` (rotation and translation).
Every vertex can belong to a bone: while `builder.bone` names a bone node, new vertices are
weighted to it, and `finish()` writes the weights. Rotations follow the usual right-handed
formula on the coordinate numbers; `quat` turns such a rotation into the quaternion the
engine's loader needs for keys (it turns key rotations the other way round).
"""
import math

from . import b3d
from .models import face_normal, norm


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def rotate(v, axis, angle):
    """Rodrigues' rotation of v about the unit axis by angle (radians)."""
    c, s = math.cos(angle), math.sin(angle)
    k = norm(axis)
    return add(add(mul(v, c), mul(cross(k, v), s)), mul(k, dot(k, v) * (1 - c)))


def quat(axis, angle):
    """Key rotation (w, x, y, z) that turns a bone by `angle` about `axis` as `rotate` does."""
    k = norm(axis)
    s = math.sin(angle / 2)
    return (math.cos(angle / 2), -k[0] * s, -k[1] * s, -k[2] * s)


IDENTITY = (1.0, 0.0, 0.0, 0.0)


class Frame:
    """Rotations (applied in order) then a translation."""

    def __init__(self, origin=(0.0, 0.0, 0.0), rotations=(), scale=(1.0, 1.0, 1.0)):
        self.origin = origin
        self.rotations = list(rotations)
        self.scale = scale

    def point(self, p):
        p = (p[0] * self.scale[0], p[1] * self.scale[1], p[2] * self.scale[2])
        for axis, angle in self.rotations:
            p = rotate(p, axis, angle)
        return add(p, self.origin)

    def normal(self, n):
        n = norm((n[0] / self.scale[0], n[1] / self.scale[1], n[2] / self.scale[2]))
        for axis, angle in self.rotations:
            n = rotate(n, axis, angle)
        return n


class Builder:
    def __init__(self, model):
        self.model = model
        self.node = model.root
        self.bone = None
        self._owner = {}  # (surface id, vertex index) -> bone node
        self._surfaces = {}

    def brush(self, name, texture, colour=(1.0, 1.0, 1.0, 1.0), fx=0, blend=1):
        return self.model.brush(name, [texture], colour=colour, fx=fx, blend=blend)

    def _vertex(self, brush, p, n, uv):
        s = self.node.surface(brush)
        self._surfaces[id(s)] = s
        i = s.add_vertex(p, n, uv)
        if self.bone is not None:
            self._owner[(id(s), i)] = self.bone
        return s, i

    # -- primitives -----------------------------------------------------------------------------

    def quad(self, brush, a, b, c, d, uv=((0, 0), (1, 0), (1, 1), (0, 1)), frame=None,
             two_sided=False):
        """A quad a, b, c, d whose corners run clockwise seen from its front."""
        f = frame or Frame()
        pts = [f.point(p) for p in (a, b, c, d)]
        n = face_normal(*pts[:3])
        ids = [self._vertex(brush, p, n, t) for p, t in zip(pts, uv)]
        s = ids[0][0]
        i = [k for _, k in ids]
        s.add_triangle(i[0], i[1], i[2])
        s.add_triangle(i[0], i[2], i[3])
        if two_sided:
            self.quad(brush, d, c, b, a, uv=tuple(reversed(uv)), frame=frame)

    def box(self, brush, lo, hi, frame=None, uv_rect=None, end_uv_rect=None):
        """An axis-aligned box; each face shows `uv_rect` of the texture upright, except the top
        and bottom, which show `end_uv_rect` when given."""
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        u0, v0, u1, v1 = uv_rect or (0.0, 0.0, 1.0, 1.0)
        side_uv = ((u0, v1), (u0, v0), (u1, v0), (u1, v1))
        e0, f0, e1, f1 = end_uv_rect or uv_rect or (0.0, 0.0, 1.0, 1.0)
        end_uv = ((e0, f1), (e0, f0), (e1, f0), (e1, f1))
        faces = [
            ((x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0)),
            ((x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1)),
            ((x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)),
            ((x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)),
            ((x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)),
            ((x0, y0, z1), (x0, y0, z0), (x1, y0, z0), (x1, y0, z1)),
        ]
        for k, (a, b, c, d) in enumerate(faces):
            self.quad(brush, a, b, c, d, end_uv if k >= 4 else side_uv, frame)

    def lathe(self, brush, profile, sides=16, frame=None, u_repeat=1.0, v_range=(0.0, 1.0),
              caps=True, smooth=True):
        """A surface of revolution about the local y axis. `profile` lists (radius, height)
        from the bottom to the top; a radius of 0 closes the end. Open ends get flat caps."""
        f = frame or Frame()
        # Profile normals: for each segment (dr, dy) the outward normal is (dy, -dr).
        seg = []
        for (r0, y0), (r1, y1) in zip(profile, profile[1:]):
            dr, dy = r1 - r0, y1 - y0
            ln = math.hypot(dr, dy) or 1.0
            seg.append((dy / ln, -dr / ln))
        lengths = [0.0]
        for (r0, y0), (r1, y1) in zip(profile, profile[1:]):
            lengths.append(lengths[-1] + math.hypot(r1 - r0, y1 - y0))
        total = lengths[-1] or 1.0
        rings = []
        for j, (r, y) in enumerate(profile):
            if smooth:
                ns = [seg[k] for k in (j - 1, j) if 0 <= k < len(seg)]
                nr, ny = sum(n[0] for n in ns), sum(n[1] for n in ns)
            else:
                nr, ny = seg[min(j, len(seg) - 1)]
            ln = math.hypot(nr, ny) or 1.0
            nr, ny = nr / ln, ny / ln
            v = v_range[1] + (v_range[0] - v_range[1]) * lengths[j] / total
            ring = []
            for k in range(sides + 1):
                a = 2 * math.pi * k / sides
                ca, sa = math.cos(a), math.sin(a)
                p = f.point((r * ca, y, r * sa))
                n = f.normal((nr * ca, ny, nr * sa))
                ring.append(self._vertex(brush, p, n, (u_repeat * k / sides, v)))
            rings.append(ring)
        for j in range(len(rings) - 1):
            for k in range(sides):
                (s, a0), (_, a1) = rings[j][k], rings[j + 1][k]
                (_, b0), (_, b1) = rings[j][k + 1], rings[j + 1][k + 1]
                s.add_triangle(a0, a1, b1)
                s.add_triangle(a0, b1, b0)
        if caps:
            for end, up in ((0, False), (len(profile) - 1, True)):
                r, y = profile[end]
                if r <= 0:
                    continue
                n = f.normal((0.0, 1.0 if up else -1.0, 0.0))
                s, c = self._vertex(brush, f.point((0.0, y, 0.0)), n, (0.5, 0.5))
                rim = [self._vertex(brush, f.point((r * math.cos(2 * math.pi * k / sides), y,
                                                     r * math.sin(2 * math.pi * k / sides))), n,
                                    (0.5 + 0.5 * math.cos(2 * math.pi * k / sides),
                                     0.5 + 0.5 * math.sin(2 * math.pi * k / sides)))[1]
                       for k in range(sides + 1)]
                for k in range(sides):
                    if up:
                        s.add_triangle(c, rim[k + 1], rim[k])
                    else:
                        s.add_triangle(c, rim[k], rim[k + 1])

    def sphere(self, brush, centre, radius, rings=10, sides=16, frame=None, scale=(1, 1, 1), **kw):
        profile = [(radius * math.sin(math.pi * j / rings), -radius * math.cos(math.pi * j / rings))
                   for j in range(rings + 1)]
        f = frame or Frame()
        inner = Frame(centre, scale=scale)
        self.lathe(brush, profile, sides, Frame(f.point(inner.origin), f.rotations, scale), **kw)

    def tube(self, brush, path, radii, sides=10, v_repeat=1.0, caps=True):
        """A tube along the points of `path` with one radius per point; u runs around, v along."""
        n = len(path)
        tangents = []
        for i in range(n):
            a = path[max(0, i - 1)]
            b = path[min(n - 1, i + 1)]
            tangents.append(norm(sub(b, a)))
        # A first normal perpendicular to the first tangent, then carried along the path.
        t0 = tangents[0]
        helper = (0.0, 1.0, 0.0) if abs(t0[1]) < 0.9 else (1.0, 0.0, 0.0)
        n1 = norm(cross(helper, t0))
        lengths = [0.0]
        for a, b in zip(path, path[1:]):
            lengths.append(lengths[-1] + math.sqrt(dot(sub(b, a), sub(b, a))))
        total = lengths[-1] or 1.0
        rings = []
        for i in range(n):
            t = tangents[i]
            n1 = norm(sub(n1, mul(t, dot(n1, t))))
            n2 = cross(n1, t)
            ring = []
            for k in range(sides + 1):
                a = 2 * math.pi * k / sides
                d = add(mul(n1, math.cos(a)), mul(n2, math.sin(a)))
                p = add(path[i], mul(d, radii[i]))
                ring.append(self._vertex(brush, p, d, (k / sides, v_repeat * lengths[i] / total)))
            rings.append(ring)
        for j in range(n - 1):
            for k in range(sides):
                (s, a0), (_, a1) = rings[j][k], rings[j + 1][k]
                (_, b0), (_, b1) = rings[j][k + 1], rings[j + 1][k + 1]
                s.add_triangle(a0, a1, b1)
                s.add_triangle(a0, b1, b0)
        if caps:
            for end, sign in ((0, -1.0), (n - 1, 1.0)):
                if radii[end] <= 0:
                    continue
                t = mul(tangents[end], sign)
                s, c = self._vertex(brush, path[end], t, (0.5, 0.5))
                rim = [k for _, k in rings[end]]
                for k in range(sides):
                    # The ring runs one way round the tangent: the end cap faces along it.
                    if sign > 0:
                        s.add_triangle(c, rim[k + 1], rim[k])
                    else:
                        s.add_triangle(c, rim[k], rim[k + 1])

    def disc(self, brush, centre, radius, normal_dir, sides=16, uv_centre=(0.5, 0.5),
             uv_radius=0.5, two_sided=False):
        """A flat disc facing `normal_dir`."""
        nd = norm(normal_dir)
        helper = (0.0, 1.0, 0.0) if abs(nd[1]) < 0.9 else (0.0, 0.0, 1.0)
        e1 = norm(cross(helper, nd))
        e2 = cross(nd, e1)
        for side in ((1.0,) if not two_sided else (1.0, -1.0)):
            n = mul(nd, side)
            s, c = self._vertex(brush, centre, n, uv_centre)
            rim = []
            for k in range(sides + 1):
                a = 2 * math.pi * k / sides
                p = add(centre, add(mul(e1, radius * math.cos(a)), mul(e2, radius * math.sin(a))))
                uv = (uv_centre[0] + uv_radius * math.cos(a), uv_centre[1] - uv_radius * math.sin(a))
                rim.append(self._vertex(brush, p, n, uv)[1])
            for k in range(sides):
                a, b = (rim[k], rim[k + 1]) if side > 0 else (rim[k + 1], rim[k])
                # Pick the order whose face normal agrees with n.
                tri_n = face_normal(s.positions[c], s.positions[a], s.positions[b])
                if dot(tri_n, n) < 0:
                    a, b = b, a
                s.add_triangle(c, a, b)

    # -- bones ----------------------------------------------------------------------------------

    def finish(self):
        """Writes the bone weights: vertex ids count through the root mesh's non-empty surfaces
        in order, as the writer stores them."""
        base = {}
        acc = 0
        for s in self.node.surfaces:
            if s.triangles:
                base[id(s)] = acc
                acc += s.vertex_count()
        weights = {}
        for (sid, i), bone in self._owner.items():
            if sid in base:
                weights.setdefault(id(bone), (bone, []))[1].append((base[sid] + i, 1.0))
        for bone, ws in weights.values():
            bone.bone = sorted(ws)
        return acc


def bone(parent, name, position=(0.0, 0.0, 0.0)):
    """A bone node below `parent` (with no weights yet: `Builder.finish` adds them)."""
    node = parent.add_child(b3d.Node(name, position=position))
    node.bone = []
    return node
