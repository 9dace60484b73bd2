"""Item, powerup, projectile and attachment models, their textures and icons, and the referee.

Conventions of the models: y up, the front of a thing towards +z, metres. Items stand on the
ground at the origin (the item manager places their origin on the track). Projectiles are
centred on the origin, because the physics body sits at the model's origin and takes its size
from the model's extent. Attachments are children of the kart's node: the kart's origin is the
middle of its bottom, and a kart is about 1 m wide, 1 m high and 1.8 m long.
"""
import math
import random

from . import b3d, paint
from .meshkit import Builder, Frame, bone, quat, IDENTITY

TAU = 2 * math.pi

# -- textures -------------------------------------------------------------------------------------

# Plain colours share one palette image: a surface in one of these colours maps every texture
# coordinate to the middle of its swatch.
PALETTE = [
    ("white", (245, 245, 240)), ("black", (34, 34, 38)), ("red", (214, 40, 36)),
    ("dark_red", (140, 24, 24)), ("yellow", (250, 210, 40)), ("orange", (245, 130, 30)),
    ("green", (60, 170, 60)), ("dark_green", (30, 90, 40)), ("blue", (40, 90, 210)),
    ("light_blue", (120, 190, 245)), ("pink", (245, 120, 180)), ("purple", (120, 50, 160)),
    ("brown", (120, 76, 40)), ("wood", (190, 140, 80)), ("grey", (140, 140, 148)),
    ("dark_grey", (70, 72, 80)), ("iron", (125, 130, 142)), ("skin", (240, 195, 160)),
    ("cream", (250, 235, 200)), ("chocolate", (90, 50, 30)), ("gold", (230, 180, 50)),
    ("lime", (150, 220, 40)), ("steel", (190, 195, 205)), ("flame", (255, 190, 60)),
]
PALETTE_FILE = "item_palette.png"
SWATCH = 8


