"""The game's karts: for each kart its folder under data/karts/ with kart.xml, materials.xml,
the animated kart model, its four wheel models, the texture atlas and wheel texture, the icon,
the mini-map icon and the shadow; plus the shared models of data/models/ that are put on or
thrown from karts (the seasonal hat and the battle tire).

A kart model is one skinned mesh. Its body is not animated; the driver sits on the joints
"Driver" (hips), "Head" (neck; start-up puts the seasonal hat on it), "ArmL" and "ArmR"
(shoulders), and the steering wheel on "Steer". Engine frames (see FRAMES): steering left,
straight and right at 0, 10 and 20; winning 30-60 (looping from 40); losing 70-100 (looping from
80; the explosion keys name the same range because the game plays them in the losing slots);
jumping 110-125 (looping from 115).
"""
import math
import os
import random

from . import b3d, png, textures
from .kartmesh import (IDENTITY, Atlas, Joint, Mesh, add, apply, cross, dot, mat_mul, mul, norm, outline,
                       render, rot_axis, rot_x, rot_y, rot_z, sub, superellipse)

CELLS = ["body", "body2", "accent", "dark", "metal", "skin", "suit", "helmet",
         "visor", "white", "black", "seat", "number", "stripe", "gloves", "light"]

# Frame marks of the animated karts, as written into kart.xml's "animations".
FRAMES = dict(left=0, straight=10, right=20, start_winning=30, start_winning_loop=40, end_winning=60,
              start_losing=70, start_losing_loop=80, end_losing=100, start_jump=110, start_jump_loop=115,
              end_jump=125)
KEY_FRAMES = [0, 10, 20, 30, 36, 40, 50, 60, 70, 76, 80, 90, 100, 110, 113, 115, 120, 125]
ANTENNA_FRAMES = (0, 20)
ATLAS_MARGIN = 0.12

WHEELS = ("front-right", "front-left", "rear-right", "rear-left")

# Driving classes: mass (kg), engine power and maximum speed per difficulty (easy, medium, hard,
# best), turning radius (metres) by speed (m/s). Medium is the game's defaults.
CLASSES = {
    "light": dict(mass=185, power="420 445 470 480", max_speed="21 24 27 29",
                  turn="0:1.8 10:4.0 25:7.0 45:13.5"),
    "medium": dict(mass=225, power="450 475 500 510", max_speed="22 25 28 30",
                   turn="0:2.0 10:4.5 25:8.0 45:15.0"),
    "heavy": dict(mass=285, power="510 540 570 580", max_speed="23.5 26.5 29.5 31.5",
                  turn="0:2.4 10:5.2 25:9.5 45:17.0"),
}


def kart_definitions():
    """Every kart: looks (proportions, parts, colours) and class."""
    return [
        dict(id="pim", name="Pim", cls="medium", engine="small", groups="standard",
             rgb=(1.0, 0.55, 0.1), number=1,
             colours=dict(body=(236, 132, 28), body2=(250, 210, 60), accent=(40, 110, 200),
                          suit=(40, 110, 200), helmet=(220, 40, 40), skin=(240, 196, 160),
                          gloves=(250, 250, 250), seat=(50, 50, 56)),
             L=1.6, W=0.34, H=0.36, power=2.6, nose=(0.35, 0.55), wb=1.0, rf=0.19, rr=0.22,
             wf=0.15, wr=0.2, track=0.5, pods=True, spoiler=None, exhaust="single",
             helmet="open", lights=True, driver=1.0, head=0.14, stripe=True),
        dict(id="tilly", name="Tilly", cls="light", engine="small", groups="standard",
             rgb=(0.95, 0.4, 0.7), number=7,
             colours=dict(body=(240, 110, 170), body2=(252, 244, 250), accent=(120, 60, 170),
                          suit=(252, 244, 250), helmet=(120, 60, 170), skin=(250, 210, 180),
                          gloves=(240, 110, 170), seat=(120, 60, 170)),
             L=1.32, W=0.33, H=0.42, power=2.0, nose=(0.6, 0.75), wb=0.84, rf=0.17, rr=0.19,
             wf=0.13, wr=0.16, track=0.44, pods=False, spoiler=None, exhaust="single",
             helmet="bob", lights=True, driver=0.9, head=0.15, stripe=False, antenna=True),
        dict(id="bruno", name="Bruno", cls="heavy", engine="large", groups="standard",
             rgb=(0.3, 0.55, 0.2), number=5,
             colours=dict(body=(70, 130, 50), body2=(150, 110, 60), accent=(230, 200, 60),
                          suit=(150, 110, 60), helmet=(230, 200, 60), skin=(200, 150, 110),
                          gloves=(90, 60, 40), seat=(90, 60, 40)),
             L=1.92, W=0.42, H=0.46, power=4.5, nose=(0.85, 0.9), wb=1.22, rf=0.23, rr=0.27,
             wf=0.2, wr=0.26, track=0.6, pods=True, spoiler=None, exhaust="stacks",
             helmet="cap", lights=True, driver=1.15, head=0.15, stripe=False),
        dict(id="kessa", name="Kessa", cls="medium", engine="large", groups="standard",
             rgb=(0.15, 0.55, 0.95), number=3,
             colours=dict(body=(40, 140, 240), body2=(240, 240, 245), accent=(250, 90, 60),
                          suit=(30, 40, 70), helmet=(240, 240, 245), skin=(170, 120, 90),
                          gloves=(250, 90, 60), seat=(30, 40, 70)),
             L=1.84, W=0.3, H=0.3, power=2.2, nose=(0.2, 0.45), wb=1.12, rf=0.18, rr=0.21,
             wf=0.15, wr=0.22, track=0.52, pods=True, spoiler="wing", exhaust="twin",
             helmet="full", lights=False, driver=1.0, head=0.14, stripe=True),
        dict(id="zorvek", name="Zorvek", cls="heavy", engine="large", groups="standard villains",
             rgb=(0.45, 0.15, 0.6), number=0,
             colours=dict(body=(90, 36, 120), body2=(34, 30, 40), accent=(150, 230, 60),
                          suit=(34, 30, 40), helmet=(90, 36, 120), skin=(140, 190, 120),
                          gloves=(150, 230, 60), seat=(34, 30, 40)),
             L=2.0, W=0.4, H=0.4, power=1.5, nose=(0.25, 0.5), wb=1.26, rf=0.21, rr=0.26,
             wf=0.18, wr=0.26, track=0.6, pods=True, spoiler="big", exhaust="quad",
             helmet="horns", lights=True, driver=1.1, head=0.15, stripe=True),
        dict(id="oskar", name="Oskar", cls="light", engine="small", groups="standard",
             rgb=(0.95, 0.8, 0.15), number=9, animated=False,
             colours=dict(body=(240, 200, 40), body2=(170, 110, 60), accent=(200, 50, 40),
                          suit=(200, 50, 40), helmet=(120, 80, 50), skin=(235, 190, 150),
                          gloves=(120, 80, 50), seat=(170, 110, 60)),
             L=1.46, W=0.33, H=0.34, power=7.0, nose=(0.9, 0.8), wb=0.96, rf=0.2, rr=0.2,
             wf=0.12, wr=0.12, track=0.46, pods=False, spoiler=None, exhaust="side",
             helmet="cap", lights=False, driver=0.95, head=0.14, stripe=False),
    ]


