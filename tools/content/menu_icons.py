"""The icons of the main menu, the pause menu and the help pages, in the look of the "Dodid" skin.

Round badges with a dark ink rim and a blue face, like the skin's help sign, each with a white or
amber symbol. Drawn with the signed-distance canvas of `paint`: the same bytes on every run.
"""
import math

from . import paint
from .paint import Canvas, circle, polygon, rect, segment, star, subtract, union
from .skin import AMBER, GOLD, INK, PALE, WHITE, rgba, vertical, wheel

SIZE = 128

# Face colours (top, bottom) per kind of entry.
BLUE_FACE = ((92, 130, 230), (40, 66, 150))
GREEN_FACE = ((110, 210, 110), (40, 130, 60))
RED_FACE = ((240, 110, 100), (160, 40, 40))
PURPLE_FACE = ((170, 120, 230), (90, 50, 160))
AMBER_FACE = ((255, 200, 90), (210, 120, 20))


def badge(face=BLUE_FACE):
    c = Canvas(SIZE, SIZE)
    c.shape(circle(64, 64, 60), rgba(INK))
    c.shape(circle(64, 64, 56), vertical(face[0], face[1], 8, 120))
    # A soft highlight on the upper half, as the skin's panels have.
    c.shape(paint.intersect(circle(64, 64, 52), rect(0, 8, 128, 40)), rgba(WHITE, 40))
    return c


def kart(c, cx, cy, s, body=(220, 60, 70)):
    """A small kart seen from the side, centred at (cx, cy), about 2*s wide."""
    c.outlined(union(rect(cx - s, cy - 0.25 * s, cx + s, cy + 0.2 * s, 0.12 * s),
                     polygon([(cx - 0.3 * s, cy - 0.25 * s), (cx + 0.1 * s, cy - 0.7 * s),
                              (cx + 0.45 * s, cy - 0.7 * s), (cx + 0.6 * s, cy - 0.25 * s)])),
               rgba(body), outline=rgba(INK), width=3)
    c.shape(circle(cx + 0.3 * s, cy - 0.85 * s, 0.26 * s), rgba(GOLD))
    wheel(c, cx - 0.62 * s, cy + 0.3 * s, 0.32 * s)
    wheel(c, cx + 0.62 * s, cy + 0.3 * s, 0.32 * s)


def race_icon():
    """Single player: one kart with speed streaks."""
    c = badge()
    for k, y in enumerate((56, 70, 84)):
        c.shape(segment(14 + 4 * k, y, 34, y, 3), rgba(PALE, 200))
    kart(c, 70, 70, 30)
    return c


def multiplayer_icon():
    """Several players: two karts side by side."""
    c = badge()
    kart(c, 46, 58, 20, body=(64, 166, 255))
    kart(c, 80, 86, 20, body=(220, 60, 70))
    return c


def story_icon():
    """The story: an open book with a star."""
    c = badge(PURPLE_FACE)
    left = polygon([(20, 40), (62, 48), (62, 100), (20, 92)])
    right = polygon([(66, 48), (108, 40), (108, 92), (66, 100)])
    c.outlined(left, rgba((246, 240, 222)), outline=rgba(INK), width=3)
    c.outlined(right, rgba((246, 240, 222)), outline=rgba(INK), width=3)
    for k in range(3):
        c.shape(segment(28, 58 + 10 * k, 54, 62 + 10 * k, 1.5), rgba((120, 110, 100)))
    c.shape(star(87, 68, 14, 6), rgba(GOLD))
    return c


def tutorial_icon():
    """The tutorial: a signpost."""
    c = badge(GREEN_FACE)
    c.shape(rect(60, 30, 68, 112, 2), rgba((120, 80, 40)))
    c.outlined(polygon([(30, 34), (90, 34), (104, 46), (90, 58), (30, 58)]), rgba(WHITE), outline=rgba(INK),
               width=3)
    c.outlined(polygon([(98, 64), (38, 64), (24, 76), (38, 88), (98, 88)]), rgba(GOLD), outline=rgba(INK),
               width=3)
    return c


def options_icon():
    """The options: a cog wheel."""
    c = badge()
    cog = circle(64, 64, 32)
    shapes = []
    for k in range(8):
        a = k * math.pi / 4
        x, y = 64 + 38 * math.cos(a), 64 + 38 * math.sin(a)
        shapes.append(circle(x, y, 8))
    body = subtract(union(cog, *shapes), circle(64, 64, 12))
    c.outlined(body, rgba((220, 226, 240)), outline=rgba(INK), width=3)
    return c


def about_icon():
    """The credits: a gold star."""
    c = badge(AMBER_FACE)
    c.outlined(star(64, 66, 42, 18), rgba(WHITE), outline=rgba(INK), width=3)
    return c


