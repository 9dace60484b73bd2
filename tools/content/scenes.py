"""Models and skies of the small 3-D scenes of the menus: the unlock chest (its lid opens),
the trophies, the village and podium step of the grand-prix win scene, and the garage with its
rolling door of the lose scene.

Sizes follow the scenes' cameras: the chest is drawn ten times larger, the trophies start at
half size and grow; the village, the steps and the garage are at the karts' own scale.
"""
import math
import random

from . import b3d, textures
from .meshkit import IDENTITY, Builder, Frame, bone, quat

CHEST_FRAMES = 25
DOOR_FRAMES = 25


# -- the unlock scene -------------------------------------------------------------------------

def chest():
    """A wooden chest with iron bands and a gold lock, about one kart long. The bone "Lid"
    turns the lid about its back hinge: closed at frame 1, open (110 degrees) at the last
    frame, so a still picture of the model shows it closed."""
    m = b3d.Model("chest")
    b = Builder(m)
    b.brush("wood", "wood.png")
    m.brush("iron", [], colour=(0.35, 0.35, 0.4, 1.0))
    m.brush("gold", [], colour=(0.95, 0.75, 0.2, 1.0))
    m.brush("inside", [], colour=(0.18, 0.1, 0.05, 1.0))
    b.box("wood", (-1.0, 0.0, -0.6), (1.0, 0.9, 0.6))
    b.box("inside", (-0.92, 0.86, -0.52), (0.92, 0.905, 0.52))
    for x in (-0.7, 0.7):
        b.box("iron", (x - 0.06, -0.01, -0.63), (x + 0.06, 0.91, 0.63))
    b.box("gold", (-0.14, 0.6, 0.6), (0.14, 0.85, 0.7))
    hinge = (0.0, 0.9, -0.62)
    lid = bone(m.root, "Lid", hinge)
    b.bone = lid
    b.box("wood", (-1.02, 0.9, -0.62), (1.02, 1.25, 0.62))
    for x in (-0.7, 0.7):
        b.box("iron", (x - 0.06, 0.89, -0.63), (x + 0.06, 1.27, 0.63))
    b.box("gold", (-0.14, 0.85, 0.6), (0.14, 0.98, 0.7))
    b.bone = None
    open_angle = math.radians(110.0)
    for f in range(1, CHEST_FRAMES + 1):
        t = (f - 1) / (CHEST_FRAMES - 1)
        ease = 0.5 - 0.5 * math.cos(math.pi * t)
        # Turning about -x lifts the lid's front edge (+z) up and back.
        lid.keys.append(b3d.Key(f, position=hinge, rotation=quat((-1.0, 0.0, 0.0), open_angle * ease)))
    m.root.animation = (CHEST_FRAMES, 25.0)
    b.finish()
    return m


TROPHY_METALS = {
    "trophy_bronze": (0.72, 0.45, 0.22, 1.0),
    "trophy_silver": (0.8, 0.82, 0.86, 1.0),
    "trophy_gold": (0.98, 0.78, 0.18, 1.0),
}


def trophy(name):
    """A cup on a dark plinth, about three units high, with two handles; the metal gives the
    difficulty (bronze easy, silver medium, gold hard)."""
    m = b3d.Model(name)
    b = Builder(m)
    m.brush("metal", [], colour=TROPHY_METALS[name], shininess=0.6)
    m.brush("plinth", [], colour=(0.16, 0.12, 0.1, 1.0))
    b.box("plinth", (-0.8, 0.0, -0.8), (0.8, 0.5, 0.8))
    cup = [(0.6, 0.5), (0.55, 0.62), (0.16, 0.75), (0.12, 1.2), (0.3, 1.4), (0.75, 1.7), (0.95, 2.3),
           (1.0, 3.0), (0.88, 3.0), (0.0, 2.0)]
    b.lathe("metal", cup, sides=20)
    for side in (-1.0, 1.0):
        path = [(side * (0.95 + 0.45 * math.sin(math.pi * k / 8)), 2.7 - 0.9 * k / 8, 0.0) for k in range(9)]
        b.tube("metal", path, [0.09] * len(path), sides=8)
    return m


