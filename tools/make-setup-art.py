#!/usr/bin/env python3
"""Generates the pictures and the model of the race set-up menus.

    data/gui/random_kart.png      the random-kart item of the kart selection (also the icon of
                                  empty highscore lines)
    data/gui/mode_*.png           the race-mode items of the race set-up screen
    data/gui/track_random.png     the random-track item of the track selection
    data/models/chest.b3d         the chest shown for a locked kart and opened in the unlock scene

Deterministic: running it again gives byte-identical files.

    tools/make-setup-art.py                 # into the repository's data/
    tools/make-setup-art.py --data /tmp/d   # into another data folder, e.g. to compare
"""
import argparse
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from content import b3d, paint, scenes  # noqa: E402
from content.paint import Canvas, circle, polygon, rect, ring, segment, star, union  # noqa: E402

INK = (34, 26, 30, 255)
WHITE = (255, 255, 255, 255)


def vertical(top, bottom, y0, y1):
    return lambda x, y: paint.mix(top, bottom, (y - y0) / float(y1 - y0))


def tile(c, colour_top, colour_bottom):
    """The rounded coloured tile every mode picture stands on."""
    c.outlined(rect(6, 6, 122, 122, 18), vertical(colour_top, colour_bottom, 6, 122), outline=INK, width=3)


def question_mark(c, cx, cy, s, colour=WHITE):
    """A bold question mark centred on (cx, cy), `s` pixels high."""
    k = s / 100.0
    hook = paint.arc(cx, cy - 18 * k, 20 * k, 8 * k, math.pi, 2.5 * math.pi)
    stem = segment(cx, cy + 2 * k, cx, cy + 14 * k, 8 * k)
    dot = circle(cx, cy + 36 * k, 9 * k)
    shape = union(hook, stem, dot)
    c.shape(lambda x, y: shape(x, y) - 3, INK)
    c.shape(shape, colour)


def random_kart():
    c = Canvas(128, 128)
    tile(c, (255, 190, 70, 255), (220, 110, 30, 255))
    # A little kart silhouette behind the question mark.
    c.shape(rect(22, 84, 106, 104, 8), (120, 60, 20, 150))
    c.shape(union(circle(36, 106, 10), circle(92, 106, 10)), (40, 30, 30, 170))
    question_mark(c, 64, 52, 90)
    return c


def mode_normal():
    c = Canvas(128, 128)
    tile(c, (120, 200, 255, 255), (40, 110, 200, 255))
    # Two crossed chequered flags.
    for sx, ex in ((30, 96), (98, 32)):
        c.shape(segment(sx, 108, ex, 24, 4), INK)
    for left in (True, False):
        x0 = 40 if left else 66
        flag = rect(x0, 22, x0 + 26, 48, 2)
        c.shape(lambda x, y, f=flag: f(x, y) - 2, INK)
        c.shape(flag, lambda x, y, x0=x0: WHITE if (int((x - x0) / 6.5) + int((y - 22) / 6.5)) % 2 else INK)
    return c


def mode_tt():
    c = Canvas(128, 128)
    tile(c, (170, 240, 170, 255), (60, 160, 80, 255))
    c.outlined(circle(64, 70, 40), (250, 250, 245, 255), outline=INK, width=4)
    c.shape(rect(56, 14, 72, 28, 3), INK)
    c.shape(segment(64, 70, 64, 42, 4), INK)
    c.shape(segment(64, 70, 84, 80, 4), (220, 40, 40, 255))
    for k in range(12):
        a = k * math.pi / 6
        c.shape(segment(64 + 32 * math.cos(a), 70 + 32 * math.sin(a), 64 + 36 * math.cos(a),
                        70 + 36 * math.sin(a), 1.5), INK)
    return c


