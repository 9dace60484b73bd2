"""Scenery models (trees, palms, rocks, houses, crates, goals, the ball) built with the mesh
writer. Every function adds geometry to a surface set; `model_file` wraps one into a .b3d."""
import math

from . import b3d


class Geometry:
    """Collects triangles per brush in one node, with shared vertices inside each surface."""

    def __init__(self, model, node):
        self.model = model
        self.node = node

    def brush(self, name, texture, colour=(1.0, 1.0, 1.0, 1.0), fx=0):
        return self.model.brush(name, [texture], colour=colour, fx=fx)

    def quad(self, brush, a, b, c, d, uv=((0, 0), (1, 0), (1, 1), (0, 1)), normal=None):
        """A quad a, b, c, d whose corners run clockwise seen from its front."""
        n = normal or face_normal(a, b, c)
        s = self.node.surface(brush)
        i = [s.add_vertex(p, n, t) for p, t in zip((a, b, c, d), uv)]
        s.add_triangle(i[0], i[1], i[2])
        s.add_triangle(i[0], i[2], i[3])

    def triangle(self, brush, a, b, c, uv=((0, 0), (1, 0), (0.5, 1)), normals=None):
        s = self.node.surface(brush)
        n = face_normal(a, b, c)
        i = [s.add_vertex(p, (normals[k] if normals else n), t)
             for k, (p, t) in enumerate(zip((a, b, c), uv))]
        s.add_triangle(*i)

    def box(self, brush, lo, hi, tile=1.0, top_brush=None):
        """An axis-aligned box from corner lo to corner hi, outside faces, texture tiled every
        `tile` metres."""
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        def uvs(w, h):
            return ((0, h / tile), (w / tile, h / tile), (w / tile, 0), (0, 0))
        dx, dy, dz = x1 - x0, y1 - y0, z1 - z0
        # Each face: corners bottom-left, bottom-right, top-right, top-left seen from outside.
        self.quad(brush, (x0, y0, z0), (x0, y1, z0), (x1, y1, z0), (x1, y0, z0),
                  ((0, dy / tile), (0, 0), (dx / tile, 0), (dx / tile, dy / tile)))  # -z face
        self.quad(brush, (x1, y0, z1), (x1, y1, z1), (x0, y1, z1), (x0, y0, z1),
                  ((0, dy / tile), (0, 0), (dx / tile, 0), (dx / tile, dy / tile)))  # +z
        self.quad(brush, (x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0),
                  ((0, dy / tile), (0, 0), (dz / tile, 0), (dz / tile, dy / tile)))  # -x
        self.quad(brush, (x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1),
                  ((0, dy / tile), (0, 0), (dz / tile, 0), (dz / tile, dy / tile)))  # +x
        self.quad(top_brush or brush, (x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0),
                  ((0, 0), (0, dz / tile), (dx / tile, dz / tile), (dx / tile, 0)))  # top
        self.quad(brush, (x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1),
                  ((0, 0), (dx / tile, 0), (dx / tile, dz / tile), (0, dz / tile)))  # bottom

    def cylinder(self, brush, base, r0, r1, height, sides=8, v_tile=1.0, lean=(0.0, 0.0), caps=True):
        """A tapered cylinder standing on `base`, top shifted by `lean`."""
        bx, by, bz = base
        s = self.node.surface(brush)
        ring = []
        for k in range(sides + 1):
            a = 2 * math.pi * k / sides
            ca, sa = math.cos(a), math.sin(a)
            n = norm((ca, (r0 - r1) / max(height, 1e-6), sa))
            lo = s.add_vertex((bx + r0 * ca, by, bz + r0 * sa), n, (k / sides, height / v_tile))
            hi = s.add_vertex((bx + lean[0] + r1 * ca, by + height, bz + lean[1] + r1 * sa), n,
                              (k / sides, 0.0))
            ring.append((lo, hi))
        for k in range(sides):
            (a0, a1), (b0, b1) = ring[k], ring[k + 1]
            # Seen from outside, growing angles run to the right: bottom-left, top-left,
            # top-right is the engine's clockwise (front) order.
            s.add_triangle(a0, a1, b1)
            s.add_triangle(a0, b1, b0)
        if caps and r1 > 0:
            top = s.add_vertex((bx + lean[0], by + height, bz + lean[1]), (0, 1, 0), (0.5, 0.5))
            rim = [s.add_vertex((bx + lean[0] + r1 * math.cos(2 * math.pi * k / sides), by + height,
                                 bz + lean[1] + r1 * math.sin(2 * math.pi * k / sides)), (0, 1, 0),
                                (0.5 + 0.5 * math.cos(2 * math.pi * k / sides),
                                 0.5 + 0.5 * math.sin(2 * math.pi * k / sides)))
                   for k in range(sides + 1)]
            for k in range(sides):
                s.add_triangle(top, rim[k + 1], rim[k])

    def blob(self, brush, centre, radii, rng, rings=5, sides=8, bumpiness=0.18, tile=1.0):
        """A bumpy ellipsoid (foliage, rocks, bushes)."""
        cx, cy, cz = centre
        s = self.node.surface(brush)
        grid = []
        bumps = {}
        for j in range(rings + 1):
            phi = math.pi * j / rings
            row = []
            for k in range(sides + 1):
                key = (j, k % sides) if 0 < j < rings else (j, 0)
                if key not in bumps:
                    bumps[key] = 1.0 + bumpiness * (2 * rng.random() - 1)
                f = bumps[key]
                th = 2 * math.pi * k / sides
                d = (math.sin(phi) * math.cos(th), math.cos(phi), math.sin(phi) * math.sin(th))
                p = (cx + radii[0] * d[0] * f, cy + radii[1] * d[1] * f, cz + radii[2] * d[2] * f)
                n = norm((d[0] / radii[0], d[1] / radii[1], d[2] / radii[2]))
                row.append(s.add_vertex(p, n, (k / sides * 2 * tile, j / rings * tile)))
            grid.append(row)
        for j in range(rings):
            for k in range(sides):
                a, b = grid[j][k], grid[j][k + 1]
                c, d = grid[j + 1][k + 1], grid[j + 1][k]
                s.add_triangle(a, b, c)
                s.add_triangle(a, c, d)