def palette_texture():
    per_row = 64 // SWATCH
    c = paint.Canvas(64, 64)
    for i, (_, rgb) in enumerate(PALETTE):
        x, y = (i % per_row) * SWATCH, (i // per_row) * SWATCH
        c.shape(paint.rect(x, y, x + SWATCH, y + SWATCH), rgb + (255,), (x, y, x + SWATCH, y + SWATCH), 0.01)
    return c


def palette_uv(name):
    per_row = 64 // SWATCH
    i = [n for n, _ in PALETTE].index(name)
    return (((i % per_row) + 0.5) * SWATCH / 64.0, ((i // per_row) + 0.5) * SWATCH / 64.0)


def flatten_palette(model):
    """Maps every vertex of a palette surface ("pal_<colour>") to its swatch."""
    def walk(node):
        for s in node.surfaces:
            if s.brush.startswith("pal_"):
                uv = palette_uv(s.brush[4:])
                s.uvs = [uv] * len(s.uvs)
        for ch in node.children:
            walk(ch)
    walk(model.root)


def pal(builder, colour, shininess=0.0):
    name = "pal_" + colour
    builder.model.brush(name, [PALETTE_FILE], shininess=shininess)
    return name


def _question_mark(c, cx, cy, s, colour, outline):
    """A question mark of height about 2.2 s centred at (cx, cy)."""
    hook = paint.arc(cx, cy - 0.45 * s, 0.5 * s, 0.17 * s, math.pi * 0.95, math.pi * 2.45)
    stem = paint.segment(cx, cy + 0.05 * s, cx, cy + 0.35 * s, 0.17 * s)
    dot = paint.circle(cx, cy + 0.8 * s, 0.2 * s)
    shape = paint.union(hook, stem, dot)
    c.outlined(shape, colour, outline, width=0.09 * s)


def bonus_box_texture():
    """Left half: a side of the box with a question mark; right half: its top and bottom, with a
    star (no way up, since the box tumbles)."""
    size = 128
    c = paint.Canvas(2 * size, size)
    c.fill(lambda x, y: paint.mix((255, 190, 40, 255), (240, 90, 30, 255), ((x % size) + y) / (2 * size)))
    for x0 in (0, size):
        c.shape(paint.subtract(paint.rect(x0, 0, x0 + size, size), paint.rect(x0 + 10, 10, x0 + size - 10, size - 10, 8)),
                (150, 50, 140, 255), (x0, 0, x0 + size, size))
    _question_mark(c, size / 2, size / 2 - 4, 26, (255, 255, 255, 255), (120, 40, 110, 255))
    c.outlined(paint.star(size * 1.5, size / 2 + 3, 42, 18), (255, 255, 255, 255), (120, 40, 110, 255), 2.5)
    return c


def banana_texture():
    c = paint.Canvas(64, 64)
    # v runs along the banana: brown stalk and tip at both ends, yellow with faint ridges between.
    def col(x, y):
        t = y / 64.0
        base = paint.mix((250, 220, 60, 255), (235, 190, 30, 255), abs(math.sin(x / 64.0 * TAU * 3)))
        if t < 0.08 or t > 0.93:
            return (90, 60, 30, 255)
        if t < 0.16:
            return paint.mix((120, 140, 40, 255), base, (t - 0.08) / 0.08)
        return base
    c.fill(col)
    return c


def nitro_texture(big):
    """The label of a nitro bottle: u runs around the bottle, v from the top (0) down."""
    c = paint.Canvas(128, 64)
    body = (40, 150, 240, 255) if big else (60, 200, 120, 255)
    c.fill(lambda x, y: paint.shade(body, 0.8 + 0.3 * math.cos(x / 128.0 * TAU)))
    # A white band with a bolt on both sides of the bottle.
    c.shape(paint.rect(0, 18, 128, 46), (250, 250, 245, 255))
    for cx in (32, 96):
        bolt = paint.polygon([(cx + 2, 20), (cx - 8, 34), (cx, 34), (cx - 4, 44), (cx + 8, 29), (cx, 29), (cx + 4, 20)])
        c.outlined(bolt, (255, 200, 30, 255), (200, 60, 20, 255), 1.2)
    return c


def egg_texture():
    c = paint.Canvas(128, 128)
    bands = [(250, 200, 220, 255), (170, 220, 250, 255), (250, 240, 150, 255), (190, 240, 180, 255)]
    c.fill(lambda x, y: bands[int(y / 128.0 * 8) % 4])
    # Zigzags between the bands and dots in them.
    for k in range(1, 8):
        y0 = k * 16
        pts = [(x * 8.0, y0 + (3 if x % 2 else -3)) for x in range(17)]
        for a, b in zip(pts, pts[1:]):
            c.shape(paint.segment(a[0], a[1], b[0], b[1], 1.3), (240, 120, 60, 255), (a[0] - 3, y0 - 6, b[0] + 3, y0 + 6))
    for k in range(8):
        for i in range(8):
            cx, cy = i * 16 + 8 + (8 if k % 2 else 0), k * 16 + 8
            c.shape(paint.circle(cx % 128, cy, 2.6), (120, 80, 200, 255), (cx % 128 - 4, cy - 4, cx % 128 + 4, cy + 4))
    return c


def gum_texture(villain):
    c = paint.Canvas(64, 64)
    base = (150, 230, 60) if villain else (250, 130, 190)
    dark = (90, 30, 120) if villain else (220, 80, 150)
    for y in range(64):
        for x in range(64):
            t = 0.5 + 0.5 * math.sin(x * 0.35 + math.sin(y * 0.3) * 2.0) * math.cos(y * 0.27)
            c.px[y * 64 + x] = [v / 255.0 for v in paint.mix(base + (255,), dark + (255,), t * 0.6)]
    return c


def shield_texture(villain):
    """The translucent skin of a shield bubble: u around, v from the top."""
    c = paint.Canvas(64, 64)
    base = (130, 230, 90) if villain else (255, 140, 200)
    def col(x, y):
        swirl = 0.5 + 0.5 * math.sin(x / 64.0 * TAU * 2 + y / 64.0 * TAU * 1.5)
        rgb = paint.mix(base + (0,), (255, 255, 255, 0), swirl * 0.45)
        return rgb[:3] + (int(90 + 70 * swirl),)
    c.fill(col)
    return c


def bowling_texture():
    c = paint.Canvas(128, 64)
    c.fill(lambda x, y: paint.mix((30, 40, 140, 255), (90, 40, 150, 255),
                                  0.5 + 0.5 * math.sin(x * 0.15 + math.sin(y * 0.2) * 2.5)))
    # Three finger holes near the top of the sphere (small v), seen on the side u ~ 0.25.
    for u0 in (0, 64):
        for cx, cy in ((u0 + 26, 16), (u0 + 38, 16), (u0 + 32, 26)):
            c.shape(paint.ellipse(cx, cy, 4.0, 4.6), (8, 8, 16, 255), (cx - 7, cy - 7, cx + 7, cy + 7))
    return c


def rubber_ball_texture():
    c = paint.Canvas(128, 64)
    cols = [(240, 60, 120, 255), (255, 220, 60, 255), (80, 180, 250, 255), (250, 250, 250, 255)]
    c.fill(lambda x, y: cols[int(x / 128.0 * 8) % 4])
    c.shape(paint.rect(0, 28, 128, 36), (250, 250, 250, 255))
    return c


def cake_texture():
    """Side of the cake (upper half of v: icing dripping over sponge) and its top (lower half)."""
    c = paint.Canvas(128, 128)
    c.fill((200, 150, 90, 255))
    c.shape(paint.rect(0, 24, 128, 32), (250, 245, 235, 255))  # cream layer
    c.shape(paint.rect(0, 0, 128, 10), (245, 110, 160, 255))  # icing rim
    for k in range(16):
        x = k * 8 + 4
        c.shape(paint.segment(x, 6, x, 10 + (k * 7) % 9, 3), (245, 110, 160, 255), (x - 5, 0, x + 5, 24))
    # The top: pink icing with sprinkles.
    c.shape(paint.rect(0, 64, 128, 128), (245, 110, 160, 255))
    cols = [(255, 255, 255, 255), (250, 220, 40, 255), (80, 200, 250, 255), (120, 220, 80, 255)]
    rng = random.Random(41)
    for k in range(40):
        x = 8 + rng.random() * 112
        y = 72 + rng.random() * 50
        a = rng.random() * math.pi
        c.shape(paint.segment(x, y, x + 4 * math.cos(a), y + 4 * math.sin(a), 1.2), cols[k % 4], (x - 7, y - 7, x + 7, y + 7))
    return c


def canopy_texture():
    c = paint.Canvas(64, 64)
    c.fill(lambda x, y: (230, 50, 40, 255) if int(x / 64.0 * 8) % 2 == 0 else (250, 245, 235, 255))
    return c


def swatter_texture(villain):
    """A square swatter head: a mesh of holes in a frame."""
    c = paint.Canvas(64, 64)
    face = (120, 60, 170, 255) if villain else (60, 190, 70, 255)
    rim = (60, 20, 90, 255) if villain else (20, 110, 40, 255)
    c.fill(rim)
    c.shape(paint.rect(5, 5, 59, 59, 2), face)
    for i in range(6):
        for j in range(6):
            x, y = 9 + i * 9, 9 + j * 9
            c.shape(paint.circle(x + 1.5, y + 1.5, 2.2), rim, (x - 2, y - 2, x + 5, y + 5))
    return c


def referee_texture():
    """The referee's shirt: black and white stripes (u around the body)."""
    c = paint.Canvas(64, 64)
    c.fill(lambda x, y: (245, 245, 245, 255) if int(x / 64.0 * 12) % 2 == 0 else (30, 30, 34, 255))
    return c


def face_texture():
    """A round face: u around the head, the face on the side at u = 0.25 (towards +z)."""
    c = paint.Canvas(128, 64)
    c.fill((240, 195, 160, 255))
    cx = 32
    for ex in (cx - 9, cx + 9):
        c.shape(paint.circle(ex, 28, 4.5), (255, 255, 255, 255))
        c.shape(paint.circle(ex, 29, 2.5), (30, 30, 40, 255))
    c.shape(paint.arc(cx, 36, 10, 1.5, math.pi * 0.15, math.pi * 0.85), (150, 40, 40, 255))
    c.shape(paint.segment(cx - 13, 20, cx - 5, 19, 1.3), (90, 60, 30, 255))
    c.shape(paint.segment(cx + 5, 19, cx + 13, 20, 1.3), (90, 60, 30, 255))
    return c


def start_light_texture(lit):
    """The traffic light panel: three lamps from the top, the lit one glowing (0 red, 1 yellow,
    2 green)."""
    c = paint.Canvas(64, 128)
    c.fill((30, 30, 34, 255))
    c.shape(paint.subtract(paint.rect(0, 0, 64, 128), paint.rect(4, 4, 60, 124, 6)), (240, 200, 40, 255))
    on = [(255, 40, 30), (255, 210, 30), (60, 240, 60)]
    off = [(80, 20, 20), (80, 70, 20), (20, 70, 25)]
    for k in range(3):
        cy = 24 + k * 40
        if k == lit:
            c.shape(paint.circle(32, cy, 19), on[k] + (120,))
            c.shape(paint.circle(32, cy, 15), paint.radial(32, cy, 15, (255, 255, 230, 255), on[k] + (255,), -4, -4))
        else:
            c.shape(paint.circle(32, cy, 15), off[k] + (255,))
    return c


def slipstream_texture():
    """Streaks along the funnel (u along its length, v around); the funnel adds it to the
    picture, so black is invisible."""
    c = paint.Canvas(128, 64)
    def col(x, y):
        streak = max(0.0, math.sin(y / 64.0 * TAU * 6 + math.sin(x / 128.0 * TAU) * 1.5)) ** 3
        fade = math.sin(math.pi * x / 128.0)
        v = int(255 * streak * fade)
        return (v, v, v, 255)
    c.fill(col)
    return c


def star_texture():
    c = paint.Canvas(64, 64)
    c.shape(paint.circle(32, 32, 30), (255, 240, 120, 60))
    shape = paint.star(32, 33, 28, 12)
    c.outlined(shape, paint.radial(32, 33, 28, (255, 255, 220, 255), (255, 190, 30, 255)), (200, 110, 20, 255), 1.5)
    return c


def skidmarks_texture():
    """A tyre's tread: u across the strip, v along it (repeats every two metres)."""
    c = paint.Canvas(32, 64)
    def col(x, y):
        edge = min(x, 31 - x) / 6.0
        tread = 0.75 + 0.25 * (1 if (y // 4 + (x // 8)) % 2 else 0)
        a = min(1.0, edge) * tread
        return (20, 20, 20, int(255 * a))
    c.fill(col)
    return c


def shadow_texture():
    c = paint.Canvas(64, 64)
    c.fill(lambda x, y: (0, 0, 0, int(200 * max(0.0, 1 - (math.hypot(x - 32, y - 32) / 30) ** 2) ** 1.5)))
    return c


# -- icons ------------------------------------------------------------------------------------

OUT = (40, 28, 24, 255)


def icon_canvas():
    return paint.Canvas(64, 64)


def icon_bubblegum():
    c = icon_canvas()
    c.outlined(paint.circle(32, 32, 24), paint.radial(32, 32, 26, (255, 220, 240, 255), (235, 80, 160, 255), -8, -8), OUT)
    c.shape(paint.ellipse(24, 22, 6, 4), (255, 255, 255, 200))
    return c


def icon_cake():
    c = icon_canvas()
    c.outlined(paint.rect(10, 30, 54, 54, 4), (205, 150, 90, 255), OUT)
    c.shape(paint.rect(10, 40, 54, 44), (250, 245, 235, 255))
    c.outlined(paint.union(paint.rect(8, 24, 56, 33, 4), paint.circle(18, 34, 3.5), paint.circle(32, 35, 3.5),
                           paint.circle(45, 34, 3.5)), (245, 110, 160, 255), OUT)
    c.outlined(paint.rect(29, 10, 35, 25), (90, 170, 250, 255), OUT, 1.5)
    c.shape(paint.ellipse(32, 6, 3.5, 5.5), (255, 200, 40, 255))
    return c


def icon_bowling():
    c = icon_canvas()
    c.outlined(paint.circle(32, 33, 25), paint.radial(32, 33, 28, (120, 120, 230, 255), (20, 25, 110, 255), -9, -9), OUT)
    for x, y in ((26, 20), (36, 20), (31, 29)):
        c.shape(paint.circle(x, y, 3.4), (10, 10, 25, 255))
    return c


def icon_zipper():
    c = icon_canvas()
    for dx in (0, 18):
        chevron = paint.polygon([(8 + dx, 10), (24 + dx, 10), (42 + dx, 32), (24 + dx, 54), (8 + dx, 54), (26 + dx, 32)])
        c.outlined(chevron, (255, 170, 30, 255) if dx else (255, 110, 30, 255), OUT)
    return c


def icon_plunger():
    c = icon_canvas()
    c.outlined(paint.segment(14, 50, 40, 24, 3.5), (200, 150, 80, 255), OUT)
    c.outlined(paint.circle(46, 18, 12), (220, 40, 40, 255), OUT)
    c.shape(paint.circle(50, 14, 6), (250, 110, 110, 255))
    return c


def icon_switch():
    c = icon_canvas()
    a1 = paint.arc(32, 32, 19, 4.5, math.pi * 1.15, math.pi * 1.85)
    a2 = paint.arc(32, 32, 19, 4.5, math.pi * 0.15, math.pi * 0.85)
    head1 = paint.polygon([(52, 22), (58, 38), (42, 34)])
    head2 = paint.polygon([(12, 42), (6, 26), (22, 30)])
    c.outlined(paint.union(a1, head1), (80, 200, 90, 255), OUT)
    c.outlined(paint.union(a2, head2), (80, 150, 250, 255), OUT)
    return c


def icon_swatter(villain=False):
    c = icon_canvas()
    c.outlined(paint.segment(12, 54, 34, 32, 3.0), (200, 150, 80, 255), OUT)
    face = (130, 70, 180, 255) if villain else (70, 200, 80, 255)
    head = paint.polygon([(28, 24), (44, 8), (60, 24), (44, 40)])
    c.outlined(head, face, OUT)
    for i in range(3):
        for j in range(3):
            x, y = 44 + (i - j) * 5.5, 14 + (i + j) * 5.5
            c.shape(paint.circle(x, y, 1.6), paint.shade(face, 0.55))
    return c


def icon_rubber_ball():
    c = icon_canvas()
    def col(x, y):
        a = math.atan2(y - 32, x - 32)
        base = [(240, 60, 120, 255), (255, 220, 60, 255), (80, 180, 250, 255)][int((a + math.pi) / TAU * 6) % 3]
        return paint.shade(base, 1.15 - 0.5 * math.hypot(x - 24, y - 24) / 40)
    c.outlined(paint.circle(32, 32, 25), col, OUT)
    c.shape(paint.ellipse(23, 21, 6, 4), (255, 255, 255, 190))
    return c


def icon_parachute(colour=(230, 50, 40, 255)):
    c = icon_canvas()
    for x0 in (10, 32, 54):
        c.shape(paint.segment(x0, 28, 32, 52, 1.2), OUT)
    canopy = paint.intersect(paint.circle(32, 30, 26), paint.rect(0, 0, 64, 30))
    def col(x, y):
        return colour if int((math.atan2(y - 30, x - 32) + math.pi) / math.pi * 6) % 2 else (250, 245, 235, 255)
    c.outlined(canopy, col, OUT)
    c.outlined(paint.rect(26, 50, 38, 60, 2), (90, 90, 100, 255), OUT, 1.5)
    return c


def icon_anchor():
    c = icon_canvas()
    metal = (150, 160, 175, 255)
    shape = paint.union(
        paint.ring(32, 11, 6, 2.6),
        paint.segment(32, 17, 32, 54, 3.5),
        paint.segment(20, 24, 44, 24, 3.0),
        paint.arc(32, 36, 20, 3.5, math.pi * 0.15, math.pi * 0.85),
        paint.polygon([(8, 38), (18, 34), (13, 46)]),
        paint.polygon([(56, 38), (46, 34), (51, 46)]),
    )
    c.outlined(shape, metal, OUT)
    return c


def icon_bomb():
    c = icon_canvas()
    c.outlined(paint.circle(30, 38, 21), paint.radial(30, 38, 24, (110, 110, 125, 255), (20, 20, 26, 255), -7, -7), OUT)
    c.outlined(paint.rect(36, 12, 46, 20, 1), (90, 90, 100, 255), OUT, 1.5)
    c.shape(paint.arc(50, 12, 7, 1.6, math.pi * 0.9, math.pi * 1.6), (200, 170, 110, 255))
    c.shape(paint.star(50, 6, 7, 3, 8), (255, 200, 40, 255))
    return c


def icon_reset():
    c = icon_canvas()
    c.outlined(paint.rect(8, 40, 56, 56, 4), (120, 120, 130, 255), OUT)
    c.outlined(paint.union(paint.rect(14, 28, 50, 42), paint.ellipse(32, 28, 18, 7)), (220, 40, 40, 255), OUT)
    c.shape(paint.ellipse(28, 27, 8, 3), (250, 130, 130, 255))
    return c


def icon_shield():
    c = icon_canvas()
    c.shape(paint.circle(32, 32, 27), (255, 150, 210, 110))
    c.outlined(paint.ring(32, 32, 25, 3), (250, 110, 180, 255), OUT, 1.5)
    c.shape(paint.arc(32, 32, 18, 2.5, math.pi * 1.1, math.pi * 1.45), (255, 255, 255, 220))
    return c


# -- models -----------------------------------------------------------------------------------

def _new(name):
    m = b3d.Model(name)
    return m, Builder(m)


def _done(m, b, centred=False):
    """Finishes a model; `centred` moves its bounding box's centre onto the origin (for the
    projectiles, whose physics body is centred on the model's origin)."""
    b.finish()
    flatten_palette(m)
    if centred:
        pts = [p for s in m.root.surfaces for p in s.positions]
        c = tuple((min(p[i] for p in pts) + max(p[i] for p in pts)) / 2 for i in range(3))
        for s in m.root.surfaces:
            s.positions = [(p[0] - c[0], p[1] - c[1], p[2] - c[2]) for p in s.positions]
    return m


def bonus_box(low=False):
    m, b = _new("bonus_box")
    b.brush("box", "item_bonus_box.png")
    h = 0.42
    # Tilted onto a corner so that it tumbles nicely as it turns.
    f = Frame((0.0, 0.75, 0.0), [((1, 0, 0), math.radians(30)), ((0, 0, 1), math.radians(25))])
    b.box("box", (-h, -h, -h), (h, h, h), frame=f, uv_rect=(0.0, 0.0, 0.5, 1.0), end_uv_rect=(0.5, 0.0, 1.0, 1.0))
    if not low:
        # Purple bars along the twelve edges give the box some depth up close.
        trim = pal(b, "purple")
        t, e = 0.035, h + 0.01
        for axis in range(3):
            for u in (-1, 1):
                for v in (-1, 1):
                    lo, hi = [0.0] * 3, [0.0] * 3
                    a1, a2 = (axis + 1) % 3, (axis + 2) % 3
                    lo[axis], hi[axis] = -e, e
                    lo[a1], hi[a1] = u * h - t, u * h + t
                    lo[a2], hi[a2] = v * h - t, v * h + t
                    b.box(trim, tuple(lo), tuple(hi), frame=f)
    return _done(m, b)


def banana(low=False):
    m, b = _new("banana")
    b.brush("skin", "item_banana.png")
    n = 7 if low else 14
    # A curved fruit lying on its side, hovering a little, its ends pointing up.
    path, radii = [], []
    for i in range(n + 1):
        t = i / n
        a = math.radians(-60 + 120 * t)
        path.append((0.55 * math.sin(a), 0.45 + 0.55 * (1 - math.cos(a)) * 0.8, 0.0))
        radii.append(0.03 + 0.11 * math.sin(math.pi * min(1.0, max(0.0, t * 1.1 - 0.05))) ** 0.7)
    b.tube("skin", path, radii, sides=6 if low else 10)
    return _done(m, b)


def nitro(big, low=False):
    m, b = _new("nitro_big" if big else "nitro_small")
    b.brush("label", "item_nitro_big.png" if big else "item_nitro_small.png")
    s = 1.0 if big else 0.6
    base = 0.2
    sides = 8 if low else 16
    profile = [(0.0, 0.0), (0.2, 0.0), (0.24, 0.05), (0.24, 0.55), (0.2, 0.68), (0.09, 0.78), (0.09, 0.84)]
    b.lathe("label", [(r * s, base + y * s) for r, y in profile], sides=sides, v_range=(0.0, 1.0))
    if not low:
        cap = pal(b, "red" if big else "orange")
        b.lathe(cap, [(0.0, 0.84), (0.11, 0.84), (0.12, 0.92), (0.1, 0.97), (0.0, 0.98)],
                sides=sides, frame=Frame((0.0, base, 0.0), scale=(s, s, s)))
    return _done(m, b)


def bubblegum(villain=False):
    m, b = _new("bubblegum_zorvek" if villain else "bubblegum")
    b.brush("gum", "item_bubblegum_zorvek.png" if villain else "item_bubblegum.png")
    # A flat splat: a low dome with a lumpy rim.
    rings = 6
    sides = 18
    pts = []
    for j in range(rings + 1):
        t = j / rings
        pts.append((0.62 * math.sin(math.pi / 2 * (1 - t)) ** 0.6, 0.02 + 0.12 * math.sin(math.pi / 2 * t)))
    pts[-1] = (0.0, pts[-1][1])
    start = len(b.node.surface("gum").positions)
    b.lathe("gum", [(pts[0][0], 0.0)] + pts, sides=sides)
    # Lumps around the rim.
    s = b.node.surface("gum")
    for i in range(start, len(s.positions)):
        x, y, z = s.positions[i]
        a = math.atan2(z, x)
        f = 1.0 + 0.18 * math.sin(5 * a) + 0.08 * math.sin(11 * a + 1.0)
        s.positions[i] = (x * f, y, z * f)
    # A half-blown bubble on top.
    b.sphere("gum", (0.12, 0.2, -0.05), 0.15, rings=8, sides=12)
    if villain:
        # A few spikes: the villain's gum is nastier.
        spike = pal(b, "purple")
        for k in range(5):
            a = TAU * k / 5 + 0.3
            bx, bz = 0.3 * math.cos(a), 0.3 * math.sin(a)
            b.lathe(spike, [(0.06, 0.08), (0.0, 0.32)], sides=6,
                    frame=Frame((bx, 0.0, bz), [((math.sin(a), 0, -math.cos(a)), 0.35)]))
    return _done(m, b)


def easter_egg(low=False):
    m, b = _new("easter_egg")
    b.brush("egg", "item_easter_egg.png")
    n = 8 if low else 14
    profile = []
    for j in range(n + 1):
        t = math.pi * j / n
        r = 0.3 * math.sin(t) * (1.0 - 0.18 * (j / n))
        y = 0.25 + 0.42 * (1 - math.cos(t))
        profile.append((r, y))
    b.lathe("egg", profile, sides=8 if low else 16, u_repeat=2.0)
    return _done(m, b)


# Projectiles: centred on the origin, travelling towards +z.

def cake():
    m, b = _new("cake")
    b.brush("cake", "projectile_cake.png")
    r, h = 0.34, 0.28
    # The sponge side uses the upper half of the texture, the top the lower half.
    b.lathe("cake", [(r, -h / 2), (r, h / 2)], sides=18, u_repeat=2.0, v_range=(0.0, 0.28), caps=False)
    b.disc("cake", (0.0, h / 2, 0.0), r, (0, 1, 0), sides=18, uv_centre=(0.5, 0.75), uv_radius=0.24)
    b.disc("cake", (0.0, -h / 2, 0.0), r, (0, -1, 0), sides=18, uv_centre=(0.5, 0.2), uv_radius=0.05)
    candle = pal(b, "light_blue")
    b.lathe(candle, [(0.03, h / 2), (0.03, h / 2 + 0.16)], sides=8)
    flame = pal(b, "flame")
    b.sphere(flame, (0.0, h / 2 + 0.21, 0.0), 0.04, rings=5, sides=8, scale=(1.0, 1.6, 1.0))
    cherry = pal(b, "red")
    for k in range(6):
        a = TAU * k / 6
        b.sphere(cherry, (0.24 * math.cos(a), h / 2 + 0.03, 0.24 * math.sin(a)), 0.04, rings=5, sides=8)
    return _done(m, b, centred=True)


def bowling():
    m, b = _new("bowling")
    b.brush("ball", "projectile_bowling.png", colour=(1, 1, 1, 1))
    b.sphere("ball", (0.0, 0.0, 0.0), 0.4, rings=12, sides=20)
    return _done(m, b, centred=True)


def plunger():
    m, b = _new("plunger")
    wood = pal(b, "wood")
    rubber = pal(b, "red")
    # Handle along z; the rubber cup in front opens forward.
    along = [((1, 0, 0), math.pi / 2)]  # local +y becomes +z
    b.lathe(wood, [(0.035, -0.45), (0.035, 0.15)], sides=8, frame=Frame((0, 0, 0), along))
    b.lathe(wood, [(0.0, -0.5), (0.05, -0.49), (0.05, -0.44), (0.0, -0.43)], sides=8, frame=Frame((0, 0, 0), along))
    b.lathe(rubber, [(0.04, 0.12), (0.08, 0.16), (0.17, 0.26), (0.22, 0.36), (0.2, 0.37), (0.0, 0.30)],
            sides=14, frame=Frame((0, 0, 0), along))
    return _done(m, b, centred=True)


def rubber_ball():
    m, b = _new("rubber_ball")
    b.brush("ball", "projectile_rubber_ball.png")
    b.sphere("ball", (0.0, 0.0, 0.0), 0.35, rings=12, sides=20)
    return _done(m, b, centred=True)


# Attachments: children of the kart's node.

def parachute():
    m, b = _new("parachute")
    b.brush("canopy", "attach_parachute.png", fx=b3d.FX_TWO_SIDED)
    cord = pal(b, "white")
    top = (0.0, 2.5, -1.4)
    canopy = bone(m.root, "canopy", top)
    b.bone = canopy
    # A dome opening downwards, seen from below as well (two-sided).
    profile = [(1.25 * math.sin(math.pi / 2 * j / 6), 0.75 * math.cos(math.pi / 2 * j / 6)) for j in range(7)]
    b.lathe("canopy", profile[::-1], sides=16, frame=Frame(top), caps=False, u_repeat=1.0)
    b.bone = None
    # Cords from the rim to the back of the kart.
    anchor = (0.0, 0.7, -0.75)
    for k in range(8):
        a = TAU * k / 8
        rim = (top[0] + 1.2 * math.cos(a), top[1] + 0.02, top[2] + 1.2 * math.sin(a))
        b.tube(cord, [anchor, rim], [0.012, 0.012], sides=4, caps=False)
    # The canopy breathes: a short loop the attachment plays at 50 frames per second.
    frames = 25
    canopy.keys = []
    for f in range(1, frames + 1, 4):
        t = (f - 1) / (frames - 1)
        s = 1.0 + 0.06 * math.sin(TAU * t)
        canopy.keys.append(b3d.Key(f, position=top, scale=(s, 1.0 / s, s), rotation=IDENTITY))
    m.root.animation = (frames, 25.0)
    return _done(m, b)


BOMB_SECONDS = 10


def bomb():
    """A round bomb on the kart's back with a ring of ten lamps. The countdown shows frame
    10 - time left over the last ten seconds: at frame k, k lamps are red. Before that the
    frames loop, and the lamps run round like an armed alarm."""
    m, b = _new("bomb")
    b.brush("bomb", "attach_bomb.png")
    centre = (0.0, 1.2, -0.35)
    r = 0.36
    b.sphere("bomb", centre, r, rings=12, sides=18)
    metal = pal(b, "dark_grey")
    b.lathe(metal, [(0.1, 0.0), (0.1, 0.1)], sides=10, frame=Frame((centre[0], centre[1] + r - 0.03, centre[2])))
    fuse = pal(b, "cream")
    fuse_path = [(0.0, centre[1] + r + 0.07, centre[2]), (0.04, centre[1] + r + 0.2, centre[2] - 0.02),
                 (0.12, centre[1] + r + 0.27, centre[2] - 0.04)]
    b.tube(fuse, fuse_path, [0.025, 0.025, 0.02], sides=6)
    spark = pal(b, "flame")
    sp = bone(m.root, "spark", fuse_path[-1])
    b.bone = sp
    b.sphere(spark, fuse_path[-1], 0.05, rings=4, sides=8)
    for k in range(4):
        a = TAU * k / 4 + 0.4
        tip = (fuse_path[-1][0] + 0.11 * math.cos(a), fuse_path[-1][1] + 0.07 * math.sin(a * 2) + 0.03,
               fuse_path[-1][2] + 0.11 * math.sin(a))
        b.tube(spark, [fuse_path[-1], tip], [0.03, 0.0], sides=4, caps=False)
    b.bone = None
    # The lamp ring around the bomb's equator, on its front half; the red caps pop out of the
    # green lamps one per frame.
    green, red = pal(b, "lime"), pal(b, "red")
    lamps = []
    for k in range(BOMB_SECONDS):
        a = math.radians(-80 + 160 * k / (BOMB_SECONDS - 1))
        d = (math.sin(a), 0.0, math.cos(a))
        p = (centre[0] + d[0] * r, centre[1] + 0.02, centre[2] + d[2] * r)
        b.sphere(green, p, 0.05, rings=4, sides=8)
        lamp = bone(m.root, "lamp%d" % k, p)
        b.bone = lamp
        b.sphere(red, p, 0.058, rings=4, sides=8)
        b.bone = None
        lamps.append((lamp, p))
    # File frames 1..12 are engine frames 0..11; the node's last frame is 11, so the countdown
    # uses frames 0..10.
    frames = BOMB_SECONDS + 3
    for k, (lamp, p) in enumerate(lamps):
        lamp.keys = []
        for f in range(1, frames + 1):
            on = (f - 1) > k
            lamp.keys.append(b3d.Key(f, position=p, scale=(1.0, 1.0, 1.0) if on else (0.01, 0.01, 0.01),
                                     rotation=IDENTITY))
    sp.keys = [b3d.Key(f, position=fuse_path[-1], rotation=IDENTITY,
                       scale=(1.0, 1.0, 1.0) if f % 2 else (0.6, 0.6, 0.6)) for f in range(1, frames + 1)]
    m.root.animation = (frames, 25.0)
    return _done(m, b)


def bomb_texture():
    c = paint.Canvas(64, 64)
    c.fill(lambda x, y: paint.mix((70, 70, 84, 255), (20, 20, 26, 255), y / 64.0))
    # A white skull-less warning band with an exclamation mark on each side.
    for cx in (16, 48):
        c.shape(paint.circle(cx, 30, 9), (240, 200, 40, 255))
        c.shape(paint.segment(cx, 25, cx, 31, 1.6), (20, 20, 26, 255))
        c.shape(paint.circle(cx, 35, 1.6), (20, 20, 26, 255))
    return c


def anchor():
    """The anchor that weighs a kart down: a heavy ship's anchor hanging behind the kart on a
    short chain."""
    m, b = _new("anchor")
    iron = pal(b, "iron")
    z = -1.15
    top = 1.35
    b.lathe(iron, [(0.06, 0.55), (0.06, top)], sides=10, frame=Frame((0.0, 0.0, z)))
    # The stock across the top and the ring.
    b.lathe(iron, [(0.045, -0.42), (0.045, 0.42)], sides=8, frame=Frame((0.0, top - 0.15, z), [((0, 0, 1), math.pi / 2)]))
    ring = [(0.0, top + 0.12 + 0.1 * math.cos(TAU * k / 12), z + 0.1 * math.sin(TAU * k / 12)) for k in range(13)]
    b.tube(iron, ring, [0.03] * 13, sides=6, caps=False)
    # The arms: an arc below with pointed flukes.
    arc = []
    for k in range(11):
        a = math.radians(-70 + 140 * k / 10)
        arc.append((0.5 * math.sin(a), 0.95 - 0.5 * math.cos(a), z))
    b.tube(iron, arc, [0.07] * 11, sides=8)
    for side in (-1, 1):
        end = arc[0] if side < 0 else arc[-1]
        tip = (end[0] + side * 0.18, end[1] + 0.22, z)
        b.tube(iron, [end, tip], [0.14, 0.0], sides=6, caps=False)
    # The chain to the back of the kart.
    chain = pal(b, "dark_grey")
    start = (0.0, 0.55, -0.7)
    end = (0.0, top + 0.2, z)
    for k in range(5):
        t0, t1 = k / 5, (k + 0.8) / 5
        p0 = tuple(start[i] + (end[i] - start[i]) * t0 for i in range(3))
        p1 = tuple(start[i] + (end[i] - start[i]) * t1 for i in range(3))
        p0 = (p0[0], p0[1] + 0.35 * math.sin(math.pi * t0), p0[2])
        p1 = (p1[0], p1[1] + 0.35 * math.sin(math.pi * t1), p1[2])
        b.tube(chain, [p0, p1], [0.04, 0.04], sides=6)
    return _done(m, b)


SWAT_DIR = (math.sin(math.radians(-15)), 0.0, math.cos(math.radians(-15)))
SWATTER_FRAMES = 41
SWATTER_PIVOT = (0.0, 0.8, 0.0)
SWATTER_LENGTH = 1.9


def _swatter_geometry(b, villain, pivot, length, direction_up=(0.0, 1.0, 0.0), face=None):
    """Handle from the pivot along `direction_up`, head at its end with its flat side facing
    `face` (perpendicular to the handle)."""
    from .meshkit import add, mul, cross, norm as n3
    handle = pal(b, "brown" if villain else "wood")
    up = n3(direction_up)
    head_c = add(pivot, mul(up, length))
    b.tube(handle, [pivot, add(pivot, mul(up, length - 0.28))], [0.035, 0.03], sides=8)
    across = n3(cross(up, face))
    if villain:
        # The villain's swatter is a mallet: a heavy spiked block.
        b.brush("swat_v", "attach_swatter_zorvek.png")
        half = (0.22, 0.2, 0.34)
        corners = []
        for sx in (-1, 1):
            for sy in (-1, 1):
                for sz in (-1, 1):
                    corners.append(add(head_c, add(mul(across, sx * half[0]), add(mul(up, sy * half[1]), mul(face, sz * half[2])))))
        # Box faces built from the frame (across, up, face): a left-handed-safe order is chosen
        # by the quad helper's normal.
        _oriented_box(b, "swat_v", head_c, across, up, face, half)
        spike = pal(b, "steel")
        for sz in (-1, 1):
            base = add(head_c, mul(face, sz * half[2]))
            tip = add(head_c, mul(face, sz * (half[2] + 0.16)))
            b.tube(spike, [base, tip], [0.09, 0.0], sides=6, caps=False)
    else:
        b.brush("swat", "attach_swatter.png", fx=b3d.FX_TWO_SIDED)
        hw, hh = 0.34, 0.4
        c0 = add(head_c, add(mul(across, -hw), mul(up, -hh)))
        c1 = add(head_c, add(mul(across, -hw), mul(up, hh)))
        c2 = add(head_c, add(mul(across, hw), mul(up, hh)))
        c3 = add(head_c, add(mul(across, hw), mul(up, -hh)))
        b.quad("swat", c0, c1, c2, c3, uv=((0, 1), (0, 0), (1, 0), (1, 1)), two_sided=True)
    return head_c


def _oriented_box(b, brush, c, ex, ey, ez, half):
    from .meshkit import add, mul, dot, sub
    from .models import face_normal

    def p(sx, sy, sz):
        return add(c, add(mul(ex, sx * half[0]), add(mul(ey, sy * half[1]), mul(ez, sz * half[2]))))
    faces = [
        (p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1)),
        (p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), p(-1, -1, 1)),
        (p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), p(-1, -1, -1)),
        (p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1)),
        (p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1)),
        (p(-1, -1, 1), p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1)),
    ]
    for q in faces:
        centre = tuple(sum(v[i] for v in q) / 4 for i in range(3))
        n = face_normal(*q[:3])
        if dot(n, sub(centre, c)) < 0:
            q = q[::-1]
        b.quad(brush, *q)


