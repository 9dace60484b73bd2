"""Battle arenas and soccer fields: a height field with a ring or rectangle of walls, scenery,
items and one start position per kart; soccer fields add goals and the ball."""
import math
import os
import random

from . import b3d, geometry, models, trackgen
from .trackgen import colour, fmt, vec


class Field:
    """A height field over a square around the origin, made from a height function and a
    surface function of (x, z)."""

    def __init__(self, half, cell, height, surface):
        self.half = half
        self.cell = cell
        self.n = int(round(2 * half / cell)) + 1
        self.x0 = self.z0 = -half
        self.height = height
        self.surface = surface
        self.h = [[height(-half + i * cell, -half + j * cell) for i in range(self.n)] for j in range(self.n)]

    def normal(self, i, j):
        n = self.n
        i0, i1 = max(0, i - 1), min(n - 1, i + 1)
        j0, j1 = max(0, j - 1), min(n - 1, j + 1)
        dx = (self.h[j][i1] - self.h[j][i0]) / ((i1 - i0) * self.cell)
        dz = (self.h[j1][i] - self.h[j0][i]) / ((j1 - j0) * self.cell)
        return models.norm((-dx, 1.0, -dz))

    def build(self, model, node):
        maps = {}
        for j in range(self.n - 1):
            for i in range(self.n - 1):
                cx = self.x0 + (i + 0.5) * self.cell
                cz = self.z0 + (j + 0.5) * self.cell
                tex = self.surface(cx, cz)
                s = node.surface(model.brush("ground_" + tex[:-4], [tex]))
                vmap = maps.setdefault(id(s), {})
                idx = []
                for a, b in ((i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)):
                    v = vmap.get((a, b))
                    if v is None:
                        x, z = self.x0 + a * self.cell, self.z0 + b * self.cell
                        v = s.add_vertex((x, self.h[b][a], z), self.normal(a, b), (x / 8.0, z / 8.0))
                        vmap[(a, b)] = v
                    idx.append(v)
                s.add_triangle(idx[0], idx[3], idx[2])
                s.add_triangle(idx[0], idx[2], idx[1])