def quit_icon():
    """Leave: a door with an arrow going out."""
    c = badge(RED_FACE)
    c.outlined(rect(30, 26, 70, 104, 3), rgba((140, 90, 50)), outline=rgba(INK), width=3)
    c.shape(circle(62, 66, 4), rgba(GOLD))
    c.shape(union(segment(60, 64, 100, 64, 6), polygon([(92, 48), (112, 64), (92, 80)])), rgba(WHITE))
    return c


def addons_icon():
    """The add-ons: a parcel with a plus."""
    c = badge(GREEN_FACE)
    c.outlined(rect(28, 44, 100, 104, 6), rgba((200, 150, 90)), outline=rgba(INK), width=3)
    c.shape(rect(60, 44, 68, 104), rgba((150, 100, 50)))
    c.outlined(union(rect(78, 18, 90, 54, 2), rect(66, 30, 102, 42, 2)), rgba(WHITE), outline=rgba(INK), width=2)
    return c


def resume_icon():
    """Back to the race: a play triangle."""
    c = badge(GREEN_FACE)
    c.outlined(polygon([(46, 32), (98, 64), (46, 96)]), rgba(WHITE), outline=rgba(INK), width=3)
    return c


def restart_icon():
    """Race again: a circular arrow."""
    c = badge()
    c.shape(paint.arc(64, 66, 32, 7, -0.2 * math.pi, 1.5 * math.pi), rgba(WHITE))
    c.shape(polygon([(80, 20), (104, 38), (76, 50)]), rgba(WHITE))
    return c


def end_race_icon():
    """End the race now: a chequered flag."""
    c = badge()
    c.shape(rect(30, 24, 36, 108, 2), rgba((80, 60, 40)))
    for row in range(4):
        for col in range(5):
            colour = WHITE if (row + col) % 2 == 0 else INK
            c.shape(rect(36 + col * 12, 26 + row * 11, 48 + col * 12, 37 + row * 11), rgba(colour))
    return c


def help_keys_picture():
    """Help: the arrow keys that drive, below a kart."""
    c = Canvas(256, 160)
    kart(c, 128, 44, 34)
    keys = [(104, 92, "up"), (56, 126, "left"), (104, 126, "down"), (152, 126, "right")]
    for x, y, direction in keys:
        c.outlined(rect(x, y, x + 44, y + 32, 6), rgba((220, 226, 240)), outline=rgba(INK), width=3)
        cx, cy = x + 22, y + 16
        points = {"up": [(cx - 9, cy + 6), (cx + 9, cy + 6), (cx, cy - 8)],
                  "down": [(cx - 9, cy - 6), (cx + 9, cy - 6), (cx, cy + 8)],
                  "left": [(cx + 7, cy - 9), (cx + 7, cy + 9), (cx - 9, cy)],
                  "right": [(cx - 7, cy - 9), (cx - 7, cy + 9), (cx + 9, cy)]}[direction]
        c.shape(polygon(points), rgba((40, 50, 80)))
    return c


def audio_tab_icon():
    """The audio options: a loudspeaker with sound waves."""
    c = badge(GREEN_FACE)
    c.outlined(polygon([(26, 52), (44, 52), (66, 32), (66, 96), (44, 76), (26, 76)]), rgba(WHITE),
               outline=rgba(INK), width=3)
    for k, r in enumerate((18, 30)):
        c.shape(paint.arc(70, 64, r, 3.5, -0.3 * math.pi, 0.3 * math.pi), rgba(WHITE))
    return c


def ui_tab_icon():
    """The user-interface options: a small window with a title bar and two buttons."""
    c = badge(PURPLE_FACE)
    c.outlined(rect(24, 30, 104, 98, 6), rgba((230, 236, 248)), outline=rgba(INK), width=3)
    c.shape(rect(27, 33, 101, 46, 3), rgba((70, 80, 110)))
    c.shape(rect(36, 58, 92, 70, 3), rgba(GOLD))
    c.shape(rect(36, 78, 92, 90, 3), rgba((120, 170, 240)))
    return c


def players_tab_icon():
    """The player options: two heads and shoulders."""
    c = badge(AMBER_FACE)
    for cx, colour in ((48, (64, 166, 255)), (80, (220, 60, 70))):
        c.outlined(union(circle(cx, 50, 14), rect(cx - 22, 70, cx + 22, 104, 14)), rgba(colour),
                   outline=rgba(INK), width=3)
    return c


def controls_tab_icon():
    """The control options: a pad's cross and buttons."""
    c = badge()
    pad = union(rect(20, 46, 108, 84, 18), circle(34, 84, 16), circle(94, 84, 16))
    c.outlined(pad, rgba((220, 226, 240)), outline=rgba(INK), width=3)
    c.shape(union(rect(28, 60, 50, 68), rect(35, 53, 43, 75)), rgba((70, 80, 110)))
    for k, col in enumerate([(240, 80, 90), (96, 206, 84), (64, 166, 255), GOLD]):
        dx, dy = [(0, -8), (8, 0), (0, 8), (-8, 0)][k]
        c.shape(circle(88 + dx, 64 + dy, 5), rgba(col))
    return c