def swatter(villain=False):
    """The swatter held over the kart. The bone "Arm" turns it about its pivot; the joint
    "Swatter" sits in the head. Frame 0 holds it up; the swing comes down in front of the kart
    at frame 20 (half the last frame) and goes back up by frame 40."""
    m, b = _new("swatter_zorvek" if villain else "swatter")
    arm = bone(m.root, "Arm", SWATTER_PIVOT)
    b.bone = arm
    head = _swatter_geometry(b, villain, SWATTER_PIVOT, SWATTER_LENGTH, (0.0, 1.0, 0.0), SWAT_DIR)
    b.bone = None
    arm.add_child(b3d.Node("Swatter", position=(0.0, head[1] - SWATTER_PIVOT[1], 0.0)))
    axis = (SWAT_DIR[2], 0.0, -SWAT_DIR[0])  # up x forward: turning about it tips the head forward
    # Head down just above the ground: the node sits 0.2 above the kart's origin.
    down = math.acos(-(SWATTER_PIVOT[1] + 0.2 - 0.15) / SWATTER_LENGTH)
    keys = []
    for f in range(1, SWATTER_FRAMES + 1):
        t = (f - 1) / (SWATTER_FRAMES - 1)
        # Down fast, easing into the hit at the middle frame, then back up.
        k = math.sin(math.pi / 2 * t * 2) if t <= 0.5 else math.cos(math.pi / 2 * (t - 0.5) * 2)
        keys.append(b3d.Key(f, position=SWATTER_PIVOT, rotation=quat(axis, down * k)))
    arm.keys = keys
    m.root.animation = (SWATTER_FRAMES, 25.0)
    return _done(m, b)


