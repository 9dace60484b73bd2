"""The default menu skin "Dodid": its stretchable box images, the skin file and the GUI images.

One look throughout: deep blue panels with a pale blue rim, an amber glow for what has the focus,
and player colours (amber, sky blue, green, pink) for the four players' focus frames. Every image
is drawn with the signed-distance canvas of `paint`, so the output is the same on every run.
"""
import math
import os

from . import paint
from .paint import Canvas, circle, mix, polygon, rect, ring, segment, star, subtract, union

# Palette (r, g, b).
DEEP = (14, 20, 46)
NAVY = (30, 44, 92)
BLUE = (52, 78, 150)
RIM = (132, 160, 228)
PALE = (214, 224, 255)
AMBER = (255, 168, 36)
GOLD = (255, 214, 110)
WHITE = (255, 255, 255)
INK = (24, 20, 30)
PLAYERS = [(255, 168, 36), (64, 166, 255), (96, 206, 84), (236, 84, 168)]


def rgba(c, a=255):
    return tuple(c[:3]) + (a,)


def vertical(top, bottom, y0, y1, alpha=255):
    """A colour function: a vertical gradient from `top` at y0 to `bottom` at y1."""
    span = float(y1 - y0) or 1.0
    return lambda x, y: rgba(mix(top, bottom, (y - y0) / span), alpha)


def panel(w, h, radius, top, bottom, rim, rim_width=2.0, alpha=255, shine=True, glow=None, shine_height=None):
    """A rounded box filling the image: gradient body, a rim, a soft highlight along the top, and
    an optional glow of colour `glow` around the rim (inside the image's margin). The highlight
    covers the top 30% of the body, or `shine_height` pixels: a box stretched far beyond its
    borders keeps a thin highlight only when it ends inside the top border."""
    c = Canvas(w, h)
    margin = 6 if glow else 1
    box = rect(margin, margin, w - margin, h - margin, radius)
    if glow:
        for k in range(margin, 0, -1):
            a = int(110 * (1.0 - k / (margin + 1.0)))
            c.shape(rect(margin - k, margin - k, w - margin + k, h - margin + k, radius + k), rgba(glow, a))
    c.shape(box, vertical(top, bottom, margin, h - margin, alpha))
    if shine:
        height = (h - 2 * margin) * 0.3 if shine_height is None else shine_height
        band = rect(margin + radius * 0.5, margin + 3, w - margin - radius * 0.5, margin + 3 + height, radius * 0.6)
        c.shape(band, rgba(WHITE, 46))
    c.shape(subtract(box, rect(margin + rim_width, margin + rim_width, w - margin - rim_width,
                               h - margin - rim_width, max(radius - rim_width, 0.0))), rgba(rim))
    return c


def frame(w, h, radius, colour, width):
    """Only a rounded rim (transparent inside): focus frames."""
    c = Canvas(w, h)
    outer = rect(2, 2, w - 2, h - 2, radius)
    c.shape(lambda x, y: outer(x, y) - 2.0, rgba(colour, 90))
    c.shape(subtract(outer, rect(2 + width, 2 + width, w - 2 - width, h - 2 - width, max(radius - width, 0.0))),
            rgba(colour))
    return c


def halo(size, colour, strength=1.0):
    """A round glow, bright in the middle and fading out."""
    c = Canvas(size, size)
    half = size / 2.0

    def glow(x, y):
        d = math.hypot(x - half, y - half) / half
        a = paint.clamp01(1.0 - d) ** 1.6 * 230 * strength
        return rgba(colour, int(a))
    c.shape(circle(half, half, half), glow)
    return c