def smoothstep(e0, e1, x):
    t = max(0.0, min(1.0, (x - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def heading_to(p, target):
    return math.degrees(math.atan2(target[0] - p[0], target[1] - p[1])) % 360.0


def write_common_scene(L, desc, theme):
    fog = theme["fog"]
    L.append('  <sun xyz="%s" ambient="%s" sun-specular="%s" sun-diffuse="%s" fog="true"'
             ' fog-color="%s" fog-density="0.01" fog-start="%s" fog-end="%s"/>'
             % (vec(theme["sun"], 1), colour(theme["ambient"]), colour(theme["specular"]),
                colour(theme["diffuse"]), colour(fog["color"]), fmt(fog["start"], 1), fmt(fog["end"], 1)))
    L.append('  <camera far="1000"/>')
    L.append('  <sky-dome texture="%s" vertical="16" horizontal="16" sphere-percent="1.0"'
             ' texture-percent="1.0" speed-x="0.002" speed-y="0.0"/>' % theme["sky"])


def ring_wall(g, brush, radius, height, thickness, sides=64, gaps=()):
    """A circular wall facing inwards and outwards, with a flat top. `gaps` are angle ranges
    (radians) left open."""
    for k in range(sides):
        a0, a1 = 2 * math.pi * k / sides, 2 * math.pi * (k + 1) / sides
        mid = (a0 + a1) / 2
        if any(lo <= mid <= hi for lo, hi in gaps):
            continue
        ri, ro = radius, radius + thickness
        c0, s0, c1, s1 = math.cos(a0), math.sin(a0), math.cos(a1), math.sin(a1)
        seg = 2 * math.pi * radius / sides / 2.0
        uv = ((0, height / 2), (0, 0), (seg, 0), (seg, height / 2))
        # inner face, seen from the centre: growing angles run to the left
        g.quad(brush, (ri * c1, -0.5, ri * s1), (ri * c1, height, ri * s1), (ri * c0, height, ri * s0),
               (ri * c0, -0.5, ri * s0), uv)
        g.quad(brush, (ro * c0, -0.5, ro * s0), (ro * c0, height, ro * s0), (ro * c1, height, ro * s1),
               (ro * c1, -0.5, ro * s1), uv)
        g.quad(brush, (ri * c0, height, ri * s0), (ri * c1, height, ri * s1), (ro * c1, height, ro * s1),
               (ro * c0, height, ro * s0), ((0, 0), (seg, 0), (seg, 0.5), (0, 0.5)))


def build(desc, out_dir, averages):
    kind = desc["kind"]
    os.makedirs(out_dir, exist_ok=True)
    if kind == "arena":
        return build_arena(desc, out_dir, averages)
    if kind == "soccer":
        return build_soccer(desc, out_dir, averages)
    if kind == "cutscene":
        from . import cutscenes
        return cutscenes.build(desc, out_dir, averages)
    raise ValueError("unknown track kind '%s'" % kind)


def _outer_hills(noise, r, inner):
    """Ground beyond the walls rising to hills at the horizon."""
    d = max(0.0, r - inner)
    return d * 0.12 + (noise - 0.5) * 10.0 * min(1.0, d / 30.0) + max(0.0, r - inner - 90) ** 2 * 0.01


def build_arena(desc, out_dir, averages):
    ident = desc["id"]
    theme = dict(trackgen.THEMES[desc["theme"]])
    rng = random.Random("%s:scene" % ident)
    R = desc.get("radius", 42.0)
    noise = geometry.Noise2D("%s:terrain" % ident, cell=40.0)
    bumps = [(20.0 * math.cos(a), 20.0 * math.sin(a)) for a in (0.4, 2.0, 3.6, 5.2)]

    def height(x, z):
        r = math.hypot(x, z)
        if r <= R + 0.5:
            h = 2.6 * (1 - smoothstep(4.0, 13.0, r))
            for bx, bz in bumps:
                h += 0.9 * (1 - smoothstep(0.0, 6.0, math.hypot(x - bx, z - bz)))
            return h
        return _outer_hills(noise(x, z), r, R + 2.0)

    def surface(x, z):
        r = math.hypot(x, z)
        if r < 13.0:
            return "dirt.png"
        if r <= R + 1.0:
            return "sand.png"
        return "grass.png"

    model = b3d.Model("arena")
    node = model.root
    field = Field(150.0, 2.0, height, surface)
    field.build(model, node)
    g = models.Geometry(model, node)
    g.brush("wall", "stone_blocks.png")
    ring_wall(g, "wall", R, 3.5, 1.2)
    b3d.write(os.path.join(out_dir, "track.b3d"), model)
    textures = trackgen.used_textures(model)

    pil = models.pillar(random.Random(ident + ":pillar"))
    crt = models.crate(random.Random(ident + ":crate"))
    b3d.write(os.path.join(out_dir, "pillar.b3d"), pil)
    b3d.write(os.path.join(out_dir, "crate.b3d"), crt)
    trees = models.tree(random.Random(ident + ":tree"), theme["leaves"], 9.0)
    b3d.write(os.path.join(out_dir, "tree.b3d"), trees)
    for m in (pil, crt, trees):
        textures |= trackgen.used_textures(m)

    L = ['<?xml version="1.0"?>', "<scene>", '  <track model="track.b3d" x="0" y="0" z="0">']
    for k in range(6):
        a = 2 * math.pi * (k + 0.5) / 6
        L.append('    <static-object model="pillar.b3d" xyz="%s" hpr="0 0 0"/>'
                 % vec((28.0 * math.cos(a), 0.0, 28.0 * math.sin(a)), 2))
    for k in range(5):
        a = 2 * math.pi * (k + 0.2) / 5
        r = 35.0
        L.append('    <static-object model="crate.b3d" xyz="%s" hpr="0 %s 0"/>'
                 % (vec((r * math.cos(a), 0.0, r * math.sin(a)), 2), fmt(rng.random() * 90, 1)))
    for k in range(40):
        a = rng.random() * 2 * math.pi
        r = R + 12.0 + rng.random() * 60.0
        x, z = r * math.cos(a), r * math.sin(a)
        L.append('    <static-object model="tree.b3d" xyz="%s" hpr="0 %s 0"/>'
                 % (vec((x, height(x, z), z), 2), fmt(rng.random() * 360, 1)))
    L.append("  </track>")
    write_common_scene(L, desc, theme)
    for k in range(8):
        a = 2 * math.pi * k / 8
        p = (34.0 * math.cos(a), 34.0 * math.sin(a))
        L.append('  <start x="%s" y="%s" z="%s" h="%s"/>' % (fmt(p[0], 2), fmt(height(*p) + 0.3, 2),
                                                          fmt(p[1], 2), fmt(heading_to(p, (0, 0)), 1)))
    for k in range(12):
        a = 2 * math.pi * (k + 0.5) / 12
        r = 17.0 if k % 2 else 24.0
        x, z = r * math.cos(a), r * math.sin(a)
        L.append('  <item x="%s" y="%s" z="%s"/>' % (fmt(x, 2), fmt(height(x, z) + 0.5, 2), fmt(z, 2)))
    for k in range(4):
        a = 2 * math.pi * k / 4 + 0.8
        x, z = 38.0 * math.cos(a), 38.0 * math.sin(a)
        L.append('  <small-nitro x="%s" y="%s" z="%s"/>' % (fmt(x, 2), fmt(height(x, z) + 0.5, 2), fmt(z, 2)))
    L.append('  <big-nitro x="0" y="%s" z="0"/>' % fmt(height(0, 0) + 0.5, 2))
    L.append("</scene>")
    trackgen._write_text(os.path.join(out_dir, "scene.xml"), "\n".join(L) + "\n")
    trackgen.write_track_xml(desc, out_dir)
    trackgen.write_materials(os.path.join(out_dir, "materials.xml"), textures | {theme["sky"]})
    write_plan(os.path.join(out_dir, "screenshot.png"), Field(R + 8.0, 2.0, height, surface), averages, R)
    return dict(radius=R)


def build_soccer(desc, out_dir, averages):
    ident = desc["id"]
    theme = dict(trackgen.THEMES[desc["theme"]])
    rng = random.Random("%s:scene" % ident)
    HX, HZ = desc.get("half-length", 32.0), desc.get("half-width", 20.0)
    GW = desc.get("goal-width", 8.0)
    noise = geometry.Noise2D("%s:terrain" % ident, cell=40.0)

    def height(x, z):
        d = max(abs(x) - HX - 4.0, abs(z) - HZ - 1.0, 0.0)
        if d <= 0:
            return 0.0
        return _outer_hills(noise(x, z), d + 50.0, 50.0)

    def surface(x, z):
        if abs(x) <= HX + 4.5 and abs(z) <= HZ + 1.5:
            return "meadow_grass.png"
        return "grass.png"

    model = b3d.Model("soccer")
    node = model.root
    Field(150.0, 4.0, height, surface).build(model, node)
    g = models.Geometry(model, node)
    g.brush("boards", "wood.png")
    g.brush("chalk", "chalk.png")
    t = 0.4   # wall thickness
    wh = 1.2  # wall height
    # Side walls along x, end walls along z with the goal mouths left open.
    g.box("boards", (-HX - t, -0.5, HZ), (HX + t, wh, HZ + t), tile=2.0)
    g.box("boards", (-HX - t, -0.5, -HZ - t), (HX + t, wh, -HZ), tile=2.0)
    for sx in (-1, 1):
        x0, x1 = (HX, HX + t) if sx > 0 else (-HX - t, -HX)
        g.box("boards", (x0, -0.5, GW / 2 + 0.2), (x1, wh, HZ), tile=2.0)
        g.box("boards", (x0, -0.5, -HZ), (x1, wh, -GW / 2 - 0.2), tile=2.0)
    # Pitch markings: thin chalk strips just above the grass.
    lw, y = 0.15, 0.02

    def strip(x0, z0, x1, z1):
        g.quad("chalk", (x0, y, z0), (x0, y, z1), (x1, y, z1), (x1, y, z0),
               ((0, 0), (0, 1), (1, 1), (1, 0)), normal=(0.0, 1.0, 0.0))

    strip(-HX + 1, -HZ + 1, HX - 1, -HZ + 1 + lw)
    strip(-HX + 1, HZ - 1 - lw, HX - 1, HZ - 1)
    strip(-HX + 1, -HZ + 1, -HX + 1 + lw, HZ - 1)
    strip(HX - 1 - lw, -HZ + 1, HX - 1, HZ - 1)
    strip(-lw / 2, -HZ + 1, lw / 2, HZ - 1)
    for sx in (-1, 1):
        xa = sx * (HX - 1)
        xb = sx * (HX - 9)
        lo, hi = min(xa, xb), max(xa, xb)
        strip(lo, -9.0, hi, -9.0 + lw)
        strip(lo, 9.0 - lw, hi, 9.0)
        strip(xb - lw / 2, -9.0, xb + lw / 2, 9.0)
    segs = 40
    for k in range(segs):
        a0, a1 = 2 * math.pi * k / segs, 2 * math.pi * (k + 1) / segs
        r0, r1 = 7.0, 7.0 + lw
        p = [(r0 * math.cos(a0), r0 * math.sin(a0)), (r1 * math.cos(a0), r1 * math.sin(a0)),
             (r1 * math.cos(a1), r1 * math.sin(a1)), (r0 * math.cos(a1), r0 * math.sin(a1))]
        g.quad("chalk", (p[0][0], y, p[0][1]), (p[3][0], y, p[3][1]), (p[2][0], y, p[2][1]),
               (p[1][0], y, p[1][1]), normal=(0.0, 1.0, 0.0))
    b3d.write(os.path.join(out_dir, "track.b3d"), model)
    textures = trackgen.used_textures(model)

    gm = models.goal(GW, 2.6, 3.0)
    bm = models.ball(random.Random(ident + ":ball"))
    tm = models.tree(random.Random(ident + ":tree"), theme["leaves"], 9.0)
    for name, m in (("goal.b3d", gm), ("ball.b3d", bm), ("tree.b3d", tm)):
        b3d.write(os.path.join(out_dir, name), m)
        textures |= trackgen.used_textures(m)

    L = ['<?xml version="1.0"?>', "<scene>", '  <track model="track.b3d" x="0" y="0" z="0">']
    # The goal model opens towards -x; the one at the other end is turned round.
    L.append('    <static-object model="goal.b3d" xyz="%s" hpr="0 0 0"/>' % vec((HX, 0, 0), 2))
    L.append('    <static-object model="goal.b3d" xyz="%s" hpr="0 180 0"/>' % vec((-HX, 0, 0), 2))
    for k in range(36):
        a = rng.random() * 2 * math.pi
        r = 55.0 + rng.random() * 60.0
        x, z = r * math.cos(a), r * math.sin(a) * 0.8
        L.append('    <static-object model="tree.b3d" xyz="%s" hpr="0 %s 0"/>'
                 % (vec((x, height(x, z), z), 2), fmt(rng.random() * 360, 1)))
    L.append("  </track>")
    write_common_scene(L, desc, theme)
    L.append('  <object type="movable" soccer_ball="true" model="ball.b3d" xyz="0 0.75 0"'
             ' shape="sphere" mass="3.0" interaction="movable" reset-when-below="-10"/>')
    # Four karts per team, each team in its own half facing the other goal.
    starts = []
    for team, sx in ((0, -1), (1, 1)):
        for k, (dx, dz) in enumerate(((10, -6), (10, 6), (20, -10), (20, 10))):
            starts.append((sx * dx, dz, "270.0" if sx > 0 else "90.0"))
    if desc.get("alternate-starts"):
        # Blue (the +x half) on the even start positions, red on the odd ones, as the match
        # places its teams.
        starts = [s for pair in zip(starts[4:], starts[:4]) for s in pair]
    for x, z, h in starts:
        L.append('  <start x="%s" y="0.30" z="%s" h="%s"/>' % (fmt(x, 2), fmt(z, 2), h))
    for x, z in ((0, -14), (0, 14), (-16, 0), (16, 0)):
        L.append('  <item x="%s" y="0.50" z="%s"/>' % (fmt(x, 2), fmt(z, 2)))
    L.append("  <checks>")
    L.append('    <goal first_goal="true" p1="%s" p2="%s"/>' % (vec((HX, 0, -GW / 2), 2), vec((HX, 0, GW / 2), 2)))
    L.append('    <goal first_goal="false" p1="%s" p2="%s"/>' % (vec((-HX, 0, -GW / 2), 2), vec((-HX, 0, GW / 2), 2)))
    L.append("  </checks>")
    L.append("</scene>")
    trackgen._write_text(os.path.join(out_dir, "scene.xml"), "\n".join(L) + "\n")
    trackgen.write_track_xml(desc, out_dir)
    materials = textures | {theme["sky"]}
    trackgen.write_materials(os.path.join(out_dir, "materials.xml"), materials,
                             overrides={"wood.png": {"collision-reaction": "push-soccer"}})
    write_plan(os.path.join(out_dir, "screenshot.png"), Field(HX + 12.0, 2.0, height, surface), averages,
               None, goals=(HX, GW))
    return dict(length=2 * HX, width=2 * HZ)


def write_plan(file_name, field, averages, ring_radius, goals=None, w=320, h=240):
    """A shaded plan view of an arena or field for the menus."""
    from . import png
    img = bytearray(w * h * 3)
    half = field.half
    scale = 2 * half / h
    light = models.norm((-0.5, 1.0, 0.6))
    for py in range(h):
        z = (h / 2 - py) * scale
        for px in range(w):
            x = (px - w / 2) * scale
            i = max(0, min(field.n - 1, int((x + half) / field.cell)))
            j = max(0, min(field.n - 1, int((z + half) / field.cell)))
            c = averages.get(field.surface(x, z), (120, 120, 120))
            nrm = field.normal(i, j)
            shade = 0.55 + 0.6 * max(0.0, sum(a * b for a, b in zip(nrm, light)))
            if ring_radius and abs(math.hypot(x, z) - ring_radius - 0.6) < 0.8:
                c, shade = averages.get("stone_blocks.png", (150, 140, 124)), 1.0
            if goals and abs(abs(x) - goals[0]) < 0.4 and abs(z) < goals[1] / 2:
                c, shade = (250, 250, 250), 1.0
            o = (py * w + px) * 3
            img[o:o + 3] = bytes(max(0, min(255, int(v * shade))) for v in c)
    png.write(file_name, w, h, img)