SWAT_BOMB_FRAMES = 50


def swatter_anim2():
    """Swatting a bomb off the kart, played at 25 frames per second: the node is turned round
    (180 degrees), so the model's +x is the kart's left. The swatter winds up at the kart's
    right and sweeps through the bomb above the kart's back at frame 32, hurling it to the
    left."""
    m, b = _new("swatter_anim2")
    # The bomb sits at about (0, 1, 0) in this frame. The arm reaches from behind it (+z) with
    # the head on the bomb at angle 0, and turns about the vertical axis through its pivot.
    pivot = (0.0, 1.0, 1.2)
    arm = bone(m.root, "Arm", pivot)
    b.bone = arm
    head = _swatter_geometry(b, False, pivot, 1.2, (0.0, 0.0, -1.0), (1.0, 0.0, 0.0))
    b.bone = None
    arm.add_child(b3d.Node("Swatter", position=(0.0, 0.0, head[2] - pivot[2])))
    keys = []
    for f in range(1, SWAT_BOMB_FRAMES + 1):
        e = f - 1
        if e <= 20:
            deg = 100.0 * e / 20.0                           # wind up to the kart's right
        elif e <= 32:
            deg = 100.0 - 100.0 * ((e - 20) / 12.0) ** 2     # sweep, fastest at the bomb
        elif e <= 40:
            deg = -70.0 * (e - 32) / 8.0                      # follow through to the left
        else:
            deg = -70.0 + 70.0 * (e - 40) / (SWAT_BOMB_FRAMES - 41)
        # Turning about +y by a positive angle moves the head from the bomb towards -x.
        keys.append(b3d.Key(f, position=pivot, rotation=quat((0.0, 1.0, 0.0), math.radians(deg))))
    arm.keys = keys
    m.root.animation = (SWAT_BOMB_FRAMES, 25.0)
    return _done(m, b)