def arrow(size, direction, colour, rim):
    """A rounded triangle pointing "left", "right", "up" or "down"."""
    s = size
    pts = {"right": [(s * 0.3, s * 0.18), (s * 0.82, s * 0.5), (s * 0.3, s * 0.82)],
           "left": [(s * 0.7, s * 0.18), (s * 0.18, s * 0.5), (s * 0.7, s * 0.82)],
           "up": [(s * 0.18, s * 0.7), (s * 0.5, s * 0.18), (s * 0.82, s * 0.7)],
           "down": [(s * 0.18, s * 0.3), (s * 0.5, s * 0.82), (s * 0.82, s * 0.3)]}[direction]
    c = Canvas(s, s)
    tri = polygon(pts)
    c.shape(lambda x, y: tri(x, y) - s * 0.06, rgba(rim))
    c.shape(lambda x, y: tri(x, y) - s * 0.02, rgba(colour))
    return c


def spinner(w, h, focused, pressed_side=None):
    """A wide box with an arrow in each end; the pressed image lights both ends (the skin shows
    only the pressed half)."""
    top, bottom = (BLUE, NAVY) if not focused else ((92, 110, 190), (44, 58, 120))
    c = panel(w, h, 14, top, bottom, GOLD if focused else RIM, glow=AMBER if focused else None)
    for side in ("left", "right"):
        lit = pressed_side is not None
        cx = h * 0.5 if side == "left" else w - h * 0.5
        if lit:
            c.shape(circle(cx, h / 2, h * 0.32), rgba(AMBER, 200))
        d = 1 if side == "right" else -1
        pts = [(cx - d * h * 0.12, h * 0.3), (cx + d * h * 0.16, h * 0.5), (cx - d * h * 0.12, h * 0.7)]
        c.shape(polygon(pts), rgba(WHITE if lit or focused else PALE))
    return c


def checkbox(size, focused, checked):
    c = panel(size, size, 10, (236, 240, 255) if not focused else (255, 244, 214),
              (190, 200, 232) if not focused else (255, 214, 150), AMBER if focused else RIM, rim_width=3.0,
              glow=AMBER if focused else None)
    if checked:
        tick = union(segment(size * 0.27, size * 0.52, size * 0.44, size * 0.7, size * 0.07),
                     segment(size * 0.44, size * 0.7, size * 0.76, size * 0.3, size * 0.07))
        c.shape(tick, rgba((34, 150, 60)))
    return c


def rating(w, h):
    """Four columns: an empty star, a third, two thirds and a full one."""
    c = Canvas(w, h)
    col = w // 4
    for k in range(4):
        cx, cy = col * k + col / 2.0, h / 2.0
        shape = star(cx, cy, h * 0.45, h * 0.2)
        c.shape(lambda x, y, s=shape: s(x, y) - 2.0, rgba(INK, 200))
        c.shape(shape, rgba((90, 96, 120)))
        if k:
            fill_to = col * k + col * (0.2 + 0.6 * k / 3.0)
            c.shape(paint.intersect(shape, rect(col * k, 0, fill_to, h)), rgba(GOLD))
    return c


def tab(w, h, state):
    top, bottom, rim = {"neutral": (BLUE, NAVY, RIM), "focused": ((96, 116, 200), BLUE, GOLD),
                        "down": ((250, 190, 90), AMBER, GOLD)}[state]
    c = Canvas(w, h)
    # Rounded at the top only: the lower corners run into the tab's page.
    body = rect(1, 1, w - 1, h + 16, 12)
    c.shape(body, vertical(top, bottom, 1, h))
    c.shape(subtract(body, rect(3, 3, w - 3, h + 16, 10)), rgba(rim))
    return c