# -- the grand-prix win scene -----------------------------------------------------------------

def _house(b, x, z, w, d, h, turn=0.0):
    """A small house standing on the ground at (x, z), turned about y by `turn` radians."""
    f = Frame((x, 0.0, z), [((0.0, 1.0, 0.0), turn)])
    b.box("wall", (-w / 2, 0.0, -d / 2), (w / 2, h, d / 2), frame=f)
    ridge = h + 0.45 * w
    o = 0.12
    b.quad("roof", (-w / 2 - o, h - o / 2, -d / 2 - o), (-w / 2 - o, ridge, 0.0), (w / 2 + o, ridge, 0.0),
           (w / 2 + o, h - o / 2, -d / 2 - o), frame=f, two_sided=True)
    b.quad("roof", (w / 2 + o, h - o / 2, d / 2 + o), (w / 2 + o, ridge, 0.0), (-w / 2 - o, ridge, 0.0),
           (-w / 2 - o, h - o / 2, d / 2 + o), frame=f, two_sided=True)
    for sx in (-w / 2, w / 2):
        b.quad("wall", (sx, h, -d / 2), (sx, ridge, 0.0), (sx, ridge, 0.0), (sx, h, d / 2),
               uv=((0, 1), (0.5, 0), (0.5, 0), (1, 1)), frame=f, two_sided=True)


def _tree(b, x, z, h):
    b.lathe("bark", [(0.09, 0.0), (0.07, h * 0.5), (0.0, h * 0.5)], sides=6, frame=Frame((x, 0.0, z)))
    b.lathe("leaves", [(0.0, h * 0.35), (h * 0.28, h * 0.45), (h * 0.22, h * 0.8), (0.0, h)], sides=8,
            frame=Frame((x, 0.0, z)))


def village():
    """The square the podium stands on: a paved square between grass, a ring of small houses
    and trees behind it, a few of them in front of the camera's side to frame the picture."""
    m = b3d.Model("village")
    b = Builder(m)
    b.brush("grass", "grass.png")
    b.brush("stone", "stone_blocks.png")
    b.brush("wall", "wall.png")
    b.brush("roof", "roof.png", fx=b3d.FX_TWO_SIDED)
    b.brush("bark", "bark.png")
    b.brush("leaves", "leaves.png")
    b.quad("grass", (-40.0, -0.02, -40.0), (-40.0, -0.02, 40.0), (40.0, -0.02, 40.0), (40.0, -0.02, -40.0),
           uv=((0, 0), (0, 40), (40, 40), (40, 0)))
    b.quad("stone", (-3.0, 0.0, -6.0), (-3.0, 0.0, 3.0), (4.0, 0.0, 3.0), (4.0, 0.0, -6.0),
           uv=((0, 0), (0, 6), (5, 6), (5, 0)))
    rng = random.Random("village:1")
    for i in range(9):
        a = math.pi * (0.15 + 0.7 * i / 8)
        r = 6.0 + rng.uniform(-0.6, 0.8)
        x, z = math.cos(a) * r, math.sin(a) * r + 1.0
        w, d, h = rng.uniform(1.4, 2.2), rng.uniform(1.2, 1.8), rng.uniform(1.1, 1.8)
        _house(b, x, z, w, d, h, turn=-a + math.pi / 2)
    for i in range(12):
        a = math.pi * (0.05 + 0.9 * i / 11)
        r = 9.5 + rng.uniform(-0.8, 0.8)
        _tree(b, math.cos(a) * r, math.sin(a) * r + 1.0, rng.uniform(1.6, 2.6))
    for x, z in ((-5.5, -3.0), (7.5, -2.5)):
        _tree(b, x, z, 2.2)
    return m


