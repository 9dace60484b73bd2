"""Procedural, tileable textures of the game, written as PNG.

Every texture is made from seeded value noise whose lattice wraps around, so each image tiles
seamlessly in both directions. Sizes are powers of two. The same seed gives the same bytes.
"""
import math
import os
import random

from . import png


def _weights(size, cells):
    """For every pixel along one axis: the two lattice cells it lies between and the blend."""
    out = []
    for x in range(size):
        f = x * cells / size
        i = int(f)
        t = f - i
        t = t * t * (3.0 - 2.0 * t)
        out.append((i % cells, (i + 1) % cells, t))
    return out


def noise(w, h, cells, rng, cells_y=None):
    """Smooth value noise in [0, 1] over a w x h image, `cells` lattice cells across, tiling."""
    cy = cells_y or max(1, cells * h // w)
    lattice = [[rng.random() for _ in range(cells)] for _ in range(cy)]
    wx = _weights(w, cells)
    out = []
    for y in range(h):
        j0, j1, ty = _weights(h, cy)[y] if False else _wy(y, h, cy)
        ra, rb = lattice[j0], lattice[j1]
        row = [a + (b - a) * ty for a, b in zip(ra, rb)]
        out.extend(row[i0] + (row[i1] - row[i0]) * t for i0, i1, t in wx)
    return out


def _wy(y, h, cells):
    f = y * cells / h
    i = int(f)
    t = f - i
    t = t * t * (3.0 - 2.0 * t)
    return i % cells, (i + 1) % cells, t


def fbm(w, h, cells, octaves, rng, persistence=0.5):
    """Fractal sum of noise octaves, normalised to [0, 1]."""
    total = [0.0] * (w * h)
    amp = 1.0
    norm = 0.0
    c = cells
    for _ in range(octaves):
        if c > w:
            break
        n = noise(w, h, c, rng)
        total = [a + b * amp for a, b in zip(total, n)]
        norm += amp
        amp *= persistence
        c *= 2
    lo, hi = min(total), max(total)
    span = (hi - lo) or 1.0
    return [(v - lo) / span for v in total]


def _clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


def _mix(c0, c1, t):
    return (c0[0] + (c1[0] - c0[0]) * t, c0[1] + (c1[1] - c0[1]) * t, c0[2] + (c1[2] - c0[2]) * t)


def ramp(values, colours):
    """Maps values in [0, 1] through a colour ramp of (position, (r, g, b)) stops."""
    stops = sorted(colours)
    lut = []
    for q in range(256):
        v = q / 255.0
        for k in range(1, len(stops)):
            if v <= stops[k][0] or k == len(stops) - 1:
                p0, c0 = stops[k - 1]
                p1, c1 = stops[k]
                t = 0.0 if p1 == p0 else min(1.0, max(0.0, (v - p0) / (p1 - p0)))
                c = _mix(c0, c1, t)
                break
        lut.append(bytes((_clamp(c[0]), _clamp(c[1]), _clamp(c[2]))))
    return bytearray(b"".join([lut[int(v * 255.0 + 0.5) if 0.0 <= v <= 1.0 else (0 if v < 0 else 255)]
                               for v in values]))


class Image:
    def __init__(self, w, h, pixels, channels=3):
        self.w, self.h, self.pixels, self.channels = w, h, pixels, channels

    def average(self):
        n = self.w * self.h
        ch = self.channels
        return tuple(sum(self.pixels[i::ch]) / n for i in range(3))


# -- the textures ---------------------------------------------------------------------------

def asphalt(rng, size=256, base=(78, 78, 82)):
    n = fbm(size, size, 16, 4, rng)
    speck = noise(size, size, size // 2, rng)
    vals = [0.65 * a + 0.35 * b for a, b in zip(n, speck)]
    dark = tuple(c * 0.72 for c in base)
    light = tuple(min(255, c * 1.25) for c in base)
    return Image(size, size, ramp(vals, [(0.0, dark), (0.5, base), (1.0, light)]))


def road(rng, size=512, base=(78, 78, 82)):
    """Asphalt with white edge lines and a dashed centre line; u runs across the road."""
    img = asphalt(rng, size, base)
    px = img.pixels
    wear = fbm(size, size, 8, 3, rng)
    edges = [x for x in range(size) if 0.035 < x / size < 0.06 or 0.94 < x / size < 0.965]
    centre = [x for x in range(size) if 0.492 < x / size < 0.508]
    for y in range(size):
        for x in edges + centre if y / size < 0.45 else edges:
            k = (y * size + x) * 3
            w = 0.75 + 0.25 * wear[y * size + x]
            for c in range(3):
                px[k + c] = _clamp(px[k + c] * (1 - w) + 235 * w)
    return img


def kerb(rng, size=128):
    """Red and white stripes across the kerb, two pairs per tile along it."""
    n = fbm(size, size, 8, 3, rng)
    out = bytearray()
    for y in range(size):
        red = ((y * 4) // size) % 2 == 0
        for x in range(size):
            s = 0.85 + 0.15 * n[y * size + x]
            c = (200, 40, 36) if red else (236, 236, 230)
            out += bytes(_clamp(v * s) for v in c)
    return Image(size, size, out)


def chequers(rng, w=256, h=64):
    n = noise(w, h, 16, rng)
    out = bytearray()
    sq = h // 2
    for y in range(h):
        for x in range(w):
            black = ((x // sq) + (y // sq)) % 2 == 0
            s = 0.9 + 0.1 * n[y * w + x]
            v = 30 if black else 240
            out += bytes((_clamp(v * s),) * 3)
    return Image(w, h, out)


def grass(rng, size=256, base=(72, 128, 48)):
    n = fbm(size, size, 8, 5, rng, 0.55)
    blades = noise(size, size, size // 2, rng)
    vals = [0.6 * a + 0.4 * b for a, b in zip(n, blades)]
    dark = tuple(c * 0.6 for c in base)
    light = (min(255, base[0] * 1.35), min(255, base[1] * 1.3), min(255, base[2] * 1.2))
    return Image(size, size, ramp(vals, [(0.0, dark), (0.55, base), (1.0, light)]))


def dirt(rng, size=256, base=(124, 92, 60)):
    n = fbm(size, size, 8, 5, rng)
    pebbles = noise(size, size, 64, rng)
    vals = [0.7 * a + 0.3 * (1.0 if b > 0.8 else b * 0.5) for a, b in zip(n, pebbles)]
    dark = tuple(c * 0.65 for c in base)
    light = tuple(min(255, c * 1.3) for c in base)
    return Image(size, size, ramp(vals, [(0.0, dark), (0.5, base), (1.0, light)]))


def sand(rng, size=256):
    n = fbm(size, size, 4, 5, rng, 0.45)
    grain = noise(size, size, 128, rng)
    ripples = [0.5 + 0.5 * math.sin(2 * math.pi * (8 * (i // size) / size + 0.6 * n[i]))
               for i in range(size * size)]
    vals = [0.45 * a + 0.25 * b + 0.3 * r for a, b, r in zip(n, grain, ripples)]
    return Image(size, size, ramp(vals, [(0.0, (176, 150, 104)), (0.5, (214, 192, 140)),
                                         (1.0, (240, 226, 184))]))


def rock(rng, size=256, dark=(70, 66, 62), mid=(122, 116, 108), light=(170, 164, 154)):
    n = fbm(size, size, 4, 6, rng, 0.6)
    cracks = fbm(size, size, 8, 3, rng)
    vals = [v * (0.35 if abs(c - 0.5) < 0.03 else 1.0) for v, c in zip(n, cracks)]
    return Image(size, size, ramp(vals, [(0.0, dark), (0.55, mid), (1.0, light)]))


def lava(rng, size=256):
    n = fbm(size, size, 4, 5, rng, 0.55)
    crust = fbm(size, size, 8, 3, rng)
    vals = [min(1.0, a * 0.6 + (1.0 - abs(c - 0.5) * 2.0) * 0.6) for a, c in zip(n, crust)]
    return Image(size, size, ramp(vals, [(0.0, (40, 14, 10)), (0.45, (150, 30, 8)),
                                         (0.75, (245, 110, 20)), (1.0, (255, 230, 120))]))


def water(rng, size=256):
    n = fbm(size, size, 4, 5, rng)
    waves = fbm(size, size, 16, 2, rng)
    vals = [0.6 * a + 0.4 * b for a, b in zip(n, waves)]
    return Image(size, size, ramp(vals, [(0.0, (20, 70, 120)), (0.6, (40, 120, 170)),
                                         (1.0, (150, 210, 230))]))


def bark(rng, size=128):
    n = fbm(size, size, 4, 4, rng)
    out = []
    streak = noise(size, size, 32, rng, cells_y=2)
    vals = [0.5 * a + 0.5 * b for a, b in zip(n, streak)]
    return Image(size, size, ramp(vals, [(0.0, (52, 34, 22)), (0.5, (96, 66, 42)),
                                         (1.0, (140, 104, 70))]))


def leaves(rng, size=256, base=(46, 112, 40)):
    n = fbm(size, size, 8, 4, rng)
    spots = noise(size, size, 64, rng)
    vals = [0.5 * a + 0.5 * b for a, b in zip(n, spots)]
    dark = tuple(c * 0.45 for c in base)
    light = (min(255, base[0] * 1.6), min(255, base[1] * 1.45), min(255, base[2] * 1.3))
    return Image(size, size, ramp(vals, [(0.0, dark), (0.5, base), (1.0, light)]))


def wood(rng, size=128):
    """Planks running along u, four per tile."""
    n = fbm(size, size, 4, 4, rng)
    grain = noise(size, size, 4, rng, cells_y=32)
    out = bytearray()
    for y in range(size):
        gap = (y % (size // 4)) < 2
        for x in range(size):
            i = y * size + x
            v = 0.5 * grain[i] + 0.5 * n[i]
            c = _mix((110, 72, 40), (176, 128, 80), v)
            s = 0.45 if gap else 1.0
            out += bytes(_clamp(ch * s) for ch in c)
    return Image(size, size, out)


def wall(rng, size=256, base=(218, 204, 178), window=(70, 96, 120)):
    """Plaster with one window per tile (a tile is one storey of one bay)."""
    n = fbm(size, size, 8, 4, rng)
    out = bytearray()
    for y in range(size):
        for x in range(size):
            u, v = x / size, y / size
            s = 0.85 + 0.15 * n[y * size + x]
            if 0.3 < u < 0.7 and 0.25 < v < 0.7:
                c = window if not (0.48 < u < 0.52 or 0.46 < v < 0.49) else (235, 235, 235)
            elif 0.27 < u < 0.73 and 0.22 < v < 0.73:
                c = (240, 240, 236)
            else:
                c = base
            out += bytes(_clamp(ch * s) for ch in c)
    return Image(size, size, out)


def roof(rng, size=128):
    n = fbm(size, size, 8, 3, rng)
    out = bytearray()
    for y in range(size):
        row = y // (size // 8)
        for x in range(size):
            off = (size // 16) if row % 2 else 0
            edge = ((x + off) % (size // 8)) < 2 or (y % (size // 8)) < 2
            s = (0.55 if edge else 1.0) * (0.8 + 0.2 * n[y * size + x])
            out += bytes(_clamp(ch * s) for ch in (168, 70, 52))
    return Image(size, size, out)


def chalk(rng, size=64):
    n = noise(size, size, 16, rng)
    return Image(size, size, ramp(n, [(0.0, (222, 222, 216)), (1.0, (250, 250, 250))]))


def stone_blocks(rng, size=256, base=(150, 140, 124)):
    """Blocks of dressed stone in courses, for arena walls and ruins."""
    n = fbm(size, size, 8, 4, rng)
    out = bytearray()
    course = size // 4
    for y in range(size):
        r = y // course
        for x in range(size):
            off = course if r % 2 else 0
            joint = (y % course) < 3 or ((x + off) % (course * 2)) < 3
            s = (0.5 if joint else 1.0) * (0.75 + 0.25 * n[y * size + x])
            out += bytes(_clamp(ch * s) for ch in base)
    return Image(size, size, out)


def ball(rng, size=128):
    """Light panels with dark patches for the soccer ball."""
    n = noise(size, size, 4, rng)
    out = bytearray()
    for y in range(size):
        for x in range(size):
            u, v = x / size, y / size
            du = min(abs(u - 0.25), abs(u - 0.75))
            dv = abs(v - 0.5)
            dark = (du * du + dv * dv) < 0.012 or ((u < 0.06 or u > 0.94) and abs(v - 0.5) < 0.08)
            c = (30, 30, 36) if dark else (244, 244, 240)
            s = 0.92 + 0.08 * n[y * size + x]
            out += bytes(_clamp(ch * s) for ch in c)
    return Image(size, size, out)


def sky(rng, w, h, zenith, horizon, cloud_colour, cloud_amount, glow=None):
    """A sky-dome image: the top row is the zenith, the bottom row the horizon. Clouds tile
    around the dome (u wraps)."""
    clouds = fbm(w, h, 8, 5, rng, 0.55)
    out = bytearray()
    for y in range(h):
        t = y / (h - 1)
        base = _mix(zenith, horizon, t ** 1.6)
        if glow:
            base = _mix(base, glow, max(0.0, t - 0.6) / 0.4 * 0.6)
        for x in range(w):
            c = clouds[y * w + x]
            a = max(0.0, (c - (1.0 - cloud_amount)) / cloud_amount) * (0.35 + 0.65 * (1 - t))
            col = _mix(base, cloud_colour, min(1.0, a * 1.4))
            out += bytes(_clamp(v) for v in col)
    return Image(w, h, out)


def snow(rng, size=256):
    """Wind-packed snow: bright, with blue-grey hollows and a fine sparkle."""
    n = fbm(size, size, 4, 5, rng, 0.5)
    grain = noise(size, size, 128, rng)
    vals = [0.75 * a + 0.25 * b for a, b in zip(n, grain)]
    return Image(size, size, ramp(vals, [(0.0, (168, 184, 206)), (0.45, (222, 230, 240)),
                                         (1.0, (252, 252, 255))]))


def night_sky(rng, w=512, h=256):
    """A clear night: deep blue overhead, a faint glow of the town at the horizon, stars above
    it."""
    img = sky(rng, w, h, (6, 10, 30), (34, 44, 78), (40, 46, 70), 0.3, glow=(70, 62, 70))
    px = img.pixels
    for _ in range(w * h // 260):
        x, y = rng.randrange(w), rng.randrange(int(h * 0.7))
        v = 150 + rng.randrange(105)
        k = (y * w + x) * 3
        px[k:k + 3] = bytes((v, v, min(255, v + 20)))
    return img


def leaf_sprite(rng, size=128, base=(46, 112, 40), trunk=(80, 56, 36)):
    """A whole tree seen from the side on a transparent ground (RGBA), for billboards: a trunk
    and a round crown whose edge is ragged, so that no square of leaves shows around it."""
    n = fbm(size, size, 8, 4, rng)
    out = bytearray()
    cx, cy, r = size / 2.0, size * 0.4, size * 0.38
    dark = tuple(c * 0.5 for c in base)
    light = (min(255, base[0] * 1.5), min(255, base[1] * 1.4), min(255, base[2] * 1.3))
    for y in range(size):
        for x in range(size):
            v = n[y * size + x]
            d = math.hypot((x + 0.5 - cx) / r, (y + 0.5 - cy) / (r * 1.05))
            if d < 0.82 + 0.3 * v:
                c = _mix(dark, light, v) if v < 0.5 else _mix(base, light, (v - 0.5) * 2)
                out += bytes((_clamp(c[0]), _clamp(c[1]), _clamp(c[2]), 255))
            elif abs(x + 0.5 - cx) < size * 0.05 and y > cy:
                out += bytes((trunk[0], trunk[1], trunk[2], 255))
            else:
                out += bytes((base[0], base[1], base[2], 0))
    return Image(size, size, out, channels=4)


def palm_frond(rng, w=256, h=64, base=(70, 132, 40)):
    """One palm frond (RGBA): a light rib along u and a comb of leaflets on both sides that
    slant towards the tip and shorten near it; the gaps between them are transparent."""
    n = noise(w, h, 16, rng)
    out = bytearray()
    dark = tuple(c * 0.55 for c in base)
    rib = (150, 168, 92)
    for y in range(h):
        across = abs((y + 0.5) / h - 0.5) * 2.0   # 0 on the rib, 1 at the edge
        for x in range(w):
            u = (x + 0.5) / w
            reach = 0.95 * min(1.0, u * 6.0) * (1.0 - 0.6 * u * u)
            comb = (u * 22.0 - across * 1.2) % 1.0
            v = n[y * w + x]
            if across < 0.06:
                c, a = rib, 255
            elif across < reach and comb < 0.72:
                c, a = _mix(dark, base, 0.4 + 0.6 * v * (1.0 - across * 0.5)), 255
            else:
                c, a = base, 0
            out += bytes((_clamp(c[0]), _clamp(c[1]), _clamp(c[2]), a))
    return Image(w, h, out, channels=4)


def lamp(rng, size=64):
    """The glass of a street lamp: warm white in the middle, yellow at the rim."""
    out = bytearray()
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) / (size / 2)
            c = _mix((255, 250, 220), (255, 196, 90), min(1.0, d))
            out += bytes(_clamp(v) for v in c)
    return Image(size, size, out)


def all_textures():
    """Name -> function making that texture. Each gets its own seeded generator."""
    return {
        "road.png": lambda r: road(r),
        "asphalt.png": lambda r: asphalt(r),
        "kerb.png": lambda r: kerb(r),
        "start_line.png": lambda r: chequers(r),
        "grass.png": lambda r: grass(r),
        "meadow_grass.png": lambda r: grass(r, base=(104, 150, 58)),
        "jungle_floor.png": lambda r: grass(r, base=(58, 100, 40)),
        "dirt.png": lambda r: dirt(r),
        "sand.png": lambda r: sand(r),
        "rock.png": lambda r: rock(r),
        "basalt.png": lambda r: rock(r, dark=(26, 22, 22), mid=(58, 50, 48), light=(96, 84, 78)),
        "ash_road.png": lambda r: asphalt(r, base=(80, 76, 74)),
        "lava.png": lambda r: lava(r),
        "water.png": lambda r: water(r),
        "bark.png": lambda r: bark(r),
        "leaves.png": lambda r: leaves(r),
        "palm_leaves.png": lambda r: leaves(r, base=(78, 138, 44)),
        "wood.png": lambda r: wood(r),
        "wall.png": lambda r: wall(r),
        "roof.png": lambda r: roof(r),
        "chalk.png": lambda r: chalk(r),
        "stone_blocks.png": lambda r: stone_blocks(r),
        "ball.png": lambda r: ball(r),
        "sky_day.png": lambda r: sky(r, 512, 256, (60, 110, 200), (190, 220, 245),
                                     (255, 255, 255), 0.45),
        "sky_ember.png": lambda r: sky(r, 512, 256, (92, 44, 40), (190, 92, 50),
                                       (70, 56, 56), 0.6, glow=(230, 110, 40)),
        "sky_jungle.png": lambda r: sky(r, 512, 256, (70, 130, 190), (210, 230, 200),
                                        (250, 250, 245), 0.55),
        "snow.png": lambda r: snow(r),
        "ice_road.png": lambda r: road(r, base=(96, 102, 112)),
        "pine.png": lambda r: leaves(r, base=(28, 70, 48)),
        "sky_snow.png": lambda r: sky(r, 512, 256, (120, 132, 150), (214, 220, 228),
                                      (236, 238, 242), 0.8),
        "red_rock.png": lambda r: rock(r, dark=(96, 44, 28), mid=(168, 86, 52), light=(214, 140, 92)),
        "desert.png": lambda r: grass(r, base=(196, 142, 92)),
        "dry_leaves.png": lambda r: leaves(r, base=(120, 112, 52)),
        "canyon_road.png": lambda r: road(r, base=(92, 80, 74)),
        "sky_dusk.png": lambda r: sky(r, 512, 256, (44, 40, 96), (250, 150, 80),
                                      (150, 96, 120), 0.5, glow=(255, 110, 60)),
        "sky_night.png": lambda r: night_sky(r),
        "lamp.png": lambda r: lamp(r),
        "autumn_leaves.png": lambda r: leaves(r, base=(176, 84, 30)),
        "forest_floor.png": lambda r: grass(r, base=(96, 92, 46)),
        "sky_rain.png": lambda r: sky(r, 512, 256, (92, 98, 108), (160, 166, 172),
                                      (120, 124, 132), 0.85),
        "tree_sprite.png": lambda r: leaf_sprite(r),
        "palm_frond.png": lambda r: palm_frond(r),
        "autumn_sprite.png": lambda r: leaf_sprite(r, base=(176, 84, 30)),
    }


def make(name, seed):
    rng = random.Random("%s:%d" % (name, seed))
    return all_textures()[name](rng)


def _make_and_write(args):
    folder, name, seed = args
    img = make(name, seed)
    png.write(os.path.join(folder, name), img.w, img.h, img.pixels, img.channels)
    return name, img.average()


def write_all(folder, seed=1, names=None, jobs=None):
    """Writes every texture into `folder` (in parallel processes; each texture has its own
    seed, so the order does not matter); returns name -> average colour."""
    os.makedirs(folder, exist_ok=True)
    work = [(folder, n, seed) for n in sorted(names or all_textures())]
    jobs = jobs or min(4, os.cpu_count() or 1)
    if jobs > 1:
        from concurrent.futures import ProcessPoolExecutor
        with ProcessPoolExecutor(jobs) as pool:
            return dict(pool.map(_make_and_write, work))
    return dict(map(_make_and_write, work))