def face_normal(a, b, c):
    u = (b[0] - a[0], b[1] - a[1], b[2] - a[2])
    v = (c[0] - a[0], c[1] - a[1], c[2] - a[2])
    return norm((u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]))


def norm(v):
    l = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2])
    return (0.0, 1.0, 0.0) if l == 0 else (v[0] / l, v[1] / l, v[2] / l)


def _model(name):
    m = b3d.Model(name)
    return m, Geometry(m, m.root)


# -- scenery ----------------------------------------------------------------------------------

def tree(rng, leaves="leaves.png", height=9.0):
    m, g = _model("tree")
    g.brush("bark", "bark.png")
    g.brush("leaves", leaves)
    g.cylinder("bark", (0, -0.5, 0), 0.45, 0.25, height * 0.65 + 0.5, sides=7, v_tile=2.0)
    for k in range(3):
        a = 2 * math.pi * (k / 3 + rng.random() * 0.2)
        r = 0.9 + rng.random() * 0.6
        c = (math.cos(a) * r, height * (0.62 + 0.12 * k), math.sin(a) * r)
        size = 2.9 - 0.5 * k
        g.blob("leaves", c, (size, size * 0.75, size), rng, tile=1.5)
    return m


def palm(rng, height=10.0):
    m, g = _model("palm")
    g.brush("bark", "bark.png")
    g.brush("palm", "palm_frond.png", fx=b3d.FX_TWO_SIDED)
    lean = (1.2 + rng.random(), 0.4 * rng.random())
    g.cylinder("bark", (0, -0.5, 0), 0.35, 0.22, height + 0.5, sides=6, v_tile=1.5, lean=lean)
    top = (lean[0], height, lean[1])
    for k in range(7):
        a = 2 * math.pi * k / 7 + rng.random() * 0.3
        ca, sa = math.cos(a), math.sin(a)
        length = 4.2 + rng.random()
        mid = (top[0] + ca * length * 0.5, top[1] + 0.6, top[2] + sa * length * 0.5)
        tip = (top[0] + ca * length, top[1] - 1.6, top[2] + sa * length)
        side = (-sa * 0.9, 0.0, ca * 0.9)
        for a0, a1 in ((top, mid), (mid, tip)):
            w0 = 0.2 if a0 is top else 1.0
            w1 = 1.0 if a1 is mid else 0.1
            p0 = (a0[0] - side[0] * w0, a0[1], a0[2] - side[2] * w0)
            p1 = (a0[0] + side[0] * w0, a0[1], a0[2] + side[2] * w0)
            p2 = (a1[0] + side[0] * w1, a1[1], a1[2] + side[2] * w1)
            p3 = (a1[0] - side[0] * w1, a1[1], a1[2] - side[2] * w1)
            g.quad("palm", p0, p3, p2, p1, normal=(0.0, 1.0, 0.0))
    return m


