"""The pictures of the race display: speedometer dial and bar, nitro gauge, plunger face, the frame
around players' icons and the soccer team balls.

They share the menu skin's look (deep blue panels, pale blue rim, amber highlights). The dial and
the gauge are cut out by the game along a fan from a pivot, so each band follows the edges of its
square: the speed band runs from the bottom edge (52 % across) round the left edge to the top
right corner; the nitro band from the bottom edge (8 % across) round the right edge to the top
edge (61 % across). Where the dial is drawn over the gauge (its right middle) it stays clear.
"""
import math
import os

from .paint import Canvas, circle, mix, polygon, rect, ring, segment, subtract, union
from .skin import AMBER, BLUE, DEEP, GOLD, INK, NAVY, PALE, RIM, WHITE, rgba

NITRO = (64, 166, 255)
NITRO_BRIGHT = (170, 230, 255)

# -- speedometer ---------------------------------------------------------------------------------

DIAL = 256
SPEED_BAND = 40


def speed_band():
    """The "⊏" band of the speedometer: bottom edge up to 52 %, left edge, top edge."""
    s, b = DIAL, SPEED_BAND
    return union(rect(2, s - b, s * 0.56, s - 2, 10), rect(2, 2, b, s - 2, 10), rect(2, 2, s - 2, b, 10))


def speed_position(x, y):
    """How far along the band (0 at the bottom start, 1 at the top right) a point lies, measured
    as the angle swept around the game's pivot (70 % across, half way up)."""
    px, py = DIAL * 0.7, DIAL * 0.5
    start = math.atan2(DIAL - py, DIAL * 0.52 - px)
    end = math.atan2(0 - py, DIAL - px) + 2 * math.pi
    a = math.atan2(y - py, x - px)
    while a < start:
        a += 2 * math.pi
    return min(1.0, max(0.0, (a - start) / (end - start)))


def speedback():
    c = Canvas(DIAL, DIAL)
    band = speed_band()
    # A dark well for the band with the skin's rim, and tick marks across it.
    c.shape(lambda x, y: band(x, y) - 3, rgba(RIM))
    c.shape(band, lambda x, y: rgba(mix(DEEP, NAVY, speed_position(x, y)), 215))
    for k in range(11):
        t = k / 10.0
        # Walk along the band's middle line to place each tick.
        best = None
        for step in range(400):
            u = step / 399.0
            if u < 0.25:
                x, y = DIAL * 0.54 - u / 0.25 * (DIAL * 0.54 - SPEED_BAND / 2), DIAL - SPEED_BAND / 2
            elif u < 0.6:
                x, y = SPEED_BAND / 2, DIAL - SPEED_BAND / 2 - (u - 0.25) / 0.35 * (DIAL - SPEED_BAND)
            else:
                x, y = SPEED_BAND / 2 + (u - 0.6) / 0.4 * (DIAL - SPEED_BAND), SPEED_BAND / 2
            d = abs(speed_position(x, y) - t)
            if best is None or d < best[0]:
                best = (d, x, y)
        _, x, y = best
        length = 12 if k % 5 == 0 else 7
        if abs(y - SPEED_BAND / 2) < 1 and x > SPEED_BAND:
            seg = segment(x, 3, x, 3 + length, 1.6)
        elif abs(x - SPEED_BAND / 2) < 1 and y > SPEED_BAND and y < DIAL - SPEED_BAND:
            seg = segment(3, y, 3 + length, y, 1.6)
        else:
            seg = segment(x, DIAL - 3, x, DIAL - 3 - length, 1.6)
        c.shape(seg, rgba(PALE, 230))
    # A plate under the speed number (the game writes it at 50-80 % across, 38-50 % down).
    c.shape(rect(DIAL * 0.47, DIAL * 0.35, DIAL * 0.83, DIAL * 0.53, 10), rgba(DEEP, 150))
    return c


def speedfore():
    c = Canvas(DIAL, DIAL)
    band = speed_band()
    inner = lambda x, y: band(x, y) + 5  # noqa: E731

    def colour(x, y):
        t = speed_position(x, y)
        if t < 0.5:
            return rgba(mix((96, 206, 84), GOLD, t / 0.5))
        return rgba(mix(GOLD, (236, 64, 48), (t - 0.5) / 0.5))
    c.shape(inner, colour)
    # A light streak along the band's inner half.
    c.shape(lambda x, y: band(x, y) + 16, rgba(WHITE, 60))
    return c


# -- nitro gauge ---------------------------------------------------------------------------------

GAUGE = 256
GAUGE_BAND = 46


def gauge_band():
    """The "⊐" band of the gauge: bottom edge from 8 %, right edge, top edge from 61 %."""
    s, b = GAUGE, GAUGE_BAND
    return union(rect(s * 0.05, s - b, s - 2, s - 2, 12), rect(s - b, 2, s - 2, s - 2, 12),
                 rect(s * 0.58, 2, s - 2, b, 12))


def gauge(body, alpha, rim, glow=None):
    c = Canvas(GAUGE, GAUGE)
    band = gauge_band()
    if glow:
        for k in range(6, 0, -1):
            c.shape(lambda x, y, k=k: band(x, y) - k, rgba(glow, int(60 * (1 - k / 7.0))))
    if rim:
        c.shape(lambda x, y: band(x, y) - 3, rgba(rim))
    c.shape(band, lambda x, y: rgba(mix(body[0], body[1], 1.0 - y / GAUGE), alpha))
    c.shape(lambda x, y: band(x, y) + 14, rgba(WHITE, 40))
    return c