def wood_podium():
    """One podium step: a wooden block whose top lies 0.6 above its origin, with a red top
    cloth; it stands sunk in the ground and the scene raises it."""
    m = b3d.Model("wood_podium")
    b = Builder(m)
    b.brush("wood", "wood.png")
    m.brush("cloth", [], colour=(0.75, 0.12, 0.1, 1.0))
    b.box("wood", (-0.38, -1.2, -0.38), (0.38, 0.56, 0.38))
    b.box("cloth", (-0.4, 0.56, -0.4), (0.4, 0.6, 0.4))
    return m


# -- the grand-prix lose scene ----------------------------------------------------------------

# The garage's door opening faces -x; the karts drive in along x at z = 0.
GARAGE_DOOR_X = -8.0
GARAGE_DOOR_HALF_WIDTH = 1.8
GARAGE_DOOR_HEIGHT = 2.2


def gplose():
    """A long brick garage with a dark hall inside, its door opening facing the road the karts
    come along, and the road itself."""
    m = b3d.Model("gplose")
    b = Builder(m)
    b.brush("wall", "stone_blocks.png")
    b.brush("roof", "roof.png", fx=b3d.FX_TWO_SIDED)
    b.brush("road", "dirt.png")
    b.brush("grass", "grass.png")
    m.brush("dark", [], colour=(0.06, 0.06, 0.07, 1.0))
    x0, x1, z0, z1, h = GARAGE_DOOR_X, 6.0, -4.0, 4.0, 3.6
    dw, dh = GARAGE_DOOR_HALF_WIDTH, GARAGE_DOOR_HEIGHT
    b.quad("grass", (-60.0, -0.03, -40.0), (-60.0, -0.03, 40.0), (40.0, -0.03, 40.0), (40.0, -0.03, -40.0),
           uv=((0, 0), (0, 40), (50, 40), (50, 0)))
    b.quad("road", (-40.0, 0.0, -1.6), (-40.0, 0.0, 1.6), (x0, 0.0, 1.6), (x0, 0.0, -1.6),
           uv=((0, 0), (0, 1), (16, 1), (16, 0)))
    # Front wall (facing -x) around the door opening, and the other three walls.
    b.quad("wall", (x0, 0.0, z1), (x0, h, z1), (x0, h, dw), (x0, 0.0, dw), uv=((0, 1), (0, 0), (1, 0), (1, 1)))
    b.quad("wall", (x0, 0.0, -dw), (x0, h, -dw), (x0, h, z0), (x0, 0.0, z0), uv=((0, 1), (0, 0), (1, 0), (1, 1)))
    b.quad("wall", (x0, dh, dw), (x0, h, dw), (x0, h, -dw), (x0, dh, -dw), uv=((0, 0.4), (0, 0), (1, 0), (1, 0.4)))
    b.quad("wall", (x0, 0.0, z0), (x0, h, z0), (x1, h, z0), (x1, 0.0, z0), uv=((0, 1), (0, 0), (4, 0), (4, 1)))
    b.quad("wall", (x1, 0.0, z1), (x1, h, z1), (x0, h, z1), (x0, 0.0, z1), uv=((0, 1), (0, 0), (4, 0), (4, 1)))
    b.quad("wall", (x1, 0.0, z0), (x1, h, z0), (x1, h, z1), (x1, 0.0, z1), uv=((0, 1), (0, 0), (2, 0), (2, 1)))
    # The dark hall seen through the open door: its inside walls and floor.
    b.quad("dark", (x0 + 0.05, 0.01, -dw), (x0 + 0.05, 0.01, dw), (x1 - 0.05, 0.01, dw), (x1 - 0.05, 0.01, -dw))
    b.quad("dark", (x0 + 0.05, 0.0, dw), (x0 + 0.05, h, dw), (x1 - 0.05, h, dw), (x1 - 0.05, 0.0, dw))
    b.quad("dark", (x1 - 0.05, 0.0, -dw), (x1 - 0.05, h, -dw), (x0 + 0.05, h, -dw), (x0 + 0.05, 0.0, -dw))
    b.quad("dark", (x1 - 0.05, 0.0, dw), (x1 - 0.05, h, dw), (x1 - 0.05, h, -dw), (x1 - 0.05, 0.0, -dw))
    b.quad("dark", (x0 + 0.05, h - 0.05, dw), (x0 + 0.05, h - 0.05, -dw), (x1 - 0.05, h - 0.05, -dw),
           (x1 - 0.05, h - 0.05, dw))
    # A shallow pitched roof along x.
    o, ridge = 0.3, h + 1.4
    b.quad("roof", (x0 - o, h - 0.1, z0 - o), (x0 - o, ridge, 0.0), (x1 + o, ridge, 0.0), (x1 + o, h - 0.1, z0 - o),
           uv=((0, 0), (0, 2), (6, 2), (6, 0)), two_sided=True)
    b.quad("roof", (x1 + o, h - 0.1, z1 + o), (x1 + o, ridge, 0.0), (x0 - o, ridge, 0.0), (x0 - o, h - 0.1, z1 + o),
           uv=((0, 0), (0, 2), (6, 2), (6, 0)), two_sided=True)
    for x in (x0, x1):
        b.quad("wall", (x, h, z0), (x, ridge, 0.0), (x, ridge, 0.0), (x, h, z1),
               uv=((0, 1), (0.5, 0), (0.5, 0), (1, 1)), two_sided=True)
    return m