def reset_button():
    m, b = _new("reset_button")
    base = pal(b, "dark_grey")
    b.lathe(base, [(0.32, 0.9), (0.32, 1.02), (0.26, 1.06)], sides=16, frame=Frame((0.0, 0.0, -0.2)))
    red = pal(b, "red")
    b.lathe(red, [(0.2, 1.04), (0.2, 1.12), (0.17, 1.17), (0.0, 1.19)], sides=16, frame=Frame((0.0, 0.0, -0.2)))
    return _done(m, b)


def shield(villain=False):
    m, b = _new("bubblegum_shield_zorvek" if villain else "bubblegum_shield")
    b.brush("skin", "attach_shield_zorvek.png" if villain else "attach_shield.png")
    b.sphere("skin", (0.0, 0.45, 0.0), 1.0, rings=14, sides=24, scale=(0.95, 0.85, 1.15))
    return _done(m, b)


# -- the referee ------------------------------------------------------------------------------

REFEREE_LIGHTS = ["start_light_ready.png", "start_light_set.png", "start_light_go.png"]
REFEREE_START = (1, 40)
REFEREE_RESCUE = (41, 80)


def referee():
    """A small referee on a cloud, holding the start lights up on a pole in the right hand.
    The front faces +z. Frames 1-40: bobbing and swaying the lights (start); 41-80: both arms
    up, pulling (rescue)."""
    m, b = _new("referee")
    body = bone(m.root, "body", (0.0, 0.6, 0.0))
    arm_r = bone(body, "arm_r", (-0.28, 0.95 - 0.6, 0.0))
    arm_l = bone(body, "arm_l", (0.28, 0.95 - 0.6, 0.0))
    b.bone = body
    cloud = pal(b, "white")
    for x, y, z, r in ((0, 0.2, 0, 0.35), (-0.3, 0.18, 0.05, 0.25), (0.3, 0.18, -0.05, 0.27), (0.05, 0.12, 0.25, 0.22), (-0.05, 0.14, -0.25, 0.22)):
        b.sphere(cloud, (x, y, z), r, rings=6, sides=10, scale=(1.0, 0.65, 1.0))
    b.brush("shirt", "referee_shirt.png")
    b.lathe("shirt", [(0.18, 0.35), (0.24, 0.5), (0.24, 0.85), (0.2, 0.98), (0.08, 1.02)], sides=14, caps=True)
    legs = pal(b, "black")
    for x in (-0.1, 0.1):
        b.lathe(legs, [(0.075, 0.22), (0.085, 0.42)], sides=8, frame=Frame((x, 0.0, 0.0)))
    b.brush("face", "referee_face.png")
    b.sphere("face", (0.0, 1.2, 0.0), 0.2, rings=10, sides=16)
    cap = pal(b, "black")
    b.lathe(cap, [(0.205, 1.25), (0.2, 1.33), (0.12, 1.4), (0.0, 1.41)], sides=14)
    b.lathe(cap, [(0.0, 1.26), (0.16, 1.26), (0.16, 1.28), (0.0, 1.28)], sides=10, frame=Frame((0.0, 0.0, 0.12)))
    whistle = pal(b, "steel")
    b.sphere(whistle, (0.0, 1.06, 0.2), 0.035, rings=4, sides=8)
    # Right arm (the referee's right is -x when it faces +z) with the pole and the lights.
    b.bone = arm_r
    sleeve = pal(b, "black")
    hand = pal(b, "skin")
    shoulder = (-0.28, 0.95, 0.0)
    handp = (-0.42, 1.2, 0.18)
    b.tube(sleeve, [shoulder, handp], [0.06, 0.055], sides=8)
    b.sphere(hand, handp, 0.07, rings=5, sides=8)
    pole = pal(b, "grey")
    b.tube(pole, [(handp[0], handp[1] - 0.25, handp[2]), (handp[0], 1.95, handp[2])], [0.03, 0.03], sides=8)
    box = pal(b, "dark_grey")
    lc = (handp[0], 2.3, handp[2])
    b.box(box, (lc[0] - 0.19, lc[1] - 0.38, lc[2] - 0.12), (lc[0] + 0.19, lc[1] + 0.38, lc[2] + 0.08))
    # The light panel: a quad on the front of the box, its own buffer; the referee code switches
    # its texture between the three lights.
    b.brush("lights", REFEREE_LIGHTS[0])
    zf = lc[2] + 0.085
    # Corners run clockwise as seen from the side the quad faces.
    b.quad("lights", (lc[0] + 0.17, lc[1] - 0.35, zf), (lc[0] + 0.17, lc[1] + 0.35, zf),
           (lc[0] - 0.17, lc[1] + 0.35, zf), (lc[0] - 0.17, lc[1] - 0.35, zf),
           uv=((0, 1), (0, 0), (1, 0), (1, 1)))
    # Its mirror image faces backwards, so the karts behind the referee see the lights too.
    zb = lc[2] - 0.125
    b.quad("lights", (lc[0] - 0.17, lc[1] - 0.35, zb), (lc[0] - 0.17, lc[1] + 0.35, zb),
           (lc[0] + 0.17, lc[1] + 0.35, zb), (lc[0] + 0.17, lc[1] - 0.35, zb),
           uv=((0, 1), (0, 0), (1, 0), (1, 1)))
    b.bone = arm_l
    lshoulder = (0.28, 0.95, 0.0)
    lhand = (0.45, 0.7, 0.12)
    b.tube(sleeve, [lshoulder, lhand], [0.06, 0.055], sides=8)
    b.sphere(hand, lhand, 0.07, rings=5, sides=8)
    b.bone = None
    # Animation.
    body_keys, r_keys, l_keys = [], [], []
    for f in range(REFEREE_START[0], REFEREE_START[1] + 1, 3):
        t = (f - REFEREE_START[0]) / (REFEREE_START[1] - REFEREE_START[0])
        body_keys.append(b3d.Key(f, position=(0.0, 0.6 + 0.06 * math.sin(TAU * t), 0.0), rotation=IDENTITY))
        r_keys.append(b3d.Key(f, position=arm_r.position, rotation=quat((0, 0, 1), 0.08 * math.sin(TAU * t))))
        l_keys.append(b3d.Key(f, position=arm_l.position, rotation=quat((0, 0, 1), 0.25 * math.sin(TAU * t * 2))))
    for f in range(REFEREE_RESCUE[0], REFEREE_RESCUE[1] + 1, 3):
        t = (f - REFEREE_RESCUE[0]) / (REFEREE_RESCUE[1] - REFEREE_RESCUE[0])
        body_keys.append(b3d.Key(f, position=(0.0, 0.6 + 0.1 * math.sin(TAU * t * 2), 0.0), rotation=IDENTITY))
        r_keys.append(b3d.Key(f, position=arm_r.position, rotation=quat((0, 0, 1), -0.5 - 0.2 * math.sin(TAU * t * 2))))
        l_keys.append(b3d.Key(f, position=arm_l.position, rotation=quat((0, 0, 1), 1.9 + 0.2 * math.sin(TAU * t * 2))))
    # The engine's node stops one frame before the last key: one more key repeats the last, so
    # that the rescue loop reaches its last frame.
    end = REFEREE_RESCUE[1] + 1
    for keys in (body_keys, r_keys, l_keys):
        last = keys[-1]
        keys.append(b3d.Key(end, position=last.position, rotation=last.rotation))
    body.keys, arm_r.keys, arm_l.keys = body_keys, r_keys, l_keys
    m.root.animation = (end, 25.0)
    return _done(m, b)