def gauge_empty():
    return gauge((DEEP, NAVY), 190, RIM)


def gauge_full():
    return gauge((NITRO, (40, 110, 220)), 255, None)


def gauge_full_bright():
    return gauge((NITRO_BRIGHT, NITRO), 255, None, glow=WHITE)


def gauge_goal():
    return gauge((AMBER, GOLD), 150, None)


# -- overlays and icons --------------------------------------------------------------------------

def plunger_face():
    """The rubber cup of a plunger stuck on the camera, seen from the front."""
    s = 256
    c = Canvas(s, s)
    c.shape(circle(s / 2, s / 2, s * 0.47), rgba(INK, 220))
    c.shape(circle(s / 2, s / 2, s * 0.44), lambda x, y: rgba(mix((236, 64, 48), (150, 24, 20),
                                                                    math.hypot(x - s * 0.4, y - s * 0.38) / (s * 0.5))))
    for r in (0.36, 0.26):
        c.shape(ring(s / 2, s / 2, s * r, 2.5), rgba((120, 16, 12), 200))
    # The wooden stick's end in the middle, and a shine on the rubber.
    c.shape(circle(s / 2, s / 2, s * 0.11), rgba(INK))
    c.shape(circle(s / 2, s / 2, s * 0.09), rgba((196, 140, 80)))
    c.shape(ring(s / 2, s / 2, s * 0.05, 1.5), rgba((150, 100, 56)))
    c.shape(segment(s * 0.28, s * 0.3, s * 0.36, s * 0.22, 7), rgba(WHITE, 110))
    return c


def icons_frame():
    """A white frame the game tints with the kart's colour and pulses in alpha."""
    s = 128
    c = Canvas(s, s)
    outer = rect(2, 2, s - 2, s - 2, 18)
    c.shape(lambda x, y: outer(x, y) - 2, rgba(WHITE, 90))
    c.shape(subtract(outer, rect(12, 12, s - 12, s - 12, 10)), rgba(WHITE))
    return c


def soccer_ball(team):
    """A ball with the team's colour on its patches."""
    s = 128
    c = Canvas(s, s)
    colour = (226, 52, 44) if team == "red" else (52, 104, 232)
    c.shape(circle(s / 2, s / 2, s * 0.47), rgba(INK))
    c.shape(circle(s / 2, s / 2, s * 0.44), lambda x, y: rgba(mix(WHITE, (196, 204, 224),
                                                                    math.hypot(x - s * 0.4, y - s * 0.38) / (s * 0.5))))
    patches = [(s / 2, s / 2, 0.13)]
    for k in range(5):
        a = -math.pi / 2 + k * 2 * math.pi / 5
        patches.append((s / 2 + math.cos(a) * s * 0.36, s / 2 + math.sin(a) * s * 0.36, 0.1))
    inside = circle(s / 2, s / 2, s * 0.44)
    for (px, py, r) in patches:
        pts = [(px + math.cos(-math.pi / 2 + k * 2 * math.pi / 5) * s * r,
                py + math.sin(-math.pi / 2 + k * 2 * math.pi / 5) * s * r) for k in range(5)]
        c.shape(lambda x, y, p=polygon(pts): max(p(x, y), inside(x, y)), rgba(colour))
    return c


def soccer_player(team):
    """The team marker floating above a soccer player's kart: a ring in the team's colour round
    a white dot, pointing down at the kart."""
    s = 64
    c = Canvas(s, s)
    colour = (226, 52, 44) if team == "red" else (52, 104, 232)
    c.shape(polygon([(s * 0.3, s * 0.55), (s * 0.7, s * 0.55), (s * 0.5, s * 0.97)]), rgba(INK))
    c.shape(circle(s / 2, s * 0.4, s * 0.38), rgba(INK))
    c.shape(circle(s / 2, s * 0.4, s * 0.33), rgba(colour))
    c.shape(polygon([(s * 0.34, s * 0.6), (s * 0.66, s * 0.6), (s * 0.5, s * 0.9)]), rgba(colour))
    c.shape(circle(s / 2, s * 0.4, s * 0.13), rgba(WHITE))
    return c


IMAGES = [
    ("gui/gauge_empty.png", gauge_empty),
    ("gui/gauge_full.png", gauge_full),
    ("gui/gauge_full_bright.png", gauge_full_bright),
    ("gui/gauge_goal.png", gauge_goal),
    ("textures/speedback.png", speedback),
    ("textures/speedfore.png", speedfore),
    ("textures/plungerface.png", plunger_face),
    ("textures/icons-frame.png", icons_frame),
    ("textures/soccer_ball_red.png", lambda: soccer_ball("red")),
    ("textures/soccer_ball_blue.png", lambda: soccer_ball("blue")),
    ("textures/soccer_player_red.png", lambda: soccer_player("red")),
    ("textures/soccer_player_blue.png", lambda: soccer_player("blue")),
]


def _write(args):
    folder, index = args
    relative, maker = IMAGES[index]
    path = os.path.join(folder, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(maker().to_png())
    return relative


def write_all(folder, jobs=None):
    import multiprocessing
    with multiprocessing.Pool(jobs or min(3, os.cpu_count() or 1)) as pool:
        return pool.map(_write, [(folder, i) for i in range(len(IMAGES))])
