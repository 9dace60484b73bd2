#!/usr/bin/env python3
"""Generates the particle and rain images of the game as RGBA PNG files.

Usage: tools/make-particles.py [output folder]   (default: data/textures)

Every image is computed from fixed formulas and a fixed random seed, so a rerun writes
byte-identical files. Only the Python standard library is used.
"""
import math
import os
import random
import struct
import sys
import zlib


def write_png(path, width, height, pixels):
    """Writes 8-bit RGBA rows (a list of height lists of width (r, g, b, a) tuples)."""
    raw = bytearray()
    for row in pixels:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, a))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def clamp(v):
    return max(0, min(255, int(round(v))))


def value_noise(seed, size, cells):
    """A tileable smooth noise field of size x size values in [0, 1]."""
    rng = random.Random(seed)
    grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]

    def smooth(t):
        return t * t * (3 - 2 * t)

    field = []
    for y in range(size):
        row = []
        for x in range(size):
            fx, fy = x * cells / size, y * cells / size
            x0, y0 = int(fx), int(fy)
            tx, ty = smooth(fx - x0), smooth(fy - y0)
            x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
            top = grid[y0][x0] * (1 - tx) + grid[y0][x1] * tx
            bottom = grid[y1][x0] * (1 - tx) + grid[y1][x1] * tx
            row.append(top * (1 - ty) + bottom * ty)
        field.append(row)
    return field


def blob(size, inner, outer, seed, roughness, alpha_scale=1.0):
    """A round soft particle: colour from inner (centre) to outer (rim), alpha falling to 0 at
    the rim, broken up by noise."""
    noise = value_noise(seed, size, 8)
    pixels = []
    c = (size - 1) / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            d = math.hypot(x - c, y - c) / c
            n = noise[y][x]
            fall = max(0.0, 1.0 - d) ** 1.5
            alpha = fall * (1.0 - roughness + roughness * n) * alpha_scale
            t = min(1.0, d)
            color = [inner[i] * (1 - t) + outer[i] * t for i in range(3)]
            shade = 0.85 + 0.3 * n
            row.append((clamp(color[0] * shade), clamp(color[1] * shade), clamp(color[2] * shade), clamp(255 * alpha)))
        pixels.append(row)
    return pixels


def spark(size):
    """A bright star with four rays: sparks of explosions and zippers."""
    pixels = []
    c = (size - 1) / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            dx, dy = abs(x - c) / c, abs(y - c) / c
            d = math.hypot(dx, dy)
            core = max(0.0, 1.0 - d * 2.5)
            rays = max(0.0, 1.0 - dx * 8) * max(0.0, 1.0 - dy) + max(0.0, 1.0 - dy * 8) * max(0.0, 1.0 - dx)
            a = min(1.0, core + rays * 0.8)
            row.append((255, clamp(200 + 55 * core), clamp(90 + 165 * core), clamp(255 * a)))
        pixels.append(row)
    return pixels


def snowflake(size):
    """A white six-armed flake with a soft glow."""
    pixels = []
    c = (size - 1) / 2.0
    for y in range(size):
        row = []
        for x in range(size):
            px, py = (x - c) / c, (y - c) / c
            r = math.hypot(px, py)
            angle = math.atan2(py, px)
            # Distance to the nearest of the six arms.
            arm = abs(math.sin(3 * angle)) * r
            a = 0.0
            if r < 0.9:
                a = max(0.0, 1.0 - arm * 9) * (1.0 - r / 0.9)
            a = max(a, max(0.0, 1.0 - r * 3.0))
            a = min(1.0, a + 0.25 * max(0.0, 1.0 - r))
            row.append((235, 245, 255, clamp(255 * a)))
        pixels.append(row)
    return pixels


def rain(width, height, seed):
    """The rain rings' texture: thin bright streaks on a transparent ground; it repeats in both
    directions, and the rings scroll it downwards."""
    rng = random.Random(seed)
    alpha = [[0.0] * width for _ in range(height)]
    for _ in range(70):
        x = rng.randrange(width)
        y0 = rng.randrange(height)
        length = rng.randint(height // 10, height // 4)
        strength = 0.35 + 0.5 * rng.random()
        for k in range(length):
            y = (y0 + k) % height
            # Brighter at the head of the streak (its lower end), fading towards the tail.
            fade = (k + 1) / length
            alpha[y][x] = max(alpha[y][x], strength * fade)
            side = 0.35 * strength * fade
            alpha[y][(x + 1) % width] = max(alpha[y][(x + 1) % width], side)
    return [[(200, 215, 235, clamp(255 * a)) for a in row] for row in alpha]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "textures")
    os.makedirs(out, exist_ok=True)
    images = {
        "smoke.png": blob(64, (200, 200, 200), (120, 120, 125), 11, 0.6),
        "dust.png": blob(64, (196, 160, 110), (150, 115, 70), 12, 0.7),
        "mud.png": blob(64, (110, 80, 45), (70, 50, 30), 13, 0.5),
        "grass_bits.png": blob(64, (120, 190, 70), (60, 130, 40), 14, 0.8),
        "water_drop.png": blob(64, (220, 240, 255), (120, 170, 220), 15, 0.3),
        "fire.png": blob(64, (255, 240, 160), (230, 80, 20), 16, 0.5),
        "nitro.png": blob(64, (230, 245, 255), (60, 120, 255), 17, 0.4),
        "spark.png": spark(64),
        "snowflake.png": snowflake(64),
        "rain.png": rain(128, 256, 18),
    }
    for name in sorted(images):
        pixels = images[name]
        write_png(os.path.join(out, name), len(pixels[0]), len(pixels), pixels)


if __name__ == "__main__":
    main()