def mode_ftl():
    c = Canvas(128, 128)
    tile(c, (255, 240, 150, 255), (230, 170, 40, 255))
    # A crowned leader ahead of two followers.
    crown = polygon([(44, 40), (54, 20), (64, 34), (74, 20), (84, 40)])
    c.outlined(crown, (255, 215, 0, 255), outline=INK, width=2)
    c.outlined(circle(64, 58, 14), (230, 60, 60, 255), outline=INK, width=2)
    c.outlined(circle(38, 96, 11), (80, 120, 230, 255), outline=INK, width=2)
    c.outlined(circle(90, 96, 11), (80, 120, 230, 255), outline=INK, width=2)
    c.shape(union(segment(44, 86, 56, 72, 3), segment(84, 86, 72, 72, 3)), INK)
    return c


def heart(cx, cy, s):
    return union(circle(cx - s * 0.5, cy - s * 0.2, s * 0.55),
                 circle(cx + s * 0.5, cy - s * 0.2, s * 0.55),
                 polygon([(cx - s * 1.02, cy), (cx + s * 1.02, cy), (cx, cy + s * 1.2)]))


def mode_3strikes():
    c = Canvas(128, 128)
    tile(c, (255, 170, 170, 255), (180, 40, 60, 255))
    for cx, cy in ((36, 52), (92, 52), (64, 86)):
        c.outlined(heart(cx, cy, 20), (240, 30, 60, 255), outline=INK, width=3)
    return c


def mode_soccer():
    c = Canvas(128, 128)
    tile(c, (150, 230, 140, 255), (40, 140, 60, 255))
    c.outlined(circle(64, 64, 42), WHITE, outline=INK, width=3)
    pent = [(64 + 14 * math.cos(-math.pi / 2 + k * 2 * math.pi / 5),
             64 + 14 * math.sin(-math.pi / 2 + k * 2 * math.pi / 5)) for k in range(5)]
    c.shape(polygon(pent), INK)
    for k in range(5):
        a = -math.pi / 2 + k * 2 * math.pi / 5
        c.shape(segment(64 + 14 * math.cos(a), 64 + 14 * math.sin(a), 64 + 40 * math.cos(a),
                        64 + 40 * math.sin(a), 2), INK)
    return c


def mode_easter():
    c = Canvas(128, 128)
    tile(c, (220, 190, 255, 255), (140, 90, 210, 255))
    egg = paint.ellipse(64, 68, 32, 42)
    c.outlined(egg, lambda x, y: (255, 236, 150, 255) if int((y - 26) / 14) % 2 else (255, 150, 190, 255),
               outline=INK, width=3)
    c.shape(star(64, 68, 10, 4), WHITE)
    return c


def track_random():
    """A road winding off into hills, with a big question mark (4:3 like the screenshots)."""
    c = Canvas(320, 240)
    c.fill(vertical((140, 200, 255, 255), (220, 240, 255, 255), 0, 120))
    c.shape(lambda x, y: (150 + 18 * math.sin(x / 40.0)) - y, vertical((110, 180, 90, 255), (40, 110, 40, 255),
                                                                       120, 240))
    road = polygon([(120, 240), (200, 240), (172, 150), (160, 150)])
    c.shape(road, (80, 80, 90, 255))
    c.shape(segment(160, 236, 166, 156, 1.5), (250, 240, 200, 255))
    question_mark(c, 160, 92, 150, colour=(255, 210, 60, 255))
    return c


def chest():
    """The chest shown for a locked kart: the unlock scene's chest, whose lid is closed on its
    first frame."""
    return scenes.chest()


PICTURES = [
    ("gui/random_kart.png", random_kart),
    ("gui/mode_normal.png", mode_normal),
    ("gui/mode_tt.png", mode_tt),
    ("gui/mode_ftl.png", mode_ftl),
    ("gui/mode_3strikes.png", mode_3strikes),
    ("gui/mode_soccer.png", mode_soccer),
    ("gui/mode_easter.png", mode_easter),
    ("gui/track_random.png", track_random),
]


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--data", default=os.path.join(os.path.dirname(HERE), "data"),
                    help="the data folder to write into (default: the repository's data/)")
    args = ap.parse_args()
    for rel, make in PICTURES:
        path = os.path.join(args.data, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        make().write(path)
    path = os.path.join(args.data, "models", "chest.b3d")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    b3d.write(path, chest())


if __name__ == "__main__":
    main()