def gplose_door():
    """The garage's rolling door: a ribbed metal panel in the opening. The bone "Door" lifts it
    into the roof: closed at frame 1, open at the last frame."""
    m = b3d.Model("gplose_door")
    b = Builder(m)
    m.brush("metal", [], colour=(0.55, 0.58, 0.62, 1.0))
    m.brush("rib", [], colour=(0.4, 0.42, 0.46, 1.0))
    x = GARAGE_DOOR_X - 0.02
    dw, dh = GARAGE_DOOR_HALF_WIDTH, GARAGE_DOOR_HEIGHT
    door = bone(m.root, "Door", (0.0, 0.0, 0.0))
    b.bone = door
    b.box("metal", (x - 0.06, 0.0, -dw), (x, dh, dw))
    for k in range(1, 8):
        y = dh * k / 8
        b.box("rib", (x - 0.1, y - 0.03, -dw), (x - 0.06, y + 0.03, dw))
    b.bone = None
    for f in range(1, DOOR_FRAMES + 1):
        t = (f - 1) / (DOOR_FRAMES - 1)
        door.keys.append(b3d.Key(f, position=(0.0, (dh - 0.1) * t, 0.0), rotation=IDENTITY))
    m.root.animation = (DOOR_FRAMES, 25.0)
    b.finish()
    return m


MODELS = [
    ("chest.b3d", chest),
    ("trophy_bronze.b3d", lambda: trophy("trophy_bronze")),
    ("trophy_silver.b3d", lambda: trophy("trophy_silver")),
    ("trophy_gold.b3d", lambda: trophy("trophy_gold")),
    ("village.b3d", village),
    ("wood_podium.b3d", wood_podium),
    ("gplose.b3d", gplose),
    ("gplose_door.b3d", gplose_door),
]


# -- skies ------------------------------------------------------------------------------------

def nebula(rng, size, hue_shift):
    """A purple starry nebula for the unlock scene's sky box; `hue_shift` varies the faces."""
    gas = textures.fbm(size, size, 6, 5, rng, 0.55)
    stars = [rng.random() for _ in range(size * size)]
    out = bytearray()
    for i, g in enumerate(gas):
        v = max(0.0, (g - 0.35) / 0.65)
        r = 20 + 150 * v * v + 40 * hue_shift * v
        gr = 8 + 40 * v * v * v
        bl = 40 + 170 * v
        if stars[i] > 0.9975:
            r = gr = bl = 255
        out += bytes(max(0, min(255, int(c))) for c in (r, gr, bl))
    return textures.Image(size, size, out)


def skies():
    return {
        "clouds.png": lambda r: textures.sky(r, 512, 256, (58, 110, 190), (170, 200, 232), (250, 250, 252), 0.5),
        "purplenebula.png": lambda r: nebula(r, 256, 0.0),
        "purplenebula2.png": lambda r: nebula(r, 256, 1.0),
    }