def background(w, h):
    """The menu background: a deep blue sky with soft light from the top and faint chequers."""
    c = Canvas(w, h)

    def colour(x, y):
        t = y / h
        base = mix((54, 80, 160), (12, 18, 44), t ** 0.8)
        glow = paint.clamp01(1.0 - math.hypot((x - w * 0.5) / (w * 0.6), (y - h * 0.05) / (h * 0.7)))
        base = mix(base, (120, 150, 230), glow * 0.45)
        cell = (int(x // 32) + int(y // 32)) % 2
        return rgba(paint.shade(base, 1.05 if cell else 1.0))
    c.fill(colour)
    return c


def scrollbar(w, h, part):
    if part == "background":
        return panel(w, h, 6, (22, 30, 64), (30, 42, 86), (70, 90, 150), shine=False)
    if part == "thumb":
        return panel(w, h, 6, (150, 172, 236), (98, 120, 196), PALE)
    c = panel(w, h, 6, (116, 136, 210) if part == "button" else (250, 190, 90),
              (70, 90, 160) if part == "button" else AMBER, PALE)
    # An up arrow: the engine turns it for the lower button.
    c.shape(polygon([(w * 0.28, h * 0.62), (w * 0.5, h * 0.34), (w * 0.72, h * 0.62)]), rgba(WHITE))
    return c


def elements():
    """(file name, canvas maker, skin element attributes) for every skin element."""
    E = []

    def add(name, maker, **attrs):
        E.append((name, maker, attrs))

    def box(t, s="neutral", **kw):
        return dict(type=t, state=s, **kw)

    nine = dict(left_border=16, right_border=16, top_border=16, bottom_border=16)
    inside = dict(hborder_out_portion=0, vborder_out_portion=0)

    add("background.png", lambda: background(512, 256), **box("background"))
    add("button.png", lambda: panel(64, 64, 12, BLUE, NAVY, RIM), **box("button", **nine, **inside))
    add("button_focus.png", lambda: panel(64, 64, 12, (100, 122, 210), (48, 66, 140), GOLD, glow=AMBER),
        **box("button", "focused", **nine, **inside))
    for focus in ("neutral", "focused"):
        for checked in ("unchecked", "checked"):
            add("checkbox_%s_%s.png" % (focus, checked),
                lambda f=focus, ch=checked: checkbox(64, f == "focused", ch == "checked"),
                **box("checkbox", focus + "+" + checked))
    spin = dict(left_border=56, right_border=56, top_border=16, bottom_border=16, preserve_h_aspect_ratios="true",
                **inside)
    add("spinner.png", lambda: spinner(128, 64, False), **box("spinner", **spin))
    add("spinner_focus.png", lambda: spinner(128, 64, True), **box("spinner", "focused", **spin))
    add("spinner_down.png", lambda: spinner(128, 64, True, "both"), **box("spinner", "down", **spin))
    add("gaugefill.png", lambda: panel(64, 64, 12, GOLD, AMBER, (255, 240, 200), shine=True),
        **box("gaugefill", **nine, **inside))
    add("progress.png", lambda: panel(64, 32, 10, (22, 30, 64), (36, 50, 98), RIM, shine=False),
        **box("progress", left_border=12, right_border=12, top_border=10, bottom_border=10, **inside))
    add("progress_fill.png", lambda: panel(64, 32, 10, (140, 236, 120), (50, 170, 70), (210, 255, 200)),
        **box("progress", "fill", left_border=12, right_border=12, top_border=10, bottom_border=10, **inside))
    add("rating.png", lambda: rating(256, 64), **box("rating"))
    tabs = dict(left_border=16, right_border=16, top_border=16, bottom_border=8, **inside)
    for state in ("neutral", "focused", "down"):
        add("tab_%s.png" % state, lambda s=state: tab(64, 48, s), **box("tab", state, **tabs))
    add("focus_halo.png", lambda: halo(128, AMBER), **box("focusHalo"))
    add("selection_halo.png", lambda: halo(128, (120, 200, 255), 0.8), **box("selectionHalo"))
    halo_frame = dict(left_border=16, right_border=16, top_border=16, bottom_border=16, hborder_out_portion=0.3,
                      vborder_out_portion=0.3, areas="left right top bottom")
    for k, colour in enumerate(PLAYERS):
        key = "squareFocusHalo" if k == 0 else "squareFocusHalo%d" % (k + 1)
        add("square_focus_%d.png" % (k + 1), lambda c=colour: frame(64, 64, 12, c, 5), **box(key, **halo_frame))
    header = dict(left_border=12, right_border=12, top_border=12, bottom_border=12, **inside)
    add("list_header.png", lambda: panel(64, 48, 8, (86, 104, 176), (44, 58, 118), RIM), **box("list_header", **header))
    add("list_header_down.png", lambda: panel(64, 48, 8, (250, 196, 100), AMBER, GOLD),
        **box("list_header", "down", **header))
    add("list_sort_up.png", lambda: arrow(32, "up", WHITE, INK), **box("list_sort_up"))
    add("list_sort_down.png", lambda: arrow(32, "down", WHITE, INK), **box("list_sort_down"))
    add("section.png", lambda: panel(64, 64, 4, (40, 56, 112), (24, 34, 74), (96, 120, 190), alpha=170,
                                     shine=False), **box("section", **nine, **inside))
    add("rounded_section.png", lambda: panel(64, 64, 16, (40, 56, 112), (24, 34, 74), (96, 120, 190), alpha=170,
                                             shine=False), **box("rounded_section", **nine, **inside))
    add("listitem_focus.png", lambda: panel(64, 32, 8, (196, 92, 16), (132, 52, 8), GOLD),
        **box("listitem", "focused", left_border=10, right_border=10, top_border=8, bottom_border=8, **inside))
    sb = dict(left_border=8, right_border=8, top_border=8, bottom_border=8, **inside)
    add("scrollbar_background.png", lambda: scrollbar(32, 64, "background"), **box("scrollbar_background", **sb))
    add("scrollbar_thumb.png", lambda: scrollbar(32, 64, "thumb"), **box("scrollbar_thumb", **sb))
    add("scrollbar_button.png", lambda: scrollbar(32, 32, "button"), **box("scrollbar_button", **sb))
    add("scrollbar_button_down.png", lambda: scrollbar(32, 32, "down"), **box("scrollbar_button", "down", **sb))
    add("tooltip.png", lambda: panel(64, 48, 10, (255, 250, 228), (240, 228, 190), (160, 130, 60), shine=False),
        **box("tooltip", left_border=12, right_border=12, top_border=12, bottom_border=12, **inside))
    # A dialog is stretched to hundreds of pixels: its highlight stays inside the 32-pixel top
    # border, or it would read as an empty title bar above the message.
    add("window.png", lambda: panel(128, 128, 22, (46, 64, 128), (18, 26, 60), PALE, rim_width=3.0, shine_height=20),
        **box("window", left_border=32, right_border=32, top_border=32, bottom_border=32, **inside))
    bubble = dict(left_border=16, right_border=16, top_border=16, bottom_border=16, **inside)
    add("bubble.png", lambda: panel(64, 64, 14, (60, 80, 150), (36, 50, 104), RIM, shine=False),
        **box("textbubble", **bubble))
    add("bubble_focus.png", lambda: panel(64, 64, 14, (96, 118, 200), (54, 72, 146), GOLD, glow=AMBER),
        **box("textbubble", "focused", **bubble))
    for side in ("left", "right"):
        add("%s_arrow.png" % side, lambda s=side: arrow(64, s, PALE, INK), **box(side + "_arrow"))
        add("%s_arrow_focus.png" % side, lambda s=side: arrow(64, s, GOLD, INK), **box(side + "_arrow", "focus"))
    return E


COLOURS = [
    ("text", "neutral", (255, 255, 255, 255)),
    ("text", "focused", (255, 214, 110, 255)),
    ("brighttext", "neutral", (255, 200, 60, 255)),
    ("dialog_background", "neutral", (0, 0, 20, 150)),
    ("text_field", "neutral", (132, 160, 228, 255)),
    ("text_field", "focused", (255, 168, 36, 255)),
    ("text_field", "background", (24, 32, 70, 255)),
    ("text_field", "background_focused", (46, 60, 120, 255)),
]


def skin_file(elements_list):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<skin name="Dodid" author="Quavaro">']
    order = ["type", "state", "image", "left_border", "right_border", "top_border", "bottom_border",
             "hborder_out_portion", "vborder_out_portion", "preserve_h_aspect_ratios", "areas"]
    for name, _, attrs in elements_list:
        a = dict(attrs, image=name)
        lines.append("    <element " + " ".join('%s="%s"' % (k, a[k]) for k in order if k in a) + "/>")
    for t, s, (r, g, b, al) in COLOURS:
        lines.append('    <color type="%s" state="%s" r="%d" g="%d" b="%d" a="%d"/>' % (t, s, r, g, b, al))
    lines.append("</skin>")
    return "\n".join(lines) + "\n"


# -- GUI images --------------------------------------------------------------------------------

def wheel(c, cx, cy, r, tyre=INK, rim=PALE, hub=AMBER):
    c.shape(circle(cx, cy, r), rgba(tyre))
    c.shape(circle(cx, cy, r * 0.62), rgba(rim))
    c.shape(circle(cx, cy, r * 0.5), rgba((120, 130, 160)))
    for k in range(5):
        a = k * 2 * math.pi / 5
        c.shape(segment(cx, cy, cx + r * 0.5 * math.cos(a), cy + r * 0.5 * math.sin(a), r * 0.08), rgba(rim))
    c.shape(circle(cx, cy, r * 0.16), rgba(hub))


def loading_picture():
    """A spinning wheel with speed streaks, shown in the middle of the loading screen."""
    c = Canvas(256, 192)
    for k, y in enumerate((70, 96, 122)):
        c.shape(segment(20 + k * 10, y, 96, y, 5), rgba(PALE, 170 - k * 30))
    c.shape(paint.arc(148, 96, 82, 5, -2.6, -1.2), rgba(GOLD))
    c.shape(paint.arc(148, 96, 82, 5, 0.55, 1.95), rgba(GOLD))
    wheel(c, 148, 96, 66)
    return c


def help_picture():
    """The fallback image: a round blue sign with a question mark."""
    c = Canvas(128, 128)
    c.shape(circle(64, 64, 60), rgba(INK))
    c.shape(circle(64, 64, 56), vertical((92, 130, 230), (40, 66, 150), 8, 120))
    q = union(paint.arc(64, 48, 20, 7, -math.pi, 0.5 * math.pi), segment(64, 68, 64, 80, 7))
    c.shape(q, rgba(WHITE))
    c.shape(circle(64, 98, 8), rgba(WHITE))
    return c


def bottom_bar():
    c = Canvas(256, 64)
    c.fill(lambda x, y: rgba(mix((30, 44, 92), (10, 14, 34), y / 64.0), int(120 + 120 * y / 64.0)))
    c.shape(rect(0, 0, 256, 3), rgba(GOLD))
    return c


def top_bar():
    c = Canvas(256, 64)
    c.fill(lambda x, y: rgba(mix((12, 18, 44), (44, 64, 130), y / 64.0)))
    c.shape(rect(0, 60, 256, 64), rgba(GOLD))
    return c


def options_video_icon():
    """A screen on a stand: shown while the materials load."""
    c = Canvas(128, 128)
    c.shape(rect(34, 96, 94, 110, 4), rgba(INK))
    c.shape(rect(56, 82, 72, 100), rgba(INK))
    c.shape(rect(10, 18, 118, 88, 8), rgba(INK))
    c.shape(rect(16, 24, 112, 82, 4), vertical((120, 190, 255), (40, 90, 200), 24, 82))
    c.shape(polygon([(16, 82), (50, 50), (74, 70), (90, 58), (112, 82)]), rgba((60, 160, 70)))
    c.shape(circle(92, 38, 8), rgba(GOLD))
    return c


def gift_icon():
    c = Canvas(128, 128)
    c.outlined(rect(18, 48, 110, 114, 6), rgba((220, 60, 70)), outline=rgba(INK), width=3)
    c.outlined(rect(12, 34, 116, 54, 6), rgba((240, 80, 90)), outline=rgba(INK), width=3)
    c.shape(rect(56, 34, 72, 114), rgba(GOLD))
    c.outlined(paint.ellipse(48, 26, 16, 10), rgba(GOLD), outline=rgba(INK), width=3)
    c.outlined(paint.ellipse(80, 26, 16, 10), rgba(GOLD), outline=rgba(INK), width=3)
    return c


def banana_icon():
    c = Canvas(128, 128)
    outer = circle(44, 44, 80)
    inner = circle(34, 30, 76)
    body = paint.intersect(subtract(outer, inner), rect(14, 20, 118, 118))
    c.outlined(body, rgba((250, 220, 60)), outline=rgba(INK), width=3)
    c.shape(circle(112, 60, 5), rgba((90, 70, 30)))
    return c


def keyboard_icon():
    c = Canvas(128, 128)
    c.outlined(rect(8, 36, 120, 100, 10), rgba((220, 226, 240)), outline=rgba(INK), width=3)
    for row in range(3):
        for col in range(7 - (row == 2) * 0):
            x = 18 + col * 14 + (row % 2) * 6
            if x + 10 > 112:
                continue
            c.shape(rect(x, 46 + row * 16, x + 10, 56 + row * 16, 2), rgba((70, 80, 110)))
    c.shape(rect(36, 86, 92, 94, 2), rgba((70, 80, 110)))
    return c


def gamepad_icon():
    c = Canvas(128, 128)
    pad = union(rect(20, 40, 108, 86, 20), circle(34, 84, 20), circle(94, 84, 20))
    c.outlined(pad, rgba((70, 80, 110)), outline=rgba(INK), width=3)
    c.shape(union(rect(26, 58, 50, 66), rect(34, 50, 42, 74)), rgba((220, 226, 240)))
    for k, col in enumerate([(240, 80, 90), (96, 206, 84), (64, 166, 255), GOLD]):
        dx, dy = [(0, -8), (8, 0), (0, 8), (-8, 0)][k]
        c.shape(circle(90 + dx, 62 + dy, 5), rgba(col))
    return c


def hourglass_icon():
    c = Canvas(128, 128)
    glass = polygon([(34, 20), (94, 20), (70, 64), (94, 108), (34, 108), (58, 64)])
    c.outlined(glass, rgba((210, 230, 255)), outline=rgba(INK), width=3)
    c.shape(polygon([(44, 28), (84, 28), (64, 58)]), rgba(GOLD))
    c.shape(polygon([(64, 76), (86, 104), (42, 104)]), rgba(GOLD))
    c.shape(rect(28, 12, 100, 22, 3), rgba((140, 90, 50)))
    c.shape(rect(28, 106, 100, 116, 3), rgba((140, 90, 50)))
    return c


def lock_icon():
    c = Canvas(128, 128)
    c.shape(paint.arc(64, 52, 26, 7, -math.pi, 0.0), rgba(INK))
    c.shape(paint.arc(64, 52, 26, 4, -math.pi, 0.0), rgba((190, 196, 210)))
    c.shape(union(segment(38, 52, 38, 62, 7), segment(90, 52, 90, 62, 7)), rgba(INK))
    c.shape(union(segment(38, 52, 38, 62, 4), segment(90, 52, 90, 62, 4)), rgba((190, 196, 210)))
    c.outlined(rect(24, 58, 104, 118, 10), vertical(GOLD, (200, 130, 20), 58, 118), outline=rgba(INK), width=3)
    c.shape(union(circle(64, 82, 8), segment(64, 82, 64, 102, 4)), rgba(INK))
    return c


def check_icon():
    c = Canvas(128, 128)
    c.outlined(circle(64, 64, 54), rgba((60, 180, 80)), outline=rgba(INK), width=3)
    c.shape(union(segment(36, 66, 56, 88, 9), segment(56, 88, 94, 42, 9)), rgba(WHITE))
    return c


def red_mark_icon():
    c = Canvas(128, 128)
    c.outlined(circle(64, 64, 54), rgba((220, 50, 50)), outline=rgba(INK), width=3)
    c.shape(union(segment(42, 42, 86, 86, 9), segment(86, 42, 42, 86, 9)), rgba(WHITE))
    return c


def cup_icon(metal):
    light, dark = {"bronze": ((236, 170, 110), (150, 86, 40)), "silver": ((240, 244, 250), (140, 150, 170)),
                   "gold": ((255, 230, 120), (200, 140, 20))}[metal]
    c = Canvas(128, 128)
    colour = vertical(light, dark, 14, 118)
    c.shape(paint.arc(30, 44, 16, 5, 0.5 * math.pi, 1.5 * math.pi), rgba(INK))
    c.shape(paint.arc(98, 44, 16, 5, -0.5 * math.pi, 0.5 * math.pi), rgba(INK))
    bowl = paint.intersect(circle(64, 30, 44), rect(20, 16, 108, 80))
    c.outlined(bowl, colour, outline=rgba(INK), width=3)
    c.outlined(rect(56, 70, 72, 96), colour, outline=rgba(INK), width=3)
    c.outlined(rect(34, 96, 94, 114, 4), colour, outline=rgba(INK), width=3)
    c.shape(star(64, 42, 14, 6), rgba(WHITE, 200))
    return c


def notes_icon():
    """Two joined music notes: shown while the music and sounds load."""
    c = Canvas(128, 128)
    note = union(paint.ellipse(36, 98, 16, 12), paint.ellipse(92, 86, 16, 12), segment(50, 96, 50, 26, 4),
                 segment(106, 84, 106, 14, 4), polygon([(48, 22), (108, 10), (108, 30), (48, 42)]))
    c.outlined(note, rgba((64, 166, 255)), outline=rgba(INK), width=3)
    return c


def transparent():
    return Canvas(16, 16)


GUI_IMAGES = [
    ("gui/loading.png", loading_picture),
    ("gui/main_help.png", help_picture),
    ("gui/bar.png", bottom_bar),
    ("gui/top_bar.png", top_bar),
    ("gui/options_video.png", options_video_icon),
    ("gui/gift.png", gift_icon),
    ("gui/banana.png", banana_icon),
    ("gui/keyboard.png", keyboard_icon),
    ("gui/gamepad.png", gamepad_icon),
    ("gui/hourglass.png", hourglass_icon),
    ("textures/gui_lock.png", lock_icon),
    ("textures/green_check.png", check_icon),
    ("textures/red_mark.png", red_mark_icon),
    ("textures/cup_bronze.png", lambda: cup_icon("bronze")),
    ("textures/cup_silver.png", lambda: cup_icon("silver")),
    ("textures/cup_gold.png", lambda: cup_icon("gold")),
    ("textures/notes.png", notes_icon),
    ("textures/transparence.png", transparent),
]


def outputs():
    """Every file the generator writes, relative to the data folder, with a function giving its bytes."""
    E = elements()
    files = [("gui/skins/Dodid.qvrskin", lambda: skin_file(E).encode("utf-8"))]
    for name, maker, _ in E:
        files.append(("gui/skins/" + name, lambda m=maker: m().to_png()))
    for name, maker in GUI_IMAGES:
        files.append((name, lambda m=maker: m().to_png()))
    return files


def _write(args):
    folder, relative, index = args
    data = outputs()[index][1]()
    path = os.path.join(folder, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return relative


def write_all(folder, jobs=None):
    import multiprocessing
    work = [(folder, rel, i) for i, (rel, _) in enumerate(outputs())]
    with multiprocessing.Pool(jobs or min(3, os.cpu_count() or 1)) as pool:
        return pool.map(_write, work)