# -- textures -------------------------------------------------------------------------------------

def _clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(v + 0.5)


SEGMENTS = {0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgedc", 7: "abc",
            8: "abcdefg", 9: "abcdfg"}


def _digit_pixel(d, x, y):
    """Whether (x, y) in [0, 1]^2 lies on a segment of the seven-segment digit d."""
    t = 0.13
    segs = {"a": (0.2, 0.8, 0.1, 0.1 + t), "g": (0.2, 0.8, 0.5 - t / 2, 0.5 + t / 2),
            "d": (0.2, 0.8, 0.9 - t, 0.9), "f": (0.2, 0.2 + t, 0.1, 0.5), "b": (0.8 - t, 0.8, 0.1, 0.5),
            "e": (0.2, 0.2 + t, 0.5, 0.9), "c": (0.8 - t, 0.8, 0.5, 0.9)}
    for s in SEGMENTS[d]:
        x0, x1, y0, y1 = segs[s]
        if x0 <= x <= x1 and y0 <= y <= y1:
            return True
    return False


def atlas_texture(kart, rng, cell=64):
    """The kart's 256 x 256 texture: one 64 x 64 cell per entry of CELLS."""
    c = kart["colours"]
    cols = dict(body=c["body"], body2=c["body2"], accent=c["accent"], dark=(38, 38, 42), metal=(176, 178, 184),
                skin=c["skin"], suit=c["suit"], helmet=c["helmet"], visor=(40, 60, 90), white=(245, 245, 240),
                black=(20, 20, 24), seat=c["seat"], number=c["accent"], stripe=c["body"], gloves=c["gloves"],
                light=(255, 250, 210))
    size = cell * 4
    px = bytearray(size * size * 3)
    grain = textures.fbm(cell, cell, 4, 3, rng)
    for i, name in enumerate(CELLS):
        cx, cy = (i % 4) * cell, (i // 4) * cell
        base = cols[name]
        for y in range(cell):
            for x in range(cell):
                s, t = (x + 0.5) / cell, (y + 0.5) / cell
                g = grain[y * cell + x]
                col = base
                shade = 0.94 + 0.08 * g
                if name == "metal":
                    shade = 0.75 + 0.35 * (1 - abs(t - 0.35) * 1.6) + 0.05 * g
                elif name == "visor":
                    shade = 0.8 + 0.4 * (1 - t)
                    if abs((s - t) - 0.1) < 0.06:
                        col = (200, 220, 240)
                elif name == "number":
                    d = math.hypot(s - 0.5, t - 0.5)
                    if d < 0.42:
                        col = (245, 245, 240)
                        if _digit_pixel(kart["number"], (s - 0.5) / 0.6 + 0.5, (t - 0.5) / 0.6 + 0.5):
                            col = (25, 25, 30)
                elif name == "stripe" and kart.get("stripe"):
                    # A racing stripe along the top of the body (u = 0.25 of the cell's inside
                    # is its crest).
                    crest = ATLAS_MARGIN + (1 - 2 * ATLAS_MARGIN) * 0.25
                    if abs(s - crest) < 0.04:
                        col = c["body2"]
                    elif abs(s - crest) < 0.052:
                        col = (245, 245, 240)
                elif name == "helmet":
                    if abs(t - 0.55) < 0.05:
                        col = c["accent"] if c["accent"] != base else c["body2"]
                elif name == "light":
                    shade = 1.0 - 0.25 * math.hypot(s - 0.5, t - 0.5)
                elif name == "seat":
                    if int(s * 6) % 2 == 0:
                        shade *= 0.85
                k = ((cy + y) * size + cx + x) * 3
                for ch in range(3):
                    px[k + ch] = _clamp(col[ch] * shade)
    return size, size, px


def wheel_texture(rim, rng, w=128, h=64):
    """Left half: the tread (u around the tyre, v across it); right half: the wheel's side,
    tyre wall, rim with five spokes and hub cap."""
    px = bytearray(w * h * 3)
    grain = textures.fbm(64, 64, 4, 3, rng)
    for y in range(h):
        for x in range(w):
            g = grain[(y % 64) * 64 + (x % 64)]
            if x < w // 2:
                s, t = (x + 0.5) / (w // 2), (y + 0.5) / h
                block = (int(s * 12) % 2 == 0) ^ (t > 0.5)
                edge = abs(t - 0.5) > 0.42
                v = 34 if block and not edge else 52
                col = (v, v, v + 2)
            else:
                s, t = (x - w // 2 + 0.5) / (w // 2) - 0.5, (y + 0.5) / h - 0.5
                r = math.hypot(s, t) * 2
                a = math.atan2(t, s)
                if r > 0.98:
                    col = (40, 40, 42)
                elif r > 0.66:
                    col = (46, 46, 48) if r > 0.7 else (70, 70, 74)
                elif r > 0.2:
                    spoke = math.cos(5 * a) > 0.55
                    col = rim if spoke or r > 0.58 else tuple(int(c * 0.35) for c in rim)
                else:
                    col = tuple(min(255, int(c * 1.15)) for c in rim)
            k = (y * w + x) * 3
            shade = 0.92 + 0.1 * g
            for ch in range(3):
                px[k + ch] = _clamp(col[ch] * shade)
    return w, h, px


# -- the model ------------------------------------------------------------------------------------

def _smooth(t):
    return t * t * (3 - 2 * t)


def body_profile(k):
    """Keyframes (z, half width, bottom, top) of the kart's tub from the back to the nose."""
    L, W, H = k["L"], k["W"], k["H"]
    nw, nh = k["nose"]
    zs = k["z_seat"]
    return [(-L / 2 + 0.02, 0.85 * W, 0.07, 0.82 * H), (-L / 2 + 0.14 * L, W, 0.05, H),
            (zs - 0.16, 0.96 * W, 0.04, 0.86 * H), (zs + 0.02, 0.92 * W, 0.04, 0.66 * H),
            (0.24 * L, 0.8 * W, 0.05, 0.74 * H), (0.4 * L, W * (0.55 + 0.45 * nw), 0.07, 0.7 * H),
            (L / 2 - 0.02, nw * W, 0.09 + 0.05 * (1 - nh), max(0.16, nh * H))]


def _interp_profile(keys, n):
    out = []
    total = keys[-1][0] - keys[0][0]
    for i in range(n):
        z = keys[0][0] + total * i / (n - 1)
        for j in range(1, len(keys)):
            if z <= keys[j][0] + 1e-9:
                a, b = keys[j - 1], keys[j]
                t = _smooth((z - a[0]) / (b[0] - a[0]))
                out.append((z,) + tuple(a[c] + (b[c] - a[c]) * t for c in (1, 2, 3)))
                break
    return out


def build_kart_mesh(k):
    """The kart's mesh and joints (joints without keys yet), and the points the kart file
    needs: wheel centres, nitro emitters, hat offset and the antenna's foot."""
    atlas = Atlas(k["id"] + "-kart.png", 4, 4, CELLS, margin=ATLAS_MARGIN)
    m = Mesh(atlas)
    L, W, H = k["L"], k["W"], k["H"]
    ds = k["driver"]
    zs = k["z_seat"] = -0.08 * L
    info = {}

    # Floor pan: the lowest part of the kart; the wheels stand on its level.
    m.box("dark", (0.0, 0.02, 0.0), (0.62 * W, 0.02, 0.44 * L))

    # The tub.
    prof = _interp_profile(body_profile(k), 18)
    sections = [superellipse(0.0, (yb + yt) / 2, hw, (yt - yb) / 2, z, n=20, power=k["power"])
                for z, hw, yb, yt in prof]
    m.loft("stripe" if k.get("stripe") else "body", sections)

    # Side pods between the axles.
    fz, rz = k["wb"] / 2, -k["wb"] / 2
    if k["pods"]:
        for sx in (-1, 1):
            pod = []
            z0, z1 = rz + k["rr"] + 0.05, fz - k["rf"] - 0.05
            for i, (t, sc) in enumerate(((0.0, 0.5), (0.15, 0.9), (0.5, 1.0), (0.85, 0.95), (1.0, 0.6))):
                z = z0 + (z1 - z0) * t
                hw = 0.09 * sc * (W / 0.34)
                pod.append(superellipse(sx * (W * 0.95 + hw * 0.6), 0.15, hw, 0.1 * sc * (H / 0.36) + 0.02, z,
                                        n=12, power=k["power"]))
            m.loft("body2", pod)

    # Bumpers.
    outer = k["track"] + k["wr"] / 2
    m.tube("dark", (-outer * 0.95, 0.13, -L / 2 + 0.03), (outer * 0.95, 0.13, -L / 2 + 0.03), 0.04)
    for sx in (-1, 1):
        m.tube("dark", (sx * outer * 0.95, 0.13, -L / 2 + 0.03), (sx * (k["track"] - k["wr"] / 2 - 0.03), 0.13,
                                                                   rz + 0.02), 0.03)
    fw = k["track"] * 0.85
    m.tube("dark", (-fw, 0.12, L / 2 - 0.04), (fw, 0.12, L / 2 - 0.04), 0.035)
    for sx in (-1, 1):
        m.tube("dark", (sx * fw, 0.12, L / 2 - 0.04), (sx * 0.7 * W, 0.12, fz + k["rf"] * 0.3), 0.03)
    # Axles.
    m.tube("metal", (-k["track"], k["rf"], fz), (k["track"], k["rf"], fz), 0.025)
    m.tube("metal", (-k["track"], k["rr"], rz), (k["track"], k["rr"], rz), 0.03)

    # Number plate on the nose.
    nz = L / 2 - 0.02
    nose = prof[-3]
    top = nose[3] + 0.012
    plate = 0.1 + 0.04 * (W / 0.34)
    m.quad("number", (-plate, top, nose[0] - plate), (plate, top, nose[0] - plate),
           (plate, top + 0.01, nose[0] + plate), (-plate, top + 0.01, nose[0] + plate),
           uv=((1, 0), (0, 0), (0, 1), (1, 1)), normal=(0.0, 1.0, 0.0))  # readable from the front
    if k["lights"]:
        for sx in (-1, 1):
            p = prof[-1]
            m.ellipsoid("light", (sx * p[1] * 0.55, (p[2] + p[3]) / 2 + 0.01, nz + 0.005), (0.045, 0.035, 0.025),
                        rings=5, sides=10)

    # Engine and exhausts.
    ez = -L / 2 + 0.2
    m.box("metal", (0.0, H + 0.04, ez), (0.14 * ds, 0.06, 0.1))
    m.box("dark", (0.0, H + 0.11, ez), (0.1 * ds, 0.015, 0.07))
    pipes = []
    ex = k["exhaust"]
    if ex == "single":
        pipes = [((0.12, H * 0.7, ez), (0.14, H * 0.75, -L / 2 - 0.06), 0.035)]
    elif ex == "twin":
        pipes = [((sx * 0.1, H * 0.55, ez), (sx * 0.12, H * 0.55, -L / 2 - 0.07), 0.032) for sx in (-1, 1)]
    elif ex == "quad":
        pipes = [((sx * dx, H * 0.6, ez), (sx * dx * 1.1, H * 0.6 + 0.02, -L / 2 - 0.08), 0.03)
                 for sx in (-1, 1) for dx in (0.08, 0.17)]
    elif ex == "stacks":
        pipes = [((sx * 0.16, H * 0.8, ez - 0.05), (sx * 0.18, H + 0.42, ez - 0.12), 0.045) for sx in (-1, 1)]
    elif ex == "side":
        pipes = [((0.9 * W, 0.2, -0.1 * L), (W + 0.02, 0.24, -L / 2 - 0.04), 0.03)]
    for p0, p1, r in pipes:
        m.tube("metal", p0, p1, r, r * 1.15, sides=10)
        d = norm(sub(p1, p0))
        m.tube("black", add(p1, mul(d, -0.01)), add(p1, mul(d, 0.005)), r * 0.8, sides=10)
    ends = [p1 for _, p1, _ in pipes]
    if len(ends) == 1:
        ends = ends * 2
    info["nitro"] = [ends[0], ends[-1]]

    # Spoiler.
    sp = k["spoiler"]
    if sp:
        big = sp == "big"
        span = (0.75 if big else 0.6) * (k["track"] + 0.1)
        wy = H + (0.38 if big else 0.28)
        wz = -L / 2 + 0.08
        for sx in (-1, 1):
            m.box("dark", (sx * span * 0.6, (H + wy) / 2, wz), (0.018, (wy - H) / 2 + 0.02, 0.05))
            m.box("body2", (sx * span, wy - 0.04, wz), (0.012, 0.08, 0.13))
        m.box("body2" if not big else "accent", (0.0, wy, wz), (span, 0.018, 0.12), rot=rot_x(-8))

    # Seat.
    m.box("seat", (0.0, 0.28 + 0.2 * ds, zs - 0.17 * ds), (0.17 * ds, 0.2 * ds, 0.035), rot=rot_x(-14))

    # Steering column and wheel.
    wheel_c = (0.0, 0.36 + 0.16 * ds, zs + 0.36 * ds)
    tilt = rot_x(31)
    col_axis = apply(tilt, (0.0, 0.0, 1.0))
    m.tube("dark", add(wheel_c, mul(col_axis, 0.01)), add(wheel_c, mul(col_axis, 0.3)), 0.018, sides=6)
    m.bone = "Steer"
    m.ring("dark", wheel_c, 0.12, 0.017, rot=tilt)
    m.box("accent", wheel_c, (0.11, 0.012, 0.01), rot=tilt)
    m.box("accent", add(wheel_c, apply(tilt, (0.0, -0.055, 0.0))), (0.012, 0.055, 0.01), rot=tilt)
    m.bone = None

    # The driver.
    hips = (0.0, 0.24, zs)
    m.bone = "Driver"
    m.ellipsoid("suit", (0.0, 0.24 + 0.2 * ds, zs + 0.02), (0.17 * ds, 0.21 * ds, 0.12 * ds), rings=8, sides=14)
    neck = (0.0, 0.24 + 0.4 * ds, zs + 0.03)
    m.tube("skin", add(neck, (0, -0.05, 0)), add(neck, (0, 0.05, 0)), 0.05 * ds, sides=8)
    m.tube("suit", add(neck, (0, -0.06, 0)), add(neck, (0, -0.01, 0)), 0.075 * ds, sides=10)

    hr = k["head"]
    head_c = add(neck, (0.0, hr * 0.85, 0.01))
    m.bone = "Head"
    m.ellipsoid("skin", head_c, (hr, hr * 1.02, hr * 0.95), rings=9, sides=16)
    # Eyes and nose.
    for sx in (-1, 1):
        e = add(head_c, (sx * hr * 0.36, hr * 0.12, hr * 0.83))
        m.ellipsoid("white", e, (hr * 0.22, hr * 0.28, hr * 0.14), rings=5, sides=8)
        m.ellipsoid("black", add(e, (0.0, -hr * 0.02, hr * 0.12)), (hr * 0.1, hr * 0.14, hr * 0.05), rings=4,
                    sides=8)
    m.ellipsoid("skin", add(head_c, (0.0, -hr * 0.18, hr * 0.95)), (hr * 0.14, hr * 0.12, hr * 0.12), rings=4,
                sides=8)
    style = k["helmet"]
    hat_top = hr * 1.02
    if style in ("open", "full", "horns"):
        m.ellipsoid("helmet", add(head_c, (0.0, 0.01, -0.012)), (hr * 1.12, hr * 1.12, hr * 1.1),
                    cut=(0.0, 0.5 if style == "open" else 0.62), rings=8, sides=18)
        hat_top = hr * 1.12 + 0.01
        if style == "full":
            m.ellipsoid("helmet", add(head_c, (0.0, -hr * 0.55, -0.01)), (hr * 1.0, hr * 0.45, hr * 1.0),
                        cut=(0.35, 1.0), rings=5, sides=18)
            m.ellipsoid("visor", add(head_c, (0.0, hr * 0.15, hr * 0.25)), (hr * 0.95, hr * 0.42, hr * 0.9),
                        cut=(0.3, 0.7), rings=4, sides=18)
        if style == "horns":
            for sx in (-1, 1):
                base = add(head_c, (sx * hr * 0.75, hr * 0.55, 0.0))
                mid = add(base, (sx * hr * 0.55, hr * 0.45, -hr * 0.05))
                m.tube("white", base, mid, hr * 0.2, hr * 0.12, sides=8)
                m.tube("white", mid, add(mid, (sx * hr * 0.1, hr * 0.5, -hr * 0.1)), hr * 0.12, 0.0, sides=8)
    elif style == "cap":
        m.ellipsoid("helmet", add(head_c, (0.0, hr * 0.1, -0.005)), (hr * 1.06, hr * 0.95, hr * 1.04),
                    cut=(0.0, 0.42), rings=6, sides=16)
        m.box("helmet", add(head_c, (0.0, hr * 0.42, hr * 1.0)), (hr * 0.75, hr * 0.04, hr * 0.38),
              rot=rot_x(-6))
        hat_top = hr * 1.05
    elif style == "bob":
        # Hair: a round bob with a fringe, and a ponytail behind.
        m.ellipsoid("helmet", add(head_c, (0.0, hr * 0.08, -hr * 0.06)), (hr * 1.1, hr * 1.02, hr * 1.08),
                    cut=(0.0, 0.55), rings=7, sides=18)
        m.ellipsoid("helmet", add(head_c, (0.0, hr * 0.1, -hr * 1.05)), (hr * 0.35, hr * 0.35, hr * 0.45),
                    rings=5, sides=10)
        hat_top = hr * 1.1
    # The hat's brim (inner radius about 0.15 m) rests where the head is that wide; the offset
    # is taken from the Head joint (the neck).
    crown = max(0.045, math.sqrt(max(0.0, hat_top * hat_top - 0.15 * 0.15))) + 0.02
    info["hat"] = (0.0, round(head_c[1] - neck[1] + crown, 3), round(head_c[2] - neck[2] - 0.01, 3))

    # Arms: from the shoulders to the hands on the steering wheel.
    m.bone = None
    shoulders = {}
    hands = {}
    for sx, bone in ((-1, "ArmL"), (1, "ArmR")):
        sh = (sx * 0.16 * ds, 0.24 + 0.34 * ds, zs + 0.03)
        a = math.radians(90 - sx * 62)
        hand = add(wheel_c, apply(tilt, (0.12 * math.cos(a), 0.12 * math.sin(a), -0.02)))
        elbow = add(mul(add(sh, hand), 0.5), (sx * 0.07 * ds, -0.07, -0.02))
        m.bone = bone
        m.ellipsoid("suit", sh, (0.06 * ds, 0.06 * ds, 0.06 * ds), rings=5, sides=8)
        m.tube("suit", sh, elbow, 0.05 * ds, 0.045 * ds, sides=8)
        m.ellipsoid("suit", elbow, (0.045 * ds,) * 3, rings=4, sides=8)
        m.tube("suit", elbow, hand, 0.044 * ds, 0.036 * ds, sides=8)
        m.ellipsoid("gloves", hand, (0.045 * ds, 0.04 * ds, 0.05 * ds), rings=5, sides=8)
        shoulders[bone] = sh
        hands[bone] = hand
    m.bone = None

    # Wheels: centres on the axles; the game stands them on the lowest point of this mesh.
    info["wheels"] = {"front-right": (k["track"], k["rf"], fz), "front-left": (-k["track"], k["rf"], fz),
                      "rear-right": (k["track"], k["rr"], rz), "rear-left": (-k["track"], k["rr"], rz)}
    if k.get("antenna"):
        info["antenna"] = (-0.7 * W, H * 0.8, -L / 2 + 0.12)

    joints = {
        "Driver": Joint("Driver", hips),
        "Steer": Joint("Steer", wheel_c),
    }
    head = Joint("Head", sub(neck, hips))
    joints["Head"] = head
    joints["Driver"].children.append(head)
    for bone in ("ArmL", "ArmR"):
        j = Joint(bone, sub(shoulders[bone], hips))
        joints[bone] = j
        joints["Driver"].children.append(j)
    info.update(joints=joints, shoulders=shoulders, hands=hands, hips=hips, neck=neck, wheel_c=wheel_c,
                col_axis=col_axis)
    return m, info


def _align(a, b):
    """The rotation that turns direction a into direction b."""
    a, b = norm(a), norm(b)
    axis = cross(a, b)
    s = math.sqrt(dot(axis, axis))
    if s < 1e-9:
        return IDENTITY
    return rot_axis(axis, math.degrees(math.atan2(s, dot(a, b))))


def _transpose(m):
    return tuple(tuple(m[j][i] for j in range(3)) for i in range(3))


def poses(info):
    """For each key frame: {joint: (offset, rotation)} (joints not named stay at rest)."""
    col = info["col_axis"]
    wc = info["wheel_c"]
    hips = info["hips"]
    # The sign that turns the top of the steering wheel to the left for a left turn.
    top = apply(rot_axis(col, 60), (0.0, 1.0, 0.0))
    left_sign = 1 if top[0] < 0 else -1

    def arms_to_hands(driver_rot, driver_off, wheel_rot):
        out = {}
        for bone in ("ArmL", "ArmR"):
            sh, hand = info["shoulders"][bone], info["hands"][bone]
            sh_world = add(add(hips, driver_off), apply(driver_rot, sub(sh, hips)))
            target = add(wc, apply(wheel_rot, sub(hand, wc)))
            local = apply(_transpose(driver_rot), sub(target, sh_world))
            out[bone] = ((0.0, 0.0, 0.0), _align(sub(hand, sh), local))
        return out

    def steer(s):
        wheel = rot_axis(col, left_sign * 60 * -s)
        drv = rot_z(-7 * s)
        p = {"Steer": ((0.0, 0.0, 0.0), wheel), "Driver": ((0.0, 0.0, 0.0), drv),
             "Head": ((0.0, 0.0, 0.0), rot_y(22 * s))}
        p.update(arms_to_hands(drv, (0.0, 0.0, 0.0), wheel))
        return p

    def arms(dl, dr):
        return {"ArmL": ((0.0, 0.0, 0.0), _align(sub(info["hands"]["ArmL"], info["shoulders"]["ArmL"]), dl)),
                "ArmR": ((0.0, 0.0, 0.0), _align(sub(info["hands"]["ArmR"], info["shoulders"]["ArmR"]), dr))}

    rest = {}
    cheer = dict(arms((-0.35, 1.0, 0.1), (0.35, 1.0, 0.1)))
    cheer.update({"Driver": ((0.0, 0.05, 0.0), IDENTITY), "Head": ((0.0, 0.0, 0.0), rot_x(-12))})
    wave = dict(arms((-0.6, 1.0, 0.2), (0.1, 1.0, 0.0)))
    wave.update({"Driver": ((0.0, 0.06, 0.0), rot_z(6)), "Head": ((0.0, 0.0, 0.0), mat_mul(rot_z(-8), rot_x(-12)))})
    cheer_wide = dict(arms((-0.6, 1.0, 0.1), (0.6, 1.0, 0.1)))
    cheer_wide.update({"Driver": ((0.0, 0.05, 0.0), IDENTITY), "Head": ((0.0, 0.0, 0.0), rot_x(-15))})
    slump_arms = arms((-0.15, -1.0, 0.25), (0.15, -1.0, 0.25))
    slump = dict(slump_arms)
    slump.update({"Driver": ((0.0, -0.02, 0.0), rot_x(12)), "Head": ((0.0, 0.0, 0.0), rot_x(28))})
    shake_l = dict(slump)
    shake_l["Head"] = ((0.0, 0.0, 0.0), mat_mul(rot_y(-22), rot_x(24)))
    shake_r = dict(slump)
    shake_r["Head"] = ((0.0, 0.0, 0.0), mat_mul(rot_y(22), rot_x(24)))
    crouch = {"Driver": ((0.0, -0.04, 0.0), rot_x(10)), "Head": ((0.0, 0.0, 0.0), rot_x(10))}
    stretch = dict(arms((-1.0, 0.35, 0.2), (1.0, 0.35, 0.2)))
    stretch.update({"Driver": ((0.0, 0.06, 0.0), IDENTITY), "Head": ((0.0, 0.0, 0.0), rot_x(-10))})
    stretch2 = dict(arms((-1.0, 0.6, 0.1), (1.0, 0.6, 0.1)))
    stretch2.update({"Driver": ((0.0, 0.08, 0.0), IDENTITY), "Head": ((0.0, 0.0, 0.0), rot_x(-16))})
    return {0: steer(-1), 10: rest, 20: steer(1), 30: rest, 36: cheer, 40: cheer_wide, 50: wave, 60: cheer_wide,
            70: rest, 76: slump, 80: shake_l, 90: shake_r, 100: shake_l, 110: rest, 113: crouch, 115: stretch,
            120: stretch2, 125: stretch}


def add_keys(info):
    table = poses(info)
    for name, joint in info["joints"].items():
        for f in KEY_FRAMES:
            off, rot = table[f].get(name, ((0.0, 0.0, 0.0), IDENTITY))
            joint.keys.append((f, off, rot))


def joint_roots(info):
    return [info["joints"]["Driver"], info["joints"]["Steer"]]


def head_only_joint(info):
    """The static kart's skeleton: only the head joint, so that a hat finds where to sit."""
    j = Joint("Head", info["neck"])
    return [j]


def wheel_mesh(k, which, texture, rim):
    """One wheel, centred on the origin, its axle along x; the painted side faces outwards."""
    front = which.startswith("front")
    r = k["rf"] if front else k["rr"]
    w = k["wf"] if front else k["wr"]
    out = 1 if which.endswith("right") else -1
    atlas = Atlas(texture, 2, 1, ["tread", "hub"], margin=0.01)
    m = Mesh(atlas)
    b = min(0.03, w * 0.2)
    m.tube("tread", (-(w / 2 - b), 0.0, 0.0), ((w / 2 - b), 0.0, 0.0), r, sides=20, caps=False)
    for sx in (-1, 1):
        m.tube("tread", (sx * (w / 2 - b), 0.0, 0.0), (sx * w / 2, 0.0, 0.0), r, r - b, sides=20, caps=False)
        # The sides: the outer one painted, the inner one plain tyre wall.
        cell = "hub" if sx == out else "tread"
        c = m.vertex((sx * w / 2, 0.0, 0.0), (sx, 0.0, 0.0), atlas.uv(cell, 0.5, 0.5))
        ring = []
        for i in range(21):
            a = 2 * math.pi * i / 20
            ring.append(m.vertex((sx * w / 2, (r - b) * math.sin(a), (r - b) * math.cos(a)), (sx, 0.0, 0.0),
                                 atlas.uv(cell, 0.5 + 0.5 * math.cos(a), 0.5 - 0.5 * math.sin(a))))
        for i in range(20):
            m.tri(c, ring[i], ring[i + 1])
    # A hub cap standing out of the painted side.
    m.tube("hub", (out * w / 2, 0.0, 0.0), (out * (w / 2 + 0.015), 0.0, 0.0), r * 0.22, r * 0.16, sides=10)
    return m


def antenna_model(k, texture):
    """The speed-weighted antenna: a thin rod with a ball, swaying back over frames 0 to 20."""
    atlas = Atlas(texture, 4, 4, CELLS, margin=ATLAS_MARGIN)
    m = Mesh(atlas)
    m.box("dark", (0.0, 0.02, 0.0), (0.03, 0.02, 0.03))
    m.bone = "Rod1"
    m.tube("metal", (0.0, 0.0, 0.0), (0.0, 0.3, 0.0), 0.008, 0.007, sides=6)
    m.bone = "Rod2"
    m.tube("metal", (0.0, 0.3, 0.0), (0.0, 0.55, 0.0), 0.007, 0.005, sides=6)
    m.ellipsoid("accent", (0.0, 0.58, 0.0), (0.035, 0.035, 0.035), rings=6, sides=10)
    m.bone = None
    rod2 = Joint("Rod2", (0.0, 0.3, 0.0))
    rod1 = Joint("Rod1", (0.0, 0.0, 0.0), [rod2])
    for f, a, b in ((0, -8, -10), (5, -18, -25), (10, -8, -5), (15, -18, -30), (20, -8, -10)):
        rod1.keys.append((f, (0.0, 0.0, 0.0), rot_x(a)))
        rod2.keys.append((f, (0.0, 0.0, 0.0), rot_x(b)))
    return m, [rod1]


# -- shared models ----------------------------------------------------------------------------------

def hat_model():
    """The seasonal hat: red cone with its tip flopping back, white fur brim and bobble. Its
    origin is the middle of the brim's underside."""
    atlas = Atlas("christmas_hat.png", 2, 1, ["red", "white"])
    m = Mesh(atlas)
    m.ring("white", (0.0, 0.03, 0.0), 0.15, 0.035, rot=rot_x(90), sides=24, tube_sides=10)
    pts = [(0.0, 0.03, 0.0, 0.155), (0.0, 0.12, -0.01, 0.13), (0.0, 0.2, -0.04, 0.09), (0.0, 0.26, -0.09, 0.055),
           (0.0, 0.27, -0.15, 0.03), (0.0, 0.24, -0.2, 0.012)]
    sections = []
    for x, y, z, r in pts:
        sections.append([(x + r * math.cos(2 * math.pi * i / 16), y, z + r * math.sin(2 * math.pi * i / 16))
                         for i in range(16)])
    m.loft("red", sections)
    m.ellipsoid("white", (0.0, 0.23, -0.215), (0.04, 0.04, 0.04), rings=6, sides=10)
    return m


def hat_texture(rng):
    w, h = 128, 64
    px = bytearray(w * h * 3)
    n = textures.fbm(64, 64, 8, 3, rng)
    for y in range(h):
        for x in range(w):
            g = n[(y % 64) * 64 + x % 64]
            col = (196, 28, 36) if x < 64 else (246, 244, 240)
            s = 0.88 + 0.16 * g
            k = (y * w + x) * 3
            for c in range(3):
                px[k + c] = _clamp(col[c] * s)
    return w, h, px


def tire_model():
    """A loose tyre lying flat (axle along y), radius 0.5, for the battle mode."""
    atlas = Atlas("tire.png", 2, 1, ["tread", "hub"], margin=0.01)
    m = Mesh(atlas)
    m.ring("tread", (0.0, 0.0, 0.0), 0.36, 0.14, rot=rot_x(90), sides=24, tube_sides=12)
    m.ring("hub", (0.0, 0.0, 0.0), 0.24, 0.03, rot=rot_x(90), sides=20, tube_sides=6)
    return m


# -- pictures ---------------------------------------------------------------------------------------

class Sampler:
    def __init__(self, w, h, px):
        self.w, self.h, self.px = w, h, px

    def at(self, u, v):
        x = min(self.w - 1, max(0, int(u * self.w)))
        y = min(self.h - 1, max(0, int(v * self.h)))
        k = (y * self.w + x) * 3
        return self.px[k], self.px[k + 1], self.px[k + 2]


LIGHT = norm((-0.5, 0.9, 0.6))


def lit_triangles(mesh, sampler, offset=(0.0, 0.0, 0.0)):
    out = []
    for a, b, c in mesh.triangles:
        ps, cs = [], []
        for i in (a, b, c):
            base = sampler.at(*mesh.uvs[i])
            n = mesh.normals[i]
            light = 0.5 + 0.6 * max(0.0, dot(n, LIGHT))
            ps.append(add(mesh.positions[i], offset))
            cs.append(tuple(min(255.0, ch * light) for ch in base))
        out.append((tuple(ps), tuple(cs)))
    return out


def icon_images(kart_mesh, wheels, sampler, wheel_sampler, extra=()):
    """The 128 x 128 icon (kart from the front left, outlined) and the 64 x 64 mini-map icon."""
    tris = lit_triangles(kart_mesh, sampler)
    for mesh, pos in wheels:
        tris += lit_triangles(mesh, wheel_sampler, pos)
    for mesh, pos, smp in extra:
        tris += lit_triangles(mesh, smp, pos)
    view = (0.75, -0.45, -1.0)
    icon = outline(render(tris, 124, view, margin=0.02), 124, width=2)
    icon = _pad(icon, 124, 128)
    small = render(tris, 44, view, margin=0.02)
    return icon, small


def _pad(rgba, size, to):
    out = bytearray(to * to * 4)
    o = (to - size) // 2
    for y in range(size):
        out[((y + o) * to + o) * 4:((y + o) * to + o + size) * 4] = rgba[y * size * 4:(y + 1) * size * 4]
    return out


def minimap_icon(small, colour):
    """A disc in the kart's colour with a white rim and the kart drawn on it."""
    size = 64
    out = bytearray(size * size * 4)
    for y in range(size):
        for x in range(size):
            d = math.hypot(x + 0.5 - 32, y + 0.5 - 32)
            k = (y * size + x) * 4
            if d > 31:
                continue
            a = min(1.0, 31 - d)
            col = (250, 250, 250) if d > 27.5 else colour
            out[k:k + 3] = bytes(col)
            out[k + 3] = int(255 * a)
    o = 10
    for y in range(44):
        for x in range(44):
            s = (y * 44 + x) * 4
            a = small[s + 3] / 255.0
            if a == 0:
                continue
            k = ((y + o) * size + x + o) * 4
            for c in range(3):
                out[k + c] = int(small[s + c] * a + out[k + c] * (1 - a) + 0.5)
    return out


def shadow_image(half_width, half_length, scale, size=128):
    """A soft dark rounded rectangle of the kart's footprint on a square of 2 x scale metres;
    v runs from the kart's front (top of the image) to its back."""
    out = bytearray(size * size * 4)
    for y in range(size):
        for x in range(size):
            px = ((x + 0.5) / size * 2 - 1) * scale
            pz = ((y + 0.5) / size * 2 - 1) * scale
            dx = max(0.0, abs(px) - (half_width - 0.18))
            dz = max(0.0, abs(pz) - (half_length - 0.18))
            d = math.hypot(dx, dz) / 0.24
            a = 0.0 if d >= 1 else 0.62 * (1 - _smooth(d))
            out[(y * size + x) * 4 + 3] = int(a * 255 + 0.5)
    return out


# -- files -------------------------------------------------------------------------------------------

def _f(v):
    s = ("%.3f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def _v(p):
    return " ".join(_f(c) for c in p)


def kart_xml(k, info):
    c = CLASSES[k["cls"]]
    animated = k.get("animated", True)
    lines = ['<?xml version="1.0"?>',
             '<!-- Made by tools/make-karts.py; edit the generator, not this file. -->',
             '<kart version="2" name="%s" model-file="%s.b3d" icon-file="%s-icon.png"' % (k["name"], k["id"], k["id"]),
             '      minimap-icon-file="%s-minimap.png" shadow-file="%s-shadow.png"' % (k["id"], k["id"]),
             '      shadow-scale="%s" shadow-x-offset="0" shadow-y-offset="0"' % _f(info["shadow_scale"]),
             '      rgb="%s" groups="%s">' % (_v(k["rgb"]), k["groups"]),
             '  <!-- A %s kart. -->' % k["cls"]]
    if animated:
        a = FRAMES
        sw = ''
        if k.get("antenna"):
            sw = '\n              start-speed-weighted="%d" end-speed-weighted="%d"' % ANTENNA_FRAMES
        lines.append('  <animations left="%d" straight="%d" right="%d"\n'
                     '              start-winning="%d" start-winning-loop="%d" end-winning="%d"\n'
                     '              start-losing="%d" start-losing-loop="%d" end-losing="%d"\n'
                     '              start-explosion="%d" end-explosion="%d"\n'
                     '              start-jump="%d" start-jump-loop="%d" end-jump="%d" speed="25"%s/>'
                     % (a["left"], a["straight"], a["right"], a["start_winning"], a["start_winning_loop"],
                        a["end_winning"], a["start_losing"], a["start_losing_loop"], a["end_losing"],
                        a["start_losing"], a["end_losing"], a["start_jump"], a["start_jump_loop"], a["end_jump"],
                        sw))
    lines.append('  <engine power="%s" max-speed="%s"/>' % (c["power"], c["max_speed"]))
    lines.append('  <turn turn-radius="%s"/>' % c["turn"])
    lines.append('  <mass value="%d"/>' % c["mass"])
    lines.append('  <wheels radius="%s">' % _f(k["rr"]))
    for name in WHEELS:
        p = info["wheels"][name]
        r = k["rf"] if name.startswith("front") else k["rr"]
        phys = (p[0], r - 0.05, p[2])
        lines.append('    <%s model="wheel-%s.b3d" position="%s" physics-position="%s"/>'
                     % (name, name, _v(p), _v(phys)))
    lines.append('  </wheels>')
    lines.append('  <nitro-emitter>')
    lines.append('    <nitro-emitter-a position="%s"/>' % _v(info["nitro"][0]))
    lines.append('    <nitro-emitter-b position="%s"/>' % _v(info["nitro"][1]))
    lines.append('  </nitro-emitter>')
    if k.get("antenna"):
        lines.append('  <speed-weighted-objects>')
        lines.append('    <object model="%s-antenna.b3d" position="%s" strength-factor="0.04" speed-factor="1.5"/>'
                     % (k["id"], _v(info["antenna"])))
        lines.append('  </speed-weighted-objects>')
    lines.append('  <hat offset="%s"/>' % _v(info["hat"]))
    lines.append('  <sounds engine="%s"/>' % k["engine"])
    lines.append('</kart>')
    return "\n".join(lines) + "\n"


def materials_xml(k):
    i = k["id"]
    return ('<?xml version="1.0"?>\n'
            '<!-- Made by tools/make-karts.py. -->\n'
            '<materials>\n'
            '  <material name="%s-kart.png"/>\n'
            '  <material name="%s-wheel.png"/>\n'
            '  <material name="%s-shadow.png" alpha="true" light="false"/>\n'
            '</materials>\n' % (i, i, i))


def _write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def build_kart(k, out_dir):
    """Writes one kart folder; returns a few numbers for the log."""
    os.makedirs(out_dir, exist_ok=True)
    rng = random.Random(hash_seed(k["id"]))
    mesh, info = build_kart_mesh(k)
    animated = k.get("animated", True)
    if animated:
        add_keys(info)
        model = mesh.to_model(k["id"], "kart", k["id"] + "-kart.png", joint_roots(info),
                              frames=KEY_FRAMES[-1] + 1)
    else:
        # The static kart: only the head joint, without keys.
        for i, b in enumerate(mesh.bones):
            if b not in ("Head",):
                mesh.bones[i] = None
        model = mesh.to_model(k["id"], "kart", k["id"] + "-kart.png", head_only_joint(info))
    _write(os.path.join(out_dir, k["id"] + ".b3d"), model.to_bytes())

    w, h, atlas_px = atlas_texture(k, rng)
    png.write(os.path.join(out_dir, k["id"] + "-kart.png"), w, h, atlas_px)
    rim = (200, 202, 208) if k["cls"] != "heavy" else k["colours"]["accent"]
    ww, wh, wheel_px = wheel_texture(rim, rng)
    png.write(os.path.join(out_dir, k["id"] + "-wheel.png"), ww, wh, wheel_px)

    wheels = []
    for name in WHEELS:
        wm = wheel_mesh(k, name, k["id"] + "-wheel.png", rim)
        _write(os.path.join(out_dir, "wheel-%s.b3d" % name), wm.to_model("wheel", "wheel", k["id"] + "-wheel.png")
               .to_bytes())
        wheels.append((wm, info["wheels"][name]))
    extra = []
    sampler = Sampler(w, h, atlas_px)
    if k.get("antenna"):
        am, aj = antenna_model(k, k["id"] + "-kart.png")
        _write(os.path.join(out_dir, k["id"] + "-antenna.b3d"),
               am.to_model("antenna", "kart", k["id"] + "-kart.png", aj, frames=ANTENNA_FRAMES[1] + 1).to_bytes())
        extra.append((am, info["antenna"], sampler))

    lo, hi = mesh.bounds()
    half_w = max(abs(lo[0]), abs(hi[0]), k["track"] + k["wr"] / 2)
    half_l = max(abs(lo[2]), abs(hi[2]))
    info["shadow_scale"] = round(max(half_w, half_l) * 1.12, 2)
    png.write(os.path.join(out_dir, k["id"] + "-shadow.png"), 128, 128,
              shadow_image(half_w, half_l, info["shadow_scale"]), channels=4)

    icon, small = icon_images(mesh, wheels, sampler, Sampler(ww, wh, wheel_px), extra)
    png.write(os.path.join(out_dir, k["id"] + "-icon.png"), 128, 128, icon, channels=4)
    colour = tuple(int(c * 255) for c in k["rgb"])
    png.write(os.path.join(out_dir, k["id"] + "-minimap.png"), 64, 64, minimap_icon(small, colour), channels=4)

    with open(os.path.join(out_dir, "kart.xml"), "w", newline="\n") as f:
        f.write(kart_xml(k, info))
    with open(os.path.join(out_dir, "materials.xml"), "w", newline="\n") as f:
        f.write(materials_xml(k))
    return dict(vertices=len(mesh.positions), triangles=len(mesh.triangles),
                length=round(hi[2] - lo[2], 2), width=round(hi[0] - lo[0], 2), height=round(hi[1] - lo[1], 2))


def build_shared_models(models_dir):
    """The hat and the battle tire, with their textures, in the model folder."""
    os.makedirs(models_dir, exist_ok=True)
    rng = random.Random(hash_seed("models"))
    hat = hat_model()
    _write(os.path.join(models_dir, "christmas_hat.b3d"),
           hat.to_model("christmas_hat", "hat", "christmas_hat.png").to_bytes())
    w, h, px = hat_texture(rng)
    png.write(os.path.join(models_dir, "christmas_hat.png"), w, h, px)
    tire = tire_model()
    _write(os.path.join(models_dir, "tire.b3d"), tire.to_model("tire", "tire", "tire.png").to_bytes())
    w, h, px = wheel_texture((150, 150, 156), rng)
    png.write(os.path.join(models_dir, "tire.png"), w, h, px)
    return ["christmas_hat.b3d", "christmas_hat.png", "tire.b3d", "tire.png"]


def hash_seed(text):
    """A seed from a name that does not change between runs (Python's own hash does)."""
    h = 2166136261
    for ch in text.encode("utf-8"):
        h = ((h ^ ch) * 16777619) & 0xFFFFFFFF
    return h
