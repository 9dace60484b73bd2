"""Builds a complete track folder from a track description (a JSON file under tools/tracks/).

A race track is a closed road along a spline (with elevation and banked bends), kerbs in the
bends, a terrain height field around it that rises to walls at the world's edge, optional lava
or water below a level whose material resets the kart, scenery, items, check lines, the
driveline quads and graph, a sky, sun and fog, end cameras, materials and a picture for the
menus. Arenas and soccer fields are built by `arenas.py` with the same helpers.
"""
import json
import math
import os
import random

from . import b3d, course, eggs, geometry, models, png
from . import overworld as hub

SPACING = 4.0       # metres between road cross-sections (and driveline quads)
KERB = 1.5          # kerb (or verge) width beside the asphalt
CHECK_REACH = 5.0   # how far a check line reaches past the kerb: a kart cutting a corner over the
                    # grass still crosses it, and its lap still counts
SKIRT = 1.5         # sloping strip from the kerb down to the terrain
SKIRT_DROP = 0.8
SHORTCUT_LIFT = 0.05  # a branch road lies this much above the road it leaves and rejoins


def fmt(v, digits=3):
    s = "%.*f" % (digits, v)
    if s.startswith("-") and float(s) == 0.0:
        s = s[1:]
    return s


def vec(p, digits=3):
    return " ".join(fmt(c, digits) for c in p)


# -- themes -----------------------------------------------------------------------------------

THEMES = {
    "jungle": dict(
        road="road.png", near="dirt.png", ground="jungle_floor.png", high="rock.png",
        low=None, sky="sky_jungle.png", profile="hills",
        sun=(180, 320, -120), ambient=(110, 120, 100), diffuse=(255, 246, 220),
        specular=(255, 255, 255), fog=dict(color=(170, 200, 160), start=150, end=700),
        scenery=[("tree", 6), ("tree_tall", 3), ("bush", 4), ("rock", 1)], density=16.0,
        leaves="leaves.png"),
    "volcano": dict(
        road="ash_road.png", near="basalt.png", ground="basalt.png", high="rock.png",
        low=("lava.png", -6.0), sky="sky_ember.png", profile="volcano",
        sun=(-150, 200, 160), ambient=(120, 84, 70), diffuse=(255, 200, 150),
        specular=(255, 180, 120), fog=dict(color=(150, 72, 44), start=120, end=650),
        scenery=[("basalt_rock", 5), ("boulder", 3)], density=16.0, leaves="leaves.png"),
    "meadow": dict(
        road="road.png", near="meadow_grass.png", ground="meadow_grass.png", high="rock.png",
        low=("water.png", -3.5), sky="sky_day.png", profile="meadow",
        sun=(200, 300, 150), ambient=(120, 124, 120), diffuse=(255, 250, 235),
        specular=(255, 255, 255), fog=dict(color=(200, 220, 240), start=250, end=900),
        scenery=[("tree", 3), ("bush", 3), ("rock", 1)], density=20.0, leaves="leaves.png",
        houses=6),
    "coast": dict(
        road="road.png", near="sand.png", ground="grass.png", high="rock.png",
        low=("water.png", -1.5), sky="sky_day.png", profile="coast",
        sun=(-100, 320, -200), ambient=(130, 128, 120), diffuse=(255, 250, 235),
        specular=(255, 255, 255), fog=dict(color=(200, 225, 245), start=250, end=900),
        scenery=[("palm", 6), ("bush", 2), ("rock", 1)], density=19.0, leaves="palm_leaves.png",
        houses=9),
    # A mountain pass in falling snow: pines with snow on their tiers, rock where it is steep.
    "snow": dict(
        road="ice_road.png", near="snow.png", ground="snow.png", high="rock.png",
        low=None, sky="sky_snow.png", profile="mountain",
        sun=(120, 260, -160), ambient=(150, 156, 172), diffuse=(236, 242, 255),
        specular=(255, 255, 255), fog=dict(color=(214, 220, 230), start=80, end=520),
        scenery=[("pine", 6), ("pine_tall", 3), ("rock", 1)], density=14.0, leaves="pine.png",
        snow_caps="snow.png", weather=("particles", "snow.xml")),
    # A red-rock canyon under a low evening sun.
    "canyon": dict(
        road="canyon_road.png", near="desert.png", ground="desert.png", high="red_rock.png",
        low=None, sky="sky_dusk.png", profile="canyon",
        sun=(-320, 90, 80), ambient=(120, 92, 104), diffuse=(255, 172, 112),
        specular=(255, 190, 140), fog=dict(color=(196, 118, 92), start=200, end=900),
        scenery=[("red_rock", 3), ("mesa_rock", 1), ("bush", 3)], density=18.0,
        leaves="dry_leaves.png"),
    # A harbour town at night: moonlight, the sea, houses and street lamps along the road.
    "harbour": dict(
        road="road.png", near="grass.png", ground="grass.png", high="rock.png",
        low=("water.png", -1.5), sky="sky_night.png", profile="coast",
        sun=(80, 300, -60), ambient=(44, 50, 84), diffuse=(112, 122, 172),
        specular=(170, 180, 230), fog=dict(color=(18, 24, 48), start=110, end=620),
        scenery=[("tree", 2), ("bush", 3), ("rock", 1)], density=22.0, leaves="leaves.png",
        houses=16, lamps=30.0),
    # An autumn forest in the rain.
    "autumn": dict(
        road="road.png", near="dirt.png", ground="forest_floor.png", high="rock.png",
        low=None, sky="sky_rain.png", profile="hills",
        sun=(150, 300, 100), ambient=(112, 110, 106), diffuse=(206, 200, 188),
        specular=(180, 180, 180), fog=dict(color=(150, 156, 164), start=100, end=560),
        scenery=[("tree", 5), ("tree_tall", 3), ("bush", 3), ("rock", 1)], density=15.0,
        leaves="autumn_leaves.png", weather=("type", "rain")),
}

# Off-road surfaces slow the karts down; lava and water send them back to the road.
SURFACES = {
    "dirt.png": dict({"max-speed": "0.8", "slowdown-time": "0.5"}),
    "grass.png": dict({"max-speed": "0.6", "slowdown-time": "0.5"}),
    "meadow_grass.png": dict({"max-speed": "0.6", "slowdown-time": "0.5"}),
    "jungle_floor.png": dict({"max-speed": "0.6", "slowdown-time": "0.5"}),
    "sand.png": dict({"max-speed": "0.55", "slowdown-time": "0.5"}),
    "basalt.png": dict({"max-speed": "0.75", "slowdown-time": "0.5"}),
    "rock.png": dict({"max-speed": "0.75", "slowdown-time": "0.5"}),
    "lava.png": dict({"reset": "true", "falling-effect": "true", "light": "false", "fog": "false"}),
    "water.png": dict({"reset": "true", "falling-effect": "true", "water-splash": "true"}),
    "palm_leaves.png": dict({"backface-culling": "false"}),
    "roof.png": dict({"backface-culling": "false"}),
    "snow.png": dict({"max-speed": "0.6", "slowdown-time": "0.5"}),
    "desert.png": dict({"max-speed": "0.55", "slowdown-time": "0.5"}),
    "red_rock.png": dict({"max-speed": "0.75", "slowdown-time": "0.5"}),
    "forest_floor.png": dict({"max-speed": "0.6", "slowdown-time": "0.5"}),
    "lamp.png": dict({"light": "false"}),
    # Leaves cut out of their square by the texture's alpha: the palm's fronds are tested (drawn
    # or not per texel), the billboard trees blended so that they can fade in with distance.
    "palm_frond.png": dict({"backface-culling": "false", "compositing": "test"}),
    "tree_sprite.png": dict({"compositing": "blend", "light": "false"}),
    "autumn_sprite.png": dict({"compositing": "blend", "light": "false"}),
}


