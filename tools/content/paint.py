"""A small RGBA canvas that draws anti-aliased shapes given as signed distance functions.

A shape is a function (x, y) -> distance in pixels from its outline (negative inside). The
canvas blends a colour over every pixel near or inside the shape, with one pixel of soft edge,
so icons and model textures get clean outlines without supersampling. Pure Python, no state
outside the canvas: the same calls give the same bytes.
"""
import math

from . import png


def clamp01(v):
    return 0.0 if v < 0.0 else 1.0 if v > 1.0 else v


class Canvas:
    def __init__(self, w, h, background=(0, 0, 0, 0)):
        self.w = w
        self.h = h
        bg = [c / 255.0 for c in background]
        self.px = [list(bg) for _ in range(w * h)]

    def shape(self, sdf, colour, box=None, soft=1.0):
        """Blends `colour` ((r, g, b, a) 0-255, or a function (x, y) -> colour) over the pixels
        inside `sdf`. `box` (x0, y0, x1, y1) limits the pixels visited."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        fixed = None if callable(colour) else [c / 255.0 for c in colour]
        for y in range(y0, y1):
            for x in range(x0, x1):
                cx, cy = x + 0.5, y + 0.5
                d = sdf(cx, cy)
                cover = clamp01(0.5 - d / soft)
                if cover <= 0.0:
                    continue
                c = fixed or [v / 255.0 for v in colour(cx, cy)]
                self._blend(y * self.w + x, c, cover * c[3])

    def _blend(self, i, c, a):
        dst = self.px[i]
        out_a = a + dst[3] * (1.0 - a)
        if out_a <= 0.0:
            return
        for k in range(3):
            dst[k] = (c[k] * a + dst[k] * dst[3] * (1.0 - a)) / out_a
        dst[3] = out_a

    def fill(self, colour):
        f = colour if callable(colour) else (lambda x, y: colour)
        for y in range(self.h):
            for x in range(self.w):
                c = f(x + 0.5, y + 0.5)
                self.px[y * self.w + x] = [v / 255.0 for v in c]

    def outlined(self, sdf, colour, outline=(40, 28, 24, 255), width=2.0, box=None):
        """The shape with a dark rim `width` pixels wide around it (icons stay readable on any
        background)."""
        self.shape(lambda x, y: sdf(x, y) - width, outline, box)
        self.shape(sdf, colour, box)

    def to_png(self):
        raw = bytearray()
        for p in self.px:
            raw += bytes(int(round(clamp01(v) * 255)) for v in p)
        return png.encode(self.w, self.h, bytes(raw), channels=4)

    def write(self, path):
        with open(path, "wb") as f:
            f.write(self.to_png())


# -- distance functions ------------------------------------------------------------------------

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    # Not exact away from the outline, but exact enough for the one-pixel edge.
    def f(x, y):
        dx, dy = (x - cx) / rx, (y - cy) / ry
        k = math.hypot(dx, dy)
        if k == 0:
            return -min(rx, ry)
        return (k - 1.0) * min(rx, ry)
    return f


def rect(x0, y0, x1, y1, r=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def f(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return f


def segment(ax, ay, bx, by, r):
    dx, dy = bx - ax, by - ay
    ll = dx * dx + dy * dy or 1e-9

    def f(x, y):
        t = clamp01(((x - ax) * dx + (y - ay) * dy) / ll)
        return math.hypot(x - ax - dx * t, y - ay - dy * t) - r
    return f


def polygon(points):
    n = len(points)

    def f(x, y):
        d = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            ll = dx * dx + dy * dy or 1e-9
            t = clamp01(((x - ax) * dx + (y - ay) * dy) / ll)
            d = min(d, math.hypot(x - ax - dx * t, y - ay - dy * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * dx / (by - ay):
                inside = not inside
        return -d if inside else d
    return f


def ring(cx, cy, r, half_width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - half_width


def arc(cx, cy, r, half_width, a0, a1):
    """Part of a ring between the angles a0 and a1 (radians, y down, counted from +x towards +y),
    with round ends."""
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0, a1)]

    def f(x, y):
        a = math.atan2(y - cy, x - cx)
        while a < a0:
            a += 2 * math.pi
        if a <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - half_width
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - half_width
    return f


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def star(cx, cy, r_out, r_in, points=5, turn=-math.pi / 2):
    pts = []
    for k in range(points * 2):
        r = r_out if k % 2 == 0 else r_in
        a = turn + math.pi * k / points
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return polygon(pts)


# -- colour helpers ----------------------------------------------------------------------------

def mix(c0, c1, t):
    t = clamp01(t)
    return tuple(int(round(a + (b - a) * t)) for a, b in zip(c0, c1))


def shade(c, f):
    return tuple(min(255, int(round(v * f))) for v in c[:3]) + tuple(c[3:])


def radial(cx, cy, r, inner, outer, hx=0.0, hy=0.0):
    """A round gradient from `inner` at (cx + hx, cy + hy) to `outer` at distance r: a lit ball."""
    return lambda x, y: mix(inner, outer, math.hypot(x - cx - hx, y - cy - hy) / r)