def pine(rng, needles="pine.png", height=10.0, snow=None):
    """A conifer: a thin trunk and three stacked cones of needles, the lower ones wider; with
    `snow`, a white cap on each tier."""
    m, g = _model("pine")
    g.brush("bark", "bark.png")
    g.brush("needles", needles)
    if snow:
        g.brush("snow", snow)
    g.cylinder("bark", (0, -0.5, 0), 0.35, 0.2, height * 0.4 + 0.5, sides=6, v_tile=2.0)
    for k in range(3):
        base = height * (0.22 + 0.24 * k)
        r = (3.0 - 0.75 * k) * (0.9 + 0.2 * rng.random())
        tall = height * (0.42 - 0.04 * k)
        g.cylinder("needles", (0, base, 0), r, 0.0, tall, sides=9, v_tile=1.5, caps=False)
        if snow:
            # The cap covers the cone's upper third, a hair outside it so that it never flickers.
            g.cylinder("snow", (0, base + tall * 0.62, 0), r * 0.4 + 0.06, 0.0, tall * 0.38 + 0.03,
                       sides=9, v_tile=1.0, caps=False)
    return m


def lamp_post(rng, height=5.5):
    """A street lamp: a dark pole with an arm over the road and a glowing head that lights
    itself (it is drawn at full brightness, also at night)."""
    m, g = _model("lamp_post")
    g.brush("pole", "basalt.png")
    g.brush("glass", "lamp.png", fx=b3d.FX_FULLBRIGHT)
    g.cylinder("pole", (0, -0.5, 0), 0.14, 0.1, height + 0.5, sides=6, v_tile=2.0)
    g.box("pole", (-0.08, height - 0.1, -0.08), (1.3, height + 0.06, 0.08), tile=1.0)
    g.box("glass", (0.95, height - 0.45, -0.22), (1.45, height - 0.1, 0.22), tile=1.0)
    return m


def bush(rng, leaves="leaves.png"):
    m, g = _model("bush")
    g.brush("leaves", leaves)
    g.blob("leaves", (0, 0.6, 0), (1.8, 1.3, 1.6), rng, bumpiness=0.25)
    return m


def rock(rng, texture="rock.png", size=3.0):
    m, g = _model("rock")
    g.brush("rock", texture)
    g.blob("rock", (0, size * 0.25, 0), (size, size * 0.7, size * 0.85), rng, rings=5, sides=7,
           bumpiness=0.3, tile=1.5)
    return m