def load_description(path):
    with open(path) as f:
        return json.load(f)


# -- road ------------------------------------------------------------------------------------

class Road:
    """The main loop and an optional branch (a shortcut that leaves and rejoins the loop)."""

    def __init__(self, desc):
        pts = [(p[0], p[2] if len(p) > 2 else 0.0, p[1]) for p in desc["points"]]
        dense = geometry.dense_curve(pts, closed=True)
        positions, _ = geometry.resample(dense, SPACING, closed=True)
        # The first control point is the start line: rotate the samples so that sample 0 is
        # the one nearest to it.
        s0 = min(range(len(positions)), key=lambda i: (positions[i][0] - pts[0][0]) ** 2
                 + (positions[i][2] - pts[0][2]) ** 2)
        positions = positions[s0:] + positions[:s0]
        jump = desc.get("jump")
        if jump:
            positions = kicker(positions, jump)
        self.hw = desc.get("width", 14.0) / 2.0
        self.main = geometry.Path(positions, closed=True)
        self.branch = None
        self.branch_texture = None
        self.branch_from = self.branch_to = None
        sc = desc.get("shortcut")
        if sc:
            n = self.main.n

            def nearest_sample(k):
                cp = pts[k]
                return min(range(n), key=lambda i: (positions[i][0] - cp[0]) ** 2
                           + (positions[i][2] - cp[2]) ** 2)

            ia = nearest_sample(sc["from-point"])
            ib = nearest_sample(sc["to-point"])
            self.branch_texture = sc.get("road")
            ctrl = [(p[0], p[2] if len(p) > 2 else 0.0, p[1]) for p in sc["points"]]
            m = self.main.pos
            # Outer control points chosen so that the branch leaves and meets the loop along
            # the loop's own direction (the spline's tangent at an inner point is half the
            # difference of its neighbours).
            def phantom(at, towards, fwd, sign):
                d = math.hypot(towards[0] - at[0], towards[2] - at[2])
                return (towards[0] - sign * 2 * d * fwd[0], at[1], towards[2] - sign * 2 * d * fwd[1])

            first = phantom(m[ia], ctrl[0], self.main.fwd[ia], 1)
            last = phantom(m[ib], ctrl[-1], self.main.fwd[ib], -1)
            cps = [first, m[ia]] + ctrl + [m[ib], last]
            bdense = geometry.dense_curve(cps, closed=False)
            bpos, _ = geometry.resample(bdense, SPACING, closed=False)
            bpos[0], bpos[-1] = m[ia], m[ib]
            self.branch = geometry.Path(bpos, closed=False)
            # The branch meets the loop with the loop's own bank, blending into its own over
            # "blend" cross-sections (more where the two roads run side by side for long, so
            # that neither road's banked edge stands up out of the other).
            k = self.branch.n
            blend = sc.get("blend", 6)
            for j in range(min(blend, k // 2)):
                t = j / float(blend)
                self.branch.bank[j] = self.main.bank[ia] * (1 - t) + self.branch.bank[j] * t
                self.branch.bank[k - 1 - j] = self.main.bank[ib] * (1 - t) + self.branch.bank[k - 1 - j] * t
            self.branch.fwd[0], self.branch.fwd[-1] = self.main.fwd[ia], self.main.fwd[ib]
            self.branch.right[0], self.branch.right[-1] = self.main.right[ia], self.main.right[ib]
            self.branch_from, self.branch_to = ia, ib

        for path in self.paths():
            check_smooth(path, desc["id"])

    def paths(self):
        return [self.main] + ([self.branch] if self.branch else [])

    def lift(self, path, i=None):
        """How far the path lies above the road it shares ground with: the branch rises
        from the loop's surface over its first rows and meets it again at its end."""
        if path is not self.branch:
            return 0.0
        if i is None:
            return SHORTCUT_LIFT
        return SHORTCUT_LIFT * min(1.0, i / 3.0, (path.n - 1 - i) / 3.0)


def kicker(positions, jump):
    """Raises the road into a ramp ending in a lip at the fraction "at" of the lap: the road
    climbs "rise" metres over "run" cross-sections and drops back to its own level at the next
    one, so that a fast kart flies off the lip and lands further on."""
    n = len(positions)
    start = int(round(jump["at"] * n)) % n
    run = int(jump.get("run", 6))
    out = list(positions)
    for k in range(run):
        i = (start + k) % n
        x, y, z = out[i]
        out[i] = (x, y + jump["rise"] * (k + 1) / run, z)
    return out


def check_smooth(path, ident, max_turn_deg=20.0):
    """Refuses a road that turns too sharply between two cross-sections: its driveline quads
    would fold over and karts could not follow it."""
    limit = math.cos(math.radians(max_turn_deg))
    count = path.n if path.closed else path.n - 1
    for i in range(count):
        a, b = path.fwd[i], path.fwd[(i + 1) % path.n]
        if a[0] * b[0] + a[1] * b[1] < limit:
            raise ValueError("%s: the road turns more than %g degrees at (%.1f, %.1f)"
                             % (ident, max_turn_deg, path.pos[i][0], path.pos[i][2]))


def build_road_mesh(model, node, road, theme, start_row=0):
    """Road, kerbs (in bends) or verges (on straights) and skirts for every path."""
    hw = road.hw
    road_brush = model.brush("road", [theme["road"]])
    kerb_brush = model.brush("kerb", ["kerb.png"])
    verge_brush = model.brush("verge", [theme["near"]])
    start_brush = model.brush("start", ["start_line.png"])
    stations = [-hw - KERB - SKIRT, -hw - KERB, -hw, -hw / 2, 0.0, hw / 2, hw, hw + KERB,
                hw + KERB + SKIRT]
    for path in road.paths():
        lift = road.lift(path)
        n = path.n
        rows = n + 1 if path.closed else n
        surface = road_brush
        if path is road.branch and road.branch_texture:
            surface = model.brush("branch", [road.branch_texture])
        tile = path.length / max(1, round(path.length / (2 * hw)))  # square road tiles

        def row_points(i):
            pts = []
            for k, s in enumerate(stations):
                p = path.point(i, s, road.lift(path, i))
                if k in (0, len(stations) - 1):
                    p = (p[0], p[1] - SKIRT_DROP, p[2])
                pts.append(p)
            return pts

        rowpts = [row_points(i) for i in range(rows)]
        arcs = [path.arc[i] if i < len(path.arc) else path.length for i in range(rows)]
        for i in range(rows - 1):
            a, b = rowpts[i], rowpts[i + 1]
            va, vb = arcs[i] / tile, arcs[i + 1] / tile
            is_start = path.closed and i == n - 1
            bend = max(abs(path.curvature[i % n]), abs(path.curvature[(i + 1) % n])) > 0.012
            # asphalt: 4 strips across, u from 0 (left edge) to 1 (right edge)
            for k in range(2, 6):
                u0, u1 = (k - 2) / 4.0, (k - 1) / 4.0
                if is_start:
                    _strip(node, start_brush, a[k], a[k + 1], b[k + 1], b[k], (u0, 0.0), (u1, 1.0))
                else:
                    _strip(node, surface, a[k], a[k + 1], b[k + 1], b[k], (u0, va), (u1, vb))
            side = kerb_brush if bend and surface is road_brush else verge_brush
            kv0, kv1 = arcs[i] / 3.0, arcs[i + 1] / 3.0
            gv0, gv1 = arcs[i] / 8.0, arcs[i + 1] / 8.0
            if side == kerb_brush:
                _strip(node, side, a[1], a[2], b[2], b[1], (0.0, kv0), (1.0, kv1))
                _strip(node, side, a[6], a[7], b[7], b[6], (0.0, kv0), (1.0, kv1))
            else:
                _strip(node, side, a[1], a[2], b[2], b[1], (0.0, gv0), (KERB / 8.0, gv1))
                _strip(node, side, a[6], a[7], b[7], b[6], (0.0, gv0), (KERB / 8.0, gv1))
            _strip(node, verge_brush, a[0], a[1], b[1], b[0], (0.0, gv0), (SKIRT / 8.0, gv1))
            _strip(node, verge_brush, a[7], a[8], b[8], b[7], (0.0, gv0), (SKIRT / 8.0, gv1))


def _strip(node, brush, a0, a1, b1, b0, uv0, uv1):
    """One quad of a road strip: a0-a1 across at the near row, b0-b1 at the far row, driving
    direction from a to b. Seen from above that runs clockwise as a0, b0, b1, a1."""
    s = node.surface(brush)
    n = models.face_normal(a0, b0, b1)
    i0 = s.add_vertex(a0, n, (uv0[0], uv0[1]))
    i1 = s.add_vertex(a1, n, (uv1[0], uv0[1]))
    i2 = s.add_vertex(b1, n, (uv1[0], uv1[1]))
    i3 = s.add_vertex(b0, n, (uv0[0], uv1[1]))
    s.add_triangle(i0, i3, i2)
    s.add_triangle(i0, i2, i1)


# -- terrain ---------------------------------------------------------------------------------

class Terrain:
    """A height field over the whole world, following the roads near them."""

    def __init__(self, road, theme, seed, margin=170.0, cell=4.0, extra_points=()):
        self.road = road
        self.theme = theme
        self.noise = geometry.Noise2D("%s:terrain" % seed, cell=45.0, octaves=3)
        self.nearest = geometry.NearestRoad(road.paths())
        xs = [p[0] for path in road.paths() for p in path.pos] + [p[0] for p in extra_points]
        zs = [p[2] for path in road.paths() for p in path.pos] + [p[2] for p in extra_points]
        self.x0 = math.floor((min(xs) - margin) / cell) * cell
        self.z0 = math.floor((min(zs) - margin) / cell) * cell
        self.nx = int(math.ceil((max(xs) + margin - self.x0) / cell)) + 1
        self.nz = int(math.ceil((max(zs) + margin - self.z0) / cell)) + 1
        self.cell = cell
        self.x1 = self.x0 + (self.nx - 1) * cell
        self.z1 = self.z0 + (self.nz - 1) * cell
        self.low = theme.get("low")
        self._nearest_field()
        self.heights = []
        self.offroad = []
        for j in range(self.nz):
            z = self.z0 + j * cell
            for i in range(self.nx):
                x = self.x0 + i * cell
                h, d = self.height_at(x, z, self.near[j * self.nx + i])
                self.heights.append(h)
                self.offroad.append(d)

    NEAR = 36.0

    def _nearest_field(self):
        """The nearest road point of every grid vertex: exact within NEAR metres of a road
        (each segment visits the vertices around it), interpolated from a coarse grid of the
        nearest points further away."""
        cell, nx, nz = self.cell, self.nx, self.nz
        near = [None] * (nx * nz)
        seg_query = self.nearest._seg
        R = self.NEAR
        for idx, (a, b, _, _) in enumerate(self.nearest.segments):
            i0 = max(0, int((min(a[0], b[0]) - R - self.x0) / cell))
            i1 = min(nx - 1, int((max(a[0], b[0]) + R - self.x0) / cell) + 1)
            j0 = max(0, int((min(a[2], b[2]) - R - self.z0) / cell))
            j1 = min(nz - 1, int((max(a[2], b[2]) + R - self.z0) / cell) + 1)
            for j in range(j0, j1 + 1):
                z = self.z0 + j * cell
                row = j * nx
                for i in range(i0, i1 + 1):
                    r = seg_query(idx, self.x0 + i * cell, z)
                    cur = near[row + i]
                    if cur is None or r[0] < cur[0]:
                        near[row + i] = r
        # Coarse grid for the rest: every fourth vertex, against every segment.
        step = 4
        coarse = {}
        for j in range(0, nz + step, step):
            for i in range(0, nx + step, step):
                x, z = self.x0 + i * cell, self.z0 + j * cell
                coarse[(i, j)] = min((seg_query(k, x, z) for k in range(0, len(self.nearest.segments), 3)),
                                     key=lambda r: r[0])
        for j in range(nz):
            for i in range(nx):
                k = j * nx + i
                if near[k] is not None and near[k][0] <= R:
                    continue
                ci, cj = (i // step) * step, (j // step) * step
                tx, tz = (i - ci) / step, (j - cj) / step
                q = [coarse[(ci, cj)], coarse[(ci + step, cj)], coarse[(ci, cj + step)], coarse[(ci + step, cj + step)]]
                w = [(1 - tx) * (1 - tz), tx * (1 - tz), (1 - tx) * tz, tx * tz]
                d = sum(wk * qk[0] for wk, qk in zip(w, q))
                yc = sum(wk * qk[2] for wk, qk in zip(w, q))
                near[k] = (max(d, R), 0.0, yc, 0.0)
        self.near = near

    def height_at(self, x, z, nearest=None):
        """(height, distance beyond the road's skirt) at a point."""
        d, s, yc, bank = nearest or self.nearest.query(x, z)
        hw = self.road.hw
        edge = hw + KERB
        under = yc + max(-edge, min(edge, s)) * bank - SKIRT_DROP - 0.15
        dd = d - (edge + SKIRT)
        if dd < 3.0:
            h = under
        else:
            h = self._profile(under, dd - 3.0, x, z)
        # Walls at the world's edge.
        e = min(x - self.x0, self.x1 - x, z - self.z0, self.z1 - z)
        if e < 90.0:
            wall = (90.0 - e) ** 2 * 0.01
            if self.theme["profile"] == "coast":
                # The sea runs out to the horizon: no wall on its side.
                sea = self.theme["sea"]
                wall *= max(0.0, min(1.0, 1.0 - (sea[0] * x + sea[1] * z - sea[2]) / 40.0))
            h += wall
        return h, dd

    def offroad_at(self, x, z):
        """Distance beyond the road's skirt, interpolated over the grid."""
        fx = (x - self.x0) / self.cell
        fz = (z - self.z0) / self.cell
        i = max(0, min(self.nx - 2, int(fx)))
        j = max(0, min(self.nz - 2, int(fz)))
        tx, tz = fx - i, fz - j
        o = self.offroad
        n = self.nx
        a, b, c, d = o[j * n + i], o[j * n + i + 1], o[(j + 1) * n + i], o[(j + 1) * n + i + 1]
        return a + (b - a) * tx + (c - a) * tz + (a - b - c + d) * tx * tz

    def _profile(self, base, d, x, z):
        kind = self.theme["profile"]
        n = self.noise(x, z) - 0.5
        if kind == "hills":
            return base + 7.0 * (1 - math.exp(-d / 22.0)) + n * 14.0 * min(1.0, d / 30.0)
        if kind == "meadow":
            lake = self.theme.get("lake")
            h = base + 3.0 * (1 - math.exp(-d / 35.0)) + n * 9.0 * min(1.0, d / 30.0)
            if lake:
                r = math.hypot(x - lake[0], z - lake[1])
                if r < lake[2]:
                    h -= (lake[2] - r) / lake[2] * 10.0
            return h
        if kind == "volcano":
            level = self.low[1]
            near = base - 1.4 * d
            floor = level - 2.0
            mount = level - 2.0 + max(0.0, d - 45.0) * 0.4 + n * 14.0 * min(1.0, max(0.0, d - 45.0) / 25.0)
            return max(near, floor, mount)
        if kind == "mountain":
            return base + 12.0 * (1 - math.exp(-d / 20.0)) + n * 28.0 * min(1.0, d / 30.0)
        if kind == "canyon":
            # Cliffs rise close beside the road; the canyon's rim is uneven.
            return base + 24.0 * (1 - math.exp(-d / 10.0)) + n * 12.0 * min(1.0, d / 20.0)
        if kind == "coast":
            sea = self.theme["sea"]  # the sea lies beyond the line a*x + b*z > c
            h = base + 2.5 * (1 - math.exp(-d / 25.0)) + n * 8.0 * min(1.0, d / 25.0)
            beyond = sea[0] * x + sea[1] * z - sea[2]
            if beyond > 0:
                h -= min(beyond * 0.25, 12.0)
            return h
        return base

    def h(self, i, j):
        return self.heights[j * self.nx + i]

    def sample(self, x, z):
        """The height of the terrain mesh at a point (bilinear over the grid)."""
        fx = (x - self.x0) / self.cell
        fz = (z - self.z0) / self.cell
        i = max(0, min(self.nx - 2, int(fx)))
        j = max(0, min(self.nz - 2, int(fz)))
        tx, tz = fx - i, fz - j
        a, b = self.h(i, j), self.h(i + 1, j)
        c, d = self.h(i, j + 1), self.h(i + 1, j + 1)
        return a + (b - a) * tx + (c - a) * tz + (a - b - c + d) * tx * tz

    def normal(self, i, j):
        i0, i1 = max(0, i - 1), min(self.nx - 1, i + 1)
        j0, j1 = max(0, j - 1), min(self.nz - 1, j + 1)
        dx = (self.h(i1, j) - self.h(i0, j)) / ((i1 - i0) * self.cell)
        dz = (self.h(i, j1) - self.h(i, j0)) / ((j1 - j0) * self.cell)
        return models.norm((-dx, 1.0, -dz))

    def material(self, i, j):
        t = self.theme
        hs = (self.h(i, j), self.h(i + 1, j), self.h(i, j + 1), self.h(i + 1, j + 1))
        d = min(self.offroad[j * self.nx + i], self.offroad[j * self.nx + i + 1],
                self.offroad[(j + 1) * self.nx + i], self.offroad[(j + 1) * self.nx + i + 1])
        slope = (max(hs) - min(hs)) / self.cell
        mean = sum(hs) / 4.0
        if self.low and t["profile"] == "coast" and mean < self.low[1] + 1.6:
            return "sand.png"
        if self.low and t["profile"] == "meadow" and mean < self.low[1] + 1.0:
            return "dirt.png"
        if d < 1.5:
            return t["near"]
        if slope > 1.0:
            return t["high"]
        return t["ground"]

    def projection(self, i, j):
        """The plane a cell's texture is projected from: "top" for gentle ground, "x" or "z"
        for cells steeper than 45 degrees that face mostly along that axis."""
        dx = (self.h(i + 1, j) + self.h(i + 1, j + 1) - self.h(i, j) - self.h(i, j + 1)) / (2.0 * self.cell)
        dz = (self.h(i, j + 1) + self.h(i + 1, j + 1) - self.h(i, j) - self.h(i + 1, j)) / (2.0 * self.cell)
        if max(abs(dx), abs(dz)) <= 1.0:
            return "top"
        return "x" if abs(dx) > abs(dz) else "z"

    def build(self, model, node):
        n = self.nx
        normals = [self.normal(i, j) for j in range(self.nz) for i in range(n)]
        maps = {}
        for j in range(self.nz - 1):
            for i in range(n - 1):
                tex = self.material(i, j)
                brush = model.brush("ground_" + tex[:-4], [tex])
                s = node.surface(brush)
                key = id(s)
                if key not in maps:
                    maps[key] = {}
                vmap = maps[key]
                proj = self.projection(i, j)
                idx = []
                for (a, b) in ((i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)):
                    v = vmap.get((a, b, proj))
                    if v is None:
                        x, z = self.x0 + a * self.cell, self.z0 + b * self.cell
                        y = self.h(a, b)
                        # Steep cells take their texture from the side, so that a cliff shows
                        # rock instead of one row of texels stretched down its whole height.
                        uv = {"top": (x / 8.0, z / 8.0), "x": (z / 8.0, -y / 8.0), "z": (x / 8.0, -y / 8.0)}[proj]
                        v = s.add_vertex((x, y, z), normals[b * n + a], uv)
                        vmap[(a, b, proj)] = v
                    idx.append(v)
                # (i, j) -> (i, j + 1) is forward; seen from above the cell's corners run
                # clockwise as (i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j).
                s.add_triangle(idx[0], idx[3], idx[2])
                s.add_triangle(idx[0], idx[2], idx[1])

    def build_low(self, model, node):
        """A flat lava or water sheet over the whole world at the low level."""
        if not self.low:
            return
        tex, level = self.low
        brush = model.brush("low_" + tex[:-4], [tex])
        s = node.surface(brush)
        steps = 12
        grid = {}
        for j in range(steps + 1):
            for i in range(steps + 1):
                x = self.x0 + (self.x1 - self.x0) * i / steps
                z = self.z0 + (self.z1 - self.z0) * j / steps
                grid[(i, j)] = s.add_vertex((x, level, z), (0.0, 1.0, 0.0), (x / 12.0, z / 12.0))
        for j in range(steps):
            for i in range(steps):
                a, b = grid[(i, j)], grid[(i + 1, j)]
                c, d = grid[(i + 1, j + 1)], grid[(i, j + 1)]
                s.add_triangle(a, d, c)
                s.add_triangle(a, c, b)


# -- scene contents --------------------------------------------------------------------------

SCENERY_MODELS = {
    "tree": lambda rng, th: models.tree(rng, th["leaves"], 8.0),
    "tree_tall": lambda rng, th: models.tree(rng, th["leaves"], 13.0),
    "palm": lambda rng, th: models.palm(rng),
    "bush": lambda rng, th: models.bush(rng, th["leaves"]),
    "rock": lambda rng, th: models.rock(rng, "rock.png", 2.5),
    "basalt_rock": lambda rng, th: models.rock(rng, "basalt.png", 3.0),
    "boulder": lambda rng, th: models.rock(rng, "rock.png", 5.0),
    "pine": lambda rng, th: models.pine(rng, th["leaves"], 9.0, th.get("snow_caps")),
    "pine_tall": lambda rng, th: models.pine(rng, th["leaves"], 14.0, th.get("snow_caps")),
    "red_rock": lambda rng, th: models.rock(rng, "red_rock.png", 3.0),
    "mesa_rock": lambda rng, th: models.rock(rng, "red_rock.png", 7.0),
}


def place_scenery(terrain, theme, rng, keep_clear=()):
    """Static scenery on a jittered grid: (kind, x, y, z, heading, scale)."""
    out = []
    step = theme["density"]
    kinds = []
    for kind, weight in theme["scenery"]:
        kinds += [kind] * weight
    level = terrain.low[1] if terrain.low else -1e9
    z = terrain.z0 + 40.0
    while z < terrain.z1 - 40.0:
        x = terrain.x0 + 40.0
        while x < terrain.x1 - 40.0:
            px = x + (rng.random() - 0.5) * step * 0.9
            pz = z + (rng.random() - 0.5) * step * 0.9
            kind = rng.choice(kinds)
            heading = rng.random() * 360.0
            scale = 0.8 + rng.random() * 0.5
            x += step
            d = terrain.offroad_at(px, pz)
            if d < 6.0 or d > theme.get("reach", 70.0):
                continue
            if any(math.hypot(px - cx, pz - cz) < r for cx, cz, r in keep_clear):
                continue
            y = terrain.sample(px, pz)
            if y < level + 0.6:
                continue
            out.append((kind, px, y, pz, heading, scale))
        z += step
    return out


def place_houses(terrain, road, count, rng):
    """Houses a little away from the main road, facing it: (x, y, z, heading)."""
    out = []
    if not count:
        return out
    path = road.main
    n = path.n
    tries = 0
    while len(out) < count and tries < count * 20:
        tries += 1
        i = rng.randrange(n)
        side = rng.choice((-1, 1))
        off = road.hw + KERB + SKIRT + 14.0 + rng.random() * 12.0
        x, _, z = path.point(i, side * off)
        d = terrain.offroad_at(x, z) + road.hw + KERB + SKIRT
        if d < off - 2.0:
            continue
        if any(math.hypot(x - hx, z - hz) < 22.0 for hx, _, hz, _ in out):
            continue
        y = terrain.sample(x, z)
        level = terrain.low[1] if terrain.low else -1e9
        if y < level + 1.0:
            continue
        fx, fz = path.fwd[i]
        heading = math.degrees(math.atan2(fx, fz))
        out.append((x, y, z, heading))
    return out


def write_materials(path, textures, overrides=None):
    lines = ['<?xml version="1.0"?>', "<materials>"]
    for tex in sorted(textures):
        attrs = dict(SURFACES.get(tex, {}))
        attrs.update((overrides or {}).get(tex, {}))
        extra = "".join(' %s="%s"' % (k, v) for k, v in sorted(attrs.items()))
        lines.append('  <material name="%s"%s/>' % (tex, extra))
    lines.append("</materials>")
    _write_text(path, "\n".join(lines) + "\n")


def _write_text(path, text):
    with open(path, "w", newline="\n") as f:
        f.write(text)


def colour(c):
    return " ".join(str(int(v)) for v in c)


def used_textures(model):
    return {t[0] for t in model.textures}


# -- the whole race track --------------------------------------------------------------------

def build_race_track(desc, out_dir, averages):
    """Writes the track folder of one race track description. Returns a summary (lap length,
    node count) for the log."""
    os.makedirs(out_dir, exist_ok=True)
    ident = desc["id"]
    theme = dict(THEMES[desc["theme"]])
    theme.update(desc.get("theme-overrides", {}))
    if theme.get("low") and isinstance(theme["low"], list):
        theme["low"] = tuple(theme["low"])
    rng = random.Random("%s:scene" % ident)
    road = Road(desc)
    terrain = Terrain(road, theme, ident)

    model = b3d.Model("track")
    node = model.root
    build_road_mesh(model, node, road, theme)
    terrain.build(model, node)
    terrain.build_low(model, node)
    b3d.write(os.path.join(out_dir, "track.b3d"), model)
    textures = used_textures(model)

    # Scenery: one model file per kind, placed as static objects.
    scenery = place_scenery(terrain, theme, rng)
    kinds = sorted({s[0] for s in scenery})
    for kind in kinds:
        m = SCENERY_MODELS[kind](random.Random("%s:%s" % (ident, kind)), theme)
        b3d.write(os.path.join(out_dir, kind + ".b3d"), m)
        textures |= used_textures(m)
    houses = place_houses(terrain, road, theme.get("houses", 0), rng)
    if theme.get("lamps"):
        m = models.lamp_post(random.Random("%s:lamp_post" % ident))
        b3d.write(os.path.join(out_dir, "lamp_post.b3d"), m)
        textures |= used_textures(m)
    props = desc.get("props")
    if props:
        # The crate of the moving props (a spinning one and one the karts can push).
        m = models.crate(random.Random("%s:crate" % ident))
        b3d.write(os.path.join(out_dir, "crate.b3d"), m)
        textures |= used_textures(m)
        textures.add(props.get("billboard", "tree_sprite.png"))
    if houses:
        for name, detailed in (("house.b3d", True), ("house_far.b3d", False)):
            m = models.house(random.Random("%s:house" % ident), detailed=detailed)
            b3d.write(os.path.join(out_dir, name), m)
            textures |= used_textures(m)

    for name, m in hub.hub_models(desc):
        b3d.write(os.path.join(out_dir, name), m)
        textures |= used_textures(m)

    write_quads_and_graph(desc, road, out_dir)
    if ident in eggs.TRACKS:
        eggs.write(out_dir, ident, road_quad_lines(road))
    write_scene(desc, theme, road, terrain, scenery, houses, out_dir)
    write_track_xml(desc, out_dir)
    write_materials(os.path.join(out_dir, "materials.xml"), textures | {theme["sky"]})
    write_screenshot(os.path.join(out_dir, "screenshot.png"), terrain, road, scenery, houses,
                     theme, averages)
    return dict(lap=road.main.length, nodes=road.main.n + (road.branch.n - 1 if road.branch else 0),
                shortcut=(road.branch.length if road.branch else 0.0))


def quad_rows(road, path):
    hw = road.hw
    return [(path.point(i, -hw, road.lift(path, i)), path.point(i, hw, road.lift(path, i)))
            for i in range(path.n)]


# The driveline is coarser than the road mesh in bends. The game tells a bend from a straight by
# the change of heading from one driveline quad to the next (at least 0.1 rad counts as a turn),
# so a quad in a bend spans as many road cross-sections as it takes to turn by DRIVELINE_TURN:
# the computer drivers then see the whole bend, and skid through the long ones. On straights a
# quad spans at most DRIVELINE_MAX cross-sections, and never so many that the road leaves the
# straight edges of its quad by more than DRIVELINE_SAG across or DRIVELINE_RISE in height
# (a kart on the road must still lie on the quad as the game tests it).
DRIVELINE_TURN = 0.13
DRIVELINE_MAX = 7
DRIVELINE_SAG = 0.5
DRIVELINE_RISE = 0.15
# Around the start line and the check lines the driveline follows the road closely. The start
# grid stands on the quads behind the start line and faces from the centre of its quad to the
# next one's, so the last quad of the lap and the first keep one cross-section each. The game
# finds the check lines a kart must pass on the segments between the centres of successive
# quads, and a crossing only counts near the line's height: the two quads on either side of a
# check line end at it, and their centres lie within CHECK_RISE of the road's height there (a
# long quad on a slope would put its centre metres above or below the line).
START_FINE_AHEAD = 1
START_FINE_BEHIND = 2
CHECK_RISE = 0.5


def check_sections(desc, path):
    """The cross-sections of the main loop at which the check lines cross the road."""
    return [int(round(f * path.n)) % path.n for f in desc.get("checks", [0.33, 0.66])]


def fine_sections(desc, path):
    """The cross-sections of the main loop that driveline quads must end at: around the start
    line, at each check line, and on either side of it where the road climbs or falls too far
    from the line's height for a quad to reach further."""
    n = path.n
    out = set(range(START_FINE_AHEAD + 1)) | set(range(n - START_FINE_BEHIND, n))
    for i in check_sections(desc, path):
        out.add(i)
        for step in (-1, 1):
            k = i
            while (abs(k - i) < DRIVELINE_MAX
                   and abs(path.pos[(k + step) % n][1] - path.pos[i][1]) <= 2.0 * CHECK_RISE):
                k += step
            if abs(k - i) < DRIVELINE_MAX:
                out.add(k % n)
    return out


def _heading_change(path, a, b):
    fa, fb = path.fwd[a % path.n], path.fwd[b % path.n]
    return math.atan2(fa[0] * fb[1] - fa[1] * fb[0], fa[0] * fb[0] + fa[1] * fb[1])


def _span_fits(rows, arc, a, b):
    """Whether the road's cross-sections strictly between a and b lie close enough to the
    straight edges of one quad from cross-section a to cross-section b."""
    total = arc[b] - arc[a]
    if total <= 0.0:
        return False
    for k in range(a + 1, b):
        t = (arc[k] - arc[a]) / total
        for side in (0, 1):
            p0, p1, pk = rows[a][side], rows[b][side], rows[k][side]
            q = [p0[c] + (p1[c] - p0[c]) * t for c in range(3)]
            if math.hypot(pk[0] - q[0], pk[2] - q[2]) > DRIVELINE_SAG or abs(pk[1] - q[1]) > DRIVELINE_RISE:
                return False
    return True


def driveline_sections(road, path, forced=()):
    """The cross-sections (indices into the path) at which driveline quads start and end, in
    order; a closed path's list ends with path.n, its first cross-section again. Every index in
    `forced` is among them."""
    n = path.n
    last = n if path.closed else n - 1
    rows = quad_rows(road, path)
    rows = rows + [rows[0]] if path.closed else rows
    arc = [path.arc[i] if i < len(path.arc) else path.length for i in range(last + 1)]
    forced = set(forced)
    out = [0]
    a = 0
    while a < last:
        b = a + 1
        while (b < last and b not in forced and b - a < DRIVELINE_MAX
               and abs(_heading_change(path, a, b)) < DRIVELINE_TURN and _span_fits(rows, arc, a, b + 1)):
            b += 1
        out.append(b)
        a = b
    return out


def _quad_line(l0, r0, r1, l1):
    return '  <quad p0="%s" p1="%s" p2="%s" p3="%s"/>' % (vec(l0), vec(r0), vec(r1), vec(l1))


def road_quad_lines(road):
    """One quad per road cross-section of the main loop and then of the branch: the road as
    finely as its mesh is built (the egg hunt spreads its eggs over these)."""
    lines = []
    main = quad_rows(road, road.main)
    n = len(main)
    for i in range(n):
        lines.append(_quad_line(*main[i], *reversed(main[(i + 1) % n])))
    if road.branch:
        b = quad_rows(road, road.branch)
        for k in range(len(b) - 1):
            lines.append(_quad_line(*b[k], *reversed(b[k + 1])))
    return lines


def write_quads_and_graph(desc, road, out_dir):
    lines = ['<?xml version="1.0"?>', "<quads>"]
    main = quad_rows(road, road.main)
    forced = fine_sections(desc, road.main)
    if road.branch:
        forced |= {road.branch_from, road.branch_to}
    sections = driveline_sections(road, road.main, forced)
    n = len(sections) - 1
    for k in range(n):
        (l0, r0), (l1, r1) = main[sections[k]], main[sections[k + 1] % len(main)]
        lines.append(_quad_line(l0, r0, r1, l1))
    graph = ['<?xml version="1.0"?>', "<graph>",
             '  <node-list from-quad="0" to-quad="%d"/>' % (n - 1)]
    if road.branch:
        b = quad_rows(road, road.branch)
        bsections = driveline_sections(road, road.branch)
        m = len(bsections) - 1
        for k in range(m):
            (l0, r0), (l1, r1) = b[bsections[k]], b[bsections[k + 1]]
            lines.append(_quad_line(l0, r0, r1, l1))
        # The branch leaves after the quad that ends at its first cross-section and joins the
        # quad that starts at its last one.
        leave = (sections.index(road.branch_from) - 1) % n
        join = sections.index(road.branch_to)
        graph.append('  <node-list from-quad="%d" to-quad="%d"/>' % (n, n + m - 1))
        graph.append('  <edge-loop from="0" to="%d"/>' % (n - 1))
        graph.append('  <edge from="%d" to="%d"/>' % (leave, n))
        graph.append('  <edge-line from="%d" to="%d"/>' % (n, n + m - 1))
        graph.append('  <edge from="%d" to="%d"/>' % (n + m - 1, join))
    else:
        graph.append('  <edge-loop from="0" to="%d"/>' % (n - 1))
    lines.append("</quads>")
    graph.append("</graph>")
    _write_text(os.path.join(out_dir, "quads.xml"), "\n".join(lines) + "\n")
    _write_text(os.path.join(out_dir, "graph.xml"), "\n".join(graph) + "\n")


def write_scene(desc, theme, road, terrain, scenery, houses, out_dir):
    path = road.main
    n = path.n
    hw = road.hw
    L = ['<?xml version="1.0"?>', "<scene>", '  <track model="track.b3d" x="0" y="0" z="0">']
    for kind, x, y, z, heading, scale in scenery:
        L.append('    <static-object model="%s.b3d" xyz="%s" hpr="0 %s 0" scale="%s %s %s"/>'
                 % (kind, vec((x, y, z), 2), fmt(heading, 1), fmt(scale, 2), fmt(scale, 2), fmt(scale, 2)))
    L.extend(hub.track_children(desc, road))
    L.extend(lamp_posts(theme, road, terrain))
    L.append("  </track>")
    L.append('  <default-start karts-per-row="4" forwards-distance="1.5" sidewards-distance="3.0"'
             ' upwards-distance="0.1"/>')
    fog = theme["fog"]
    L.append('  <sun xyz="%s" ambient="%s" sun-specular="%s" sun-diffuse="%s" fog="true"'
             ' fog-color="%s" fog-density="0.01" fog-start="%s" fog-end="%s"/>'
             % (vec(theme["sun"], 1), colour(theme["ambient"]), colour(theme["specular"]),
                colour(theme["diffuse"]), colour(fog["color"]), fmt(fog["start"], 1), fmt(fog["end"], 1)))
    if houses:
        # A level-of-detail group: the detailed house up close, the plain one further away;
        # the level elements come first, then one instance per house.
        L.append('  <object type="static" lod_group="house" lod_distance="90" model="house.b3d"'
                 ' interaction="static" shape="box"/>')
        L.append('  <object type="static" lod_group="house" lod_distance="400" model="house_far.b3d"'
                 ' interaction="static" shape="box"/>')
        for x, y, z, heading in houses:
            L.append('  <object type="static" lod_group="house" lod_instance="true" xyz="%s"'
                     ' hpr="0 %s 0" scale="1 1 1" interaction="static" shape="box"/>'
                     % (vec((x, y, z), 2), fmt(heading, 1)))
    if desc.get("props"):
        L.extend(prop_objects(desc["props"], road, terrain))
    # Item rows across the road and nitro along its edges.
    for f in desc.get("items", []):
        i = int(round(f * n)) % n
        for s in (-5.0, -2.5, 0.0, 2.5, 5.0):
            p = path.point(i, s)
            L.append('  <item x="%s" y="%s" z="%s"/>' % (fmt(p[0], 2), fmt(p[1] + 0.5, 2), fmt(p[2], 2)))
    for f in desc.get("nitro", []):
        i = int(round(f * n)) % n
        for s in (-hw + 1.5, hw - 1.5):
            p = path.point(i, s)
            L.append('  <small-nitro x="%s" y="%s" z="%s"/>' % (fmt(p[0], 2), fmt(p[1] + 0.5, 2), fmt(p[2], 2)))
    if road.branch:
        b = road.branch
        p = b.point(b.n // 2, 0.0, road.lift(b, b.n // 2))
        L.append('  <big-nitro x="%s" y="%s" z="%s"/>' % (fmt(p[0], 2), fmt(p[1] + 0.5, 2), fmt(p[2], 2)))
    L.extend(course.course_objects(desc, road))
    L.extend(hub.scene_objects(desc, road))
    if theme.get("weather"):
        L.append('  <weather %s="%s"/>' % theme["weather"])
    L.append('  <camera far="1000"/>')
    L.append('  <sky-dome texture="%s" vertical="16" horizontal="16" sphere-percent="1.0"'
             ' texture-percent="1.0" speed-x="0.002" speed-y="0.0"/>' % theme["sky"])
    # The lap line at the start and two check lines that must be crossed in turn.
    L.append("  <checks>")
    checks = check_sections(desc, path)
    L.append('    <check-lap kind="lap" same-group="0" other-ids="1"/>')
    for k, i in enumerate(checks):
        p1 = path.point(i, -hw - KERB - CHECK_REACH)
        p2 = path.point(i, hw + KERB + CHECK_REACH)
        nxt = (k + 2) % (len(checks) + 1)
        L.append('    <check-line kind="activate" active="false" same-group="%d" other-ids="%d"'
                 ' p1="%s" p2="%s"/>' % (k + 1, nxt, vec(p1, 2), vec(p2, 2)))
    L.append("  </checks>")
    L.append("  <end-cameras>")
    # Houses are about 8 x 6 metres and 7.6 high; the hub adds its buildings, the scenery its
    # trees and rocks, and the street lamps stand 6 metres high with their arms.
    lamps = [(x, z, 1.8, y + 6.2) for (x, y, z), _ in lamp_post_places(theme, road, terrain)]
    obstacles = ([(x, z, 5.5, y + 8.0) for x, y, z, _ in houses or []] + hub.obstacles(desc, road)
                 + scenery_obstacles(scenery) + lamps)
    for cam, reach in end_cameras(path, terrain, obstacles, hw):
        L.append('    <camera type="static_follow_kart" xyz="%s" distance="%s"/>' % (vec(cam, 2), fmt(reach, 1)))
    L.append("  </end-cameras>")
    L.append("</scene>")
    _write_text(os.path.join(out_dir, "scene.xml"), "\n".join(L) + "\n")


def inside_obstacle(obstacles, x, y, z):
    """Whether a point lies in one of the upright cylinders (x, z, radius, top height)."""
    return any(math.hypot(x - ox, z - oz) < r and y < top for ox, oz, r, top in obstacles)


def sight_is_clear(terrain, obstacles, a, b, clearance=0.5):
    """Whether the straight line from a to b passes above the terrain and outside the obstacles
    all the way (checked every half metre from a on; the last metre before b is left out, b
    stands just above the road)."""
    length = math.sqrt(sum((b[k] - a[k]) ** 2 for k in range(3)))
    steps = int(length / 0.5)
    for k in range(0, steps):
        t = k / steps
        if t * length > length - 1.0:
            break
        x, y, z = (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)
        if y < terrain.sample(x, z) + clearance or inside_obstacle(obstacles, x, y, z):
            return False
    return True


# The end cameras watch the karts that drive on round the lap after the finish: the game starts
# with the first camera and switches to the next one in the list as soon as a kart comes within
# that camera's distance. Each camera sees the road from where it takes over to where the next
# one does, from no farther than this.
END_CAMERA_VIEW = 55.0
# Samples before the lap line where the first camera takes over again on the following laps.
END_CAMERA_LEAD = 3


def end_cameras(path, terrain, obstacles, hw):
    """The end cameras round the lap, in lap order, as (position, distance) pairs: the first one
    sees the lap line and the road after it; every later one takes over where the one before it
    loses sight of the road or is too far from it, and the last one hands back to the first one
    just before the lap line."""
    n = path.n
    karts = [path.point(i, 0.0, 0.5) for i in range(n)]

    def kart(i):
        return karts[i % n]

    def sees(cam, i):
        p = kart(i)
        return (math.dist(cam, p) <= END_CAMERA_VIEW
                and sight_is_clear(terrain, obstacles, cam, p, clearance=1.0))

    def reach_of(cam, start, stop):
        """The last sample from `start` on (at most `stop`) up to which `cam` sees every one."""
        last = start - 1
        for i in range(start, stop + 1):
            if not sees(cam, i):
                break
            last = i
        return last

    def candidates(at):
        for ahead in (4, 6, 2, 8, 0, 10):
            for side in (1, -1):
                for off in (8.0, 5.0, 3.0, 1.0):
                    for rise in (6.0, 9.0, 4.0, 13.0):
                        x, y, z = path.point(at + ahead, side * (hw + off))
                        yield (x, max(y, terrain.sample(x, z)) + rise, z)
            # Over the road itself, where the sides are walled in.
            for rise in (6.0, 9.0):
                yield path.point(at + ahead, 0.0, rise)

    def choose(start, earlier, stop):
        """The camera that takes over at `start` (and, through its distance, possibly already
        at a sample from `earlier` on) and sees farthest; with its distance and last sample."""
        best = None
        for cam in candidates(start):
            reach = math.dist(cam, kart(start)) + 0.5
            first = next((i for i in range(earlier, start + 1) if math.dist(cam, kart(i)) < reach), start)
            if any(not sees(cam, i) for i in range(first, start)):
                continue
            last = reach_of(cam, start, stop)
            if last < start:
                continue
            if best is None or last > best[2]:
                best = (cam, reach, last)
            if last - start >= 12 or last >= stop:
                break
        return best

    lead = END_CAMERA_LEAD
    first = choose(-lead, -lead - 2, n)
    if first is None:
        return [(path.point(8, 0.0, 8.0), 45.0)]
    cameras = [first[:2]]
    covered, taken_over = first[2], -lead
    while covered < n - lead - 1:
        step = choose(covered + 1, taken_over + 1, n - lead - 1)
        if step is None:
            # Nothing sees the next sample: the camera over the road does (it must not get stuck).
            cam = path.point(covered + 1, 0.0, 8.0)
            step = (cam, math.dist(cam, kart(covered + 1)) + 0.5, covered + 1)
        cameras.append(step[:2])
        taken_over, covered = covered + 1, max(step[2], covered + 1)
    return cameras


# What a scenery model of each kind covers at scale 1, as an upright cylinder (radius, height):
# the crowns of the trees, the rocks' width.
SCENERY_BULK = {
    "tree": (4.4, 11.0), "tree_tall": (4.4, 16.0), "palm": (4.5, 12.0), "bush": (2.0, 2.5),
    "rock": (2.5, 2.5), "basalt_rock": (3.0, 3.0), "boulder": (5.0, 5.0), "pine": (3.6, 10.0),
    "pine_tall": (3.6, 15.0), "red_rock": (3.0, 3.0), "mesa_rock": (7.0, 7.0),
}


def scenery_obstacles(scenery):
    """The scenery as upright cylinders (x, z, radius, top height) that a camera must neither
    stand in nor look through."""
    out = []
    for kind, x, y, z, _, scale in scenery:
        radius, height = SCENERY_BULK.get(kind, (5.0, 16.0))
        out.append((x, z, radius * scale + 0.3, y + height * scale))
    return out


def lamp_post_places(theme, road, terrain):
    """Where the street lamps stand, every theme["lamps"] metres along the main road on
    alternating sides: ((x, y, z), heading in degrees), their arms reaching over the road."""
    spacing = theme.get("lamps")
    if not spacing:
        return []
    path = road.main
    out = []
    step = max(1, int(round(spacing / SPACING)))
    for k, i in enumerate(range(0, path.n - step // 2, step)):
        side = 1 if k % 2 else -1
        p = path.point(i, side * (road.hw + KERB + 0.8))
        y = terrain.sample(p[0], p[2])
        # The model's arm points along +x: turned to face the road's centre.
        r = path.right[i]
        heading = math.degrees(math.atan2(side * r[1], -side * r[0]))
        out.append(((p[0], min(y, p[1]), p[2]), heading))
    return out


def lamp_posts(theme, road, terrain):
    """The scene's static objects of the street lamps."""
    return ['    <static-object model="lamp_post.b3d" xyz="%s" hpr="0 %s 0" scale="1 1 1"/>'
            % (vec(p, 2), fmt(heading, 1)) for p, heading in lamp_post_places(theme, road, terrain)]


def prop_objects(props, road, terrain):
    """The scene's moving and sounding props beside the road at the fraction "at" of the lap, on
    the side "side" (1 right, -1 left): a crate that spins and bobs (its body follows the curves),
    one beside it that karts can push (it puts itself back when it falls off the world), a
    sound that plays when a kart passes, and billboard trees further out that fade in with
    distance."""
    path = road.main
    hw = road.hw
    i = int(round(props["at"] * path.n)) % path.n
    side = props.get("side", 1)

    def ground(s, along=0):
        p = path.point(i + along, side * s)
        h, _ = terrain.height_at(p[0], p[2])
        return (p[0], h, p[2])

    heading = fmt(math.degrees(math.atan2(path.fwd[i][0], path.fwd[i][1])), 1)
    L = []
    spin = ground(hw + 9.0)
    L.append('  <object type="animation" model="crate.b3d" xyz="%s" hpr="0 %s 0" interaction="static"'
             ' shape="box" fps="25">' % (vec(spin, 2), heading))
    L.append('    <curve channel="RotY" interpolation="linear" extend="cyclic">'
             '<p c="1 0"/><p c="101 360"/></curve>')
    L.append('    <curve channel="LocY" interpolation="linear" extend="cyclic"><p c="1 %s"/>'
             '<p c="26 %s"/><p c="51 %s"/></curve>' % (fmt(spin[1], 2), fmt(spin[1] + 1.5, 2), fmt(spin[1], 2)))
    L.append("  </object>")
    push = ground(hw + 4.0, 3)
    L.append('  <object type="movable" model="crate.b3d" xyz="%s" hpr="0 %s 0" interaction="movable"'
             ' shape="box" mass="15" reset-when-below="%s"/>'
             % (vec((push[0], push[1] + 0.05, push[2]), 2), heading, fmt(push[1] - 30.0, 1)))
    L.append('  <object type="sfx-emitter" sound="%s" xyz="%s" play-when-near="true" distance="10"'
             ' volume="0.7" rolloff="0.5" max_dist="80"/>'
             % (props.get("sound", "boing.ogg"), vec((spin[0], spin[1] + 1.0, spin[2]), 2)))
    for k, (s, along) in enumerate(((hw + 30.0, -6), (hw + 38.0, 4), (hw + 34.0, 14))):
        p = ground(s, along)
        L.append('  <object type="billboard" texture="%s" width="7" height="9" xyz="%s" fadeout="true"'
                 ' start="40" end="160"/>' % (props.get("billboard", "tree_sprite.png"),
                                             vec((p[0], p[1] + 4.5, p[2]), 2)))
    return L


def write_track_xml(desc, out_dir):
    attrs = [("name", desc["name"]), ("designer", "The Quavaro team"), ("version", "6"),
             ("groups", desc.get("groups", "standard")), ("screenshot", "screenshot.png")]
    if desc.get("music"):
        attrs.append(("music", desc["music"]))
    for k, v in desc.get("flags", {}).items():
        attrs.append((k, v))
    text = '<?xml version="1.0"?>\n<track %s/>\n' % "\n       ".join('%s="%s"' % a for a in attrs)
    _write_text(os.path.join(out_dir, "track.xml"), text)


# -- the menu picture ------------------------------------------------------------------------

def write_screenshot(file_name, terrain, road, scenery, houses, theme, averages, w=320, h=240):
    """A shaded plan view of the track: terrain coloured by its surfaces, lava or water, the
    road with its kerbs, and the scenery as dots."""
    x0, x1, z0, z1 = terrain.x0 + 130, terrain.x1 - 130, terrain.z0 + 130, terrain.z1 - 130
    scale = max((x1 - x0) / w, (z1 - z0) / h)
    cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
    light = models.norm((-0.5, 1.0, 0.6))
    img = bytearray(w * h * 3)
    level = terrain.low[1] if terrain.low else None
    low_col = averages.get(terrain.low[0]) if terrain.low else None
    cells = {}
    for py in range(h):
        z = cz + (h / 2 - py) * scale
        for px in range(w):
            x = cx + (px - w / 2) * scale
            i = int((x - terrain.x0) / terrain.cell)
            j = int((z - terrain.z0) / terrain.cell)
            i = max(0, min(terrain.nx - 2, i))
            j = max(0, min(terrain.nz - 2, j))
            hgt = terrain.sample(x, z)
            if level is not None and hgt < level:
                c = low_col
                shade = 1.0
            else:
                cached = cells.get((i, j))
                if cached is None:
                    c = averages.get(terrain.material(i, j), (128, 128, 128))
                    nrm = terrain.normal(i, j)
                    shade = 0.55 + 0.6 * max(0.0, nrm[0] * light[0] + nrm[1] * light[1] + nrm[2] * light[2])
                    cells[(i, j)] = cached = (c, shade)
                c, shade = cached
            o = (py * w + px) * 3
            img[o:o + 3] = bytes(max(0, min(255, int(v * shade))) for v in c)

    def to_px(x, z):
        return ((x - cx) / scale + w / 2, h / 2 - (z - cz) / scale)

    road_col = averages.get(theme["road"], (90, 90, 90))
    for path in road.paths():
        lift = road.lift(path)
        count = path.n if path.closed else path.n - 1
        for i in range(count):
            j = (i + 1) % path.n
            for s0, s1, col in ((-road.hw - KERB, road.hw + KERB, (200, 200, 200)),
                                (-road.hw, road.hw, road_col)):
                poly = [to_px(*_xz(path.point(i, s0, lift))), to_px(*_xz(path.point(i, s1, lift))),
                        to_px(*_xz(path.point(j, s1, lift))), to_px(*_xz(path.point(j, s0, lift)))]
                _fill(img, w, h, poly, col)
    start = road.main
    poly = [to_px(*_xz(start.point(0, -road.hw))), to_px(*_xz(start.point(0, road.hw))),
            to_px(*_xz(start.point(1, road.hw))), to_px(*_xz(start.point(1, -road.hw)))]
    _fill(img, w, h, poly, (250, 250, 250))
    for kind, x, y, z, heading, sc in scenery:
        px, py = to_px(x, z)
        col = (30, 70, 25) if kind in ("tree", "tree_tall", "palm", "bush") else (60, 55, 50)
        _fill(img, w, h, [(px - 1.5, py - 1.5), (px + 1.5, py - 1.5), (px + 1.5, py + 1.5), (px - 1.5, py + 1.5)], col)
    for x, y, z, heading in houses:
        px, py = to_px(x, z)
        _fill(img, w, h, [(px - 3, py - 3), (px + 3, py - 3), (px + 3, py + 3), (px - 3, py + 3)], (170, 70, 52))
    png.write(file_name, w, h, img)


def _xz(p):
    return p[0], p[2]


def _fill(img, w, h, poly, col):
    """Fills a convex polygon given in pixel coordinates."""
    ys = [p[1] for p in poly]
    y0, y1 = max(0, int(math.floor(min(ys)))), min(h - 1, int(math.ceil(max(ys))))
    colb = bytes(int(c) for c in col)
    for y in range(y0, y1 + 1):
        yc = y + 0.5
        xs = []
        for k in range(len(poly)):
            (ax, ay), (bx, by) = poly[k], poly[(k + 1) % len(poly)]
            if (ay <= yc < by) or (by <= yc < ay):
                xs.append(ax + (yc - ay) * (bx - ax) / (by - ay))
        if len(xs) < 2:
            continue
        xa, xb = max(0, int(math.floor(min(xs) + 0.5))), min(w - 1, int(math.floor(max(xs) - 0.5)))
        for x in range(xa, xb + 1):
            o = (y * w + x) * 3
            img[o:o + 3] = colb