def gamepad_off_icon():
    """A switched-off gamepad in the device list: the pad greyed, crossed out in red."""
    c = Canvas(128, 128)
    pad = union(rect(20, 40, 108, 86, 20), circle(34, 84, 20), circle(94, 84, 20))
    c.outlined(pad, rgba((140, 140, 150)), outline=rgba(INK), width=3)
    c.shape(union(rect(26, 58, 50, 66), rect(34, 50, 42, 74)), rgba((200, 200, 205)))
    c.shape(segment(18, 20, 110, 108, 6), rgba((220, 40, 40)))
    return c


def screen_icon(w, h, label_bars):
    """A screen of the given aspect (w:h) on a stand, with `label_bars` marks below telling the
    aspects apart at a glance even where the shapes are close."""
    def make():
        c = Canvas(SIZE, SIZE)
        scale = 100.0 / max(w, h * 1.25)
        sw, sh = w * scale, h * scale
        x0, y0 = 64 - sw / 2, 56 - sh / 2
        c.shape(rect(58, y0 + sh, 70, y0 + sh + 14), rgba((70, 80, 110)))
        c.shape(rect(44, y0 + sh + 12, 84, y0 + sh + 18, 2), rgba((70, 80, 110)))
        c.outlined(rect(x0, y0, x0 + sw, y0 + sh, 4), rgba((70, 80, 110)), outline=rgba(INK), width=3)
        c.shape(rect(x0 + 6, y0 + 6, x0 + sw - 6, y0 + sh - 6, 2), vertical((120, 180, 250), (40, 80, 170),
                                                                           int(y0), int(y0 + sh)))
        for k in range(label_bars):
            c.shape(circle(64 - 8 * (label_bars - 1) + 16 * k, 118, 4), rgba(GOLD))
        return c
    return make


def challenge_icon():
    """A challenge of the story mode: a chequered flag on a pole."""
    c = badge(AMBER_FACE)
    c.shape(rect(36, 26, 42, 108, 2), rgba((110, 72, 36)))
    for row in range(4):
        for col in range(5):
            x, y = 42 + 12 * col, 28 + 10 * row
            light = (row + col) % 2 == 0
            c.shape(rect(x, y, x + 12, y + 10), rgba(WHITE if light else INK))
    return c


def difficulty_icon(stars, face):
    """A difficulty of a challenge: one, two or three stars."""
    def make():
        c = badge(face)
        for k in range(stars):
            x = 64 + (k - (stars - 1) / 2.0) * 34
            c.shape(star(x, 66, 17, 7), rgba(GOLD))
        return c
    return make


GUI_IMAGES = [
    ("gui/main_race.png", race_icon),
    ("gui/main_multiplayer.png", multiplayer_icon),
    ("gui/main_story.png", story_icon),
    ("gui/main_tutorial.png", tutorial_icon),
    ("gui/main_options.png", options_icon),
    ("gui/main_about.png", about_icon),
    ("gui/main_quit.png", quit_icon),
    ("gui/main_addons.png", addons_icon),
    ("gui/race_resume.png", resume_icon),
    ("gui/race_restart.png", restart_icon),
    ("gui/race_end.png", end_race_icon),
    ("gui/help_keys.png", help_keys_picture),
    ("gui/options_audio.png", audio_tab_icon),
    ("gui/options_ui.png", ui_tab_icon),
    ("gui/options_players.png", players_tab_icon),
    ("gui/options_input.png", controls_tab_icon),
    ("gui/gamepad_off.png", gamepad_off_icon),
    ("gui/screen54.png", screen_icon(5, 4, 1)),
    ("gui/screen43.png", screen_icon(4, 3, 2)),
    ("gui/screen1610.png", screen_icon(16, 10, 3)),
    ("gui/screen53.png", screen_icon(5, 3, 4)),
    ("gui/screen32.png", screen_icon(3, 2, 5)),
    ("gui/screen169.png", screen_icon(16, 9, 6)),
    ("gui/screen_other.png", screen_icon(8, 5, 0)),
    ("gui/challenge.png", challenge_icon),
    ("gui/difficulty_easy.png", difficulty_icon(1, GREEN_FACE)),
    ("gui/difficulty_medium.png", difficulty_icon(2, BLUE_FACE)),
    ("gui/difficulty_hard.png", difficulty_icon(3, RED_FACE)),
]


def outputs():
    """Every file written, relative to the data folder, with a function giving its bytes."""
    return [(name, lambda m=maker: m().to_png()) for name, maker in GUI_IMAGES]