def house(rng, detailed=True, w=8.0, d=6.0, h=5.0):
    """A house: plastered walls (one window tile per storey and bay) and a pitched roof."""
    m, g = _model("house")
    g.brush("wall", "wall.png")
    g.brush("roof", "roof.png", fx=b3d.FX_TWO_SIDED)
    x0, x1, z0, z1 = -w / 2, w / 2, -d / 2, d / 2
    g.box("wall", (x0, -0.5, z0), (x1, h, z1), tile=h / 2 if detailed else h)
    over = 0.6 if detailed else 0.0
    ridge = h + 2.6
    rx0, rx1, rz0, rz1 = x0 - over, x1 + over, z0 - over, z1 + over
    eave = h - over * 0.5
    # Two roof planes meeting at the ridge along x, and the two gable triangles.
    g.quad("roof", (rx0, eave, rz0), (rx0, ridge, 0.0), (rx1, ridge, 0.0), (rx1, eave, rz0),
           ((0, 0), (0, 2), (4, 2), (4, 0)))
    g.quad("roof", (rx1, eave, rz1), (rx1, ridge, 0.0), (rx0, ridge, 0.0), (rx0, eave, rz1),
           ((0, 0), (0, 2), (4, 2), (4, 0)))
    g.triangle("wall", (x0, h, z1), (x0, ridge, 0.0), (x0, h, z0), ((0, 1), (0.5, 0), (1, 1)))
    g.triangle("wall", (x1, h, z0), (x1, ridge, 0.0), (x1, h, z1), ((0, 1), (0.5, 0), (1, 1)))
    if detailed:
        g.box("wall", (x1 - 2.0, h, -0.8), (x1 - 1.2, ridge + 0.6, 0.0), tile=1.0,
              top_brush="roof")
    return m


def crate(rng, size=2.0):
    m, g = _model("crate")
    g.brush("wood", "wood.png")
    g.box("wood", (-size / 2, 0, -size / 2), (size / 2, size, size / 2), tile=size / 2)
    return m


def pillar(rng, height=6.0):
    m, g = _model("pillar")
    g.brush("stone", "stone_blocks.png")
    g.cylinder("stone", (0, -0.5, 0), 1.2, 1.0, height + 0.5, sides=10, v_tile=2.0)
    return m


def goal(width=8.0, height=2.6, depth=3.0):
    """A goal frame opening towards -x: posts and crossbar, and a box of walls behind."""
    m, g = _model("goal")
    g.brush("post", "chalk.png")
    g.brush("back", "wood.png", fx=b3d.FX_TWO_SIDED)
    r = 0.15
    hw = width / 2
    for z in (-hw, hw):
        g.box("post", (-r, 0, z - r), (r, height, z + r), tile=1.0)
    g.box("post", (-r, height - r, -hw - r), (r, height + r, hw + r), tile=1.0)
    # Back and side walls inside the goal; seen from inside, they face the field.
    g.quad("back", (depth, 0, hw), (depth, height, hw), (depth, height, -hw), (depth, 0, -hw),
           ((0, 1), (0, 0), (width / 2, 0), (width / 2, 1)))
    g.quad("back", (0, 0, -hw), (0, height, -hw), (depth, height, -hw), (depth, 0, -hw),
           ((0, 1), (0, 0), (1, 0), (1, 1)))
    g.quad("back", (depth, 0, hw), (depth, height, hw), (0, height, hw), (0, 0, hw),
           ((0, 1), (0, 0), (1, 0), (1, 1)))
    g.quad("back", (0, height, -hw), (0, height, hw), (depth, height, hw), (depth, height, -hw),
           ((0, 0), (width / 2, 0), (width / 2, 1), (0, 1)))
    return m


def ball(rng, radius=0.75):
    m, g = _model("ball")
    g.brush("ball", "ball.png")
    g.blob("ball", (0, 0, 0), (radius, radius, radius), rng, rings=10, sides=16, bumpiness=0.0)
    return m
