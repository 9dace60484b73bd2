#!/usr/bin/env python3
"""Generates the two normal maps of the water effect as baseline JPEG files.

Usage: tools/make-water-normals.py [output folder]   (default: data/textures)

The water program scrolls "waternormals.jpg" and "waternormals2.jpg" against each other over the
water surface, so both tile seamlessly: their height fields are sums of waves whose frequencies
are whole numbers of periods per image. A normal is stored as (n + 1) / 2 in red, green and blue
(x, y, z; z points out of the surface). The waves come from a fixed random seed and the JPEG
encoder below is plain Python (the standard library only), so a rerun writes byte-identical files.
"""
import heapq
import math
import os
import random
import struct
import sys

SIZE = 128
QUALITY = 90

# ---------------------------------------------------------------------------------------------
# Height fields and normals


def wave_set(seed, count, max_frequency, amplitude):
    """Random waves (kx, ky, amplitude, phase) with whole-number frequencies, so they tile."""
    rng = random.Random(seed)
    waves = []
    while len(waves) < count:
        kx = rng.randint(-max_frequency, max_frequency)
        ky = rng.randint(-max_frequency, max_frequency)
        if kx == 0 and ky == 0:
            continue
        # Longer waves are higher, as on real water.
        a = amplitude * rng.uniform(0.5, 1.0) / math.hypot(kx, ky)
        waves.append((kx, ky, a, rng.uniform(0.0, 2.0 * math.pi)))
    return waves


def normal_map(waves, size, strength):
    """RGB rows of the normal map of the height field sum(a * sin(2 pi (kx x + ky y) / size + phase))."""
    rows = []
    two_pi = 2.0 * math.pi
    for y in range(size):
        row = []
        for x in range(size):
            dx = dy = 0.0
            for kx, ky, a, phase in waves:
                c = a * math.cos(two_pi * (kx * x + ky * y) / size + phase) * two_pi
                dx += c * kx
                dy += c * ky
            nx, ny, nz = -dx * strength, -dy * strength, 1.0
            length = math.sqrt(nx * nx + ny * ny + nz * nz)
            row.append(tuple(int(round((v / length * 0.5 + 0.5) * 255.0)) for v in (nx, ny, nz)))
        rows.append(row)
    return rows


# ---------------------------------------------------------------------------------------------
# Baseline JPEG encoder: 8-bit YCbCr without subsampling, Huffman tables made for each image.

LUMA_QUANT = [
    16, 11, 10, 16, 24, 40, 51, 61,
    12, 12, 14, 19, 26, 58, 60, 55,
    14, 13, 16, 24, 40, 57, 69, 56,
    14, 17, 22, 29, 51, 87, 80, 62,
    18, 22, 37, 56, 68, 109, 103, 77,
    24, 35, 55, 64, 81, 104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101,
    72, 92, 95, 98, 112, 100, 103, 99,
]  # fmt: skip
CHROMA_QUANT = [
    17, 18, 24, 47, 99, 99, 99, 99,
    18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99,
    47, 66, 99, 99, 99, 99, 99, 99,
] + [99] * 32  # fmt: skip


def zigzag_order():
    """Row-major positions of the 64 coefficients in zigzag order."""
    order = []
    for s in range(15):
        cells = [(r, s - r) for r in range(8) if 0 <= s - r < 8]
        if s % 2 == 0:
            cells.reverse()  # even diagonals run from bottom-left to top-right
        order += [r * 8 + c for r, c in cells]
    return order


ZIGZAG = zigzag_order()


def scaled_table(base, quality):
    scale = 5000 // quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, (q * scale + 50) // 100)) for q in base]


# COS[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16)
COS = [[(math.sqrt(0.5) if u == 0 else 1.0) * 0.5 * math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)]
       for u in range(8)]  # fmt: skip


def fdct(block):
    """The 2-D DCT of 64 level-shifted samples (row-major), row-major coefficients."""
    rows = [[sum(c * v for c, v in zip(cu, block[r * 8:r * 8 + 8])) for cu in COS] for r in range(8)]
    out = [0.0] * 64
    for u in range(8):
        column = [rows[r][u] for r in range(8)]
        for v in range(8):
            out[v * 8 + u] = sum(c * s for c, s in zip(COS[v], column))
    return out


def magnitude(value):
    """The JPEG size category of a coefficient and its appended bits."""
    size = abs(value).bit_length()
    bits = value if value >= 0 else value + (1 << size) - 1
    return size, bits


def block_symbols(coefficients, previous_dc):
    """(symbol, extra bit count, extra bits) of one quantised block: its DC difference first."""
    size, bits = magnitude(coefficients[0] - previous_dc)
    symbols = [(size, size, bits)]
    run = 0
    for k in range(1, 64):
        value = coefficients[k]
        if value == 0:
            run += 1
            continue
        while run > 15:
            symbols.append((0xF0, 0, 0))
            run -= 16
        size, bits = magnitude(value)
        symbols.append(((run << 4) | size, size, bits))
        run = 0
    if run > 0:
        symbols.append((0x00, 0, 0))  # end of block
    return symbols


def huffman_table(frequencies):
    """(code counts per length 1-16, symbols in code order) for the given symbol frequencies.

    Code lengths come from a Huffman tree, then are limited to 16 bits the way the JPEG standard
    describes; a reserved symbol keeps every code from being all ones."""
    counts = dict(frequencies)
    counts[256] = 1  # reserved: its code is dropped at the end
    heap = [(f, s, [s]) for s, f in sorted(counts.items())]
    heapq.heapify(heap)
    depth = {s: 0 for s in counts}
    tie = 257
    while len(heap) > 1:
        f1, _, group1 = heapq.heappop(heap)
        f2, _, group2 = heapq.heappop(heap)
        for s in group1 + group2:
            depth[s] += 1
        heapq.heappush(heap, (f1 + f2, tie, group1 + group2))
        tie += 1
    bits = [0] * 64
    for s, d in depth.items():
        bits[d] += 1
    for i in range(63, 16, -1):
        while bits[i] > 0:
            j = i - 2
            while bits[j] == 0:
                j -= 1
            bits[i] -= 2
            bits[i - 1] += 1
            bits[j + 1] += 2
            bits[j] -= 1
    i = 16
    while bits[i] == 0:
        i -= 1
    bits[i] -= 1  # the reserved symbol's code, the longest
    # Symbols by increasing original depth (ties by value); the reserved one, deepest of all, goes.
    ordered = sorted((s for s in counts if s != 256), key=lambda s: (depth[s], s))
    return bits[1:17], ordered


def huffman_codes(table):
    """Symbol -> (code, length) of a table in the DHT form."""
    lengths, symbols = table
    codes = {}
    code = 0
    k = 0
    for length in range(1, 17):
        for _ in range(lengths[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def write(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.count += length
        while self.count >= 8:
            self.count -= 8
            byte = (self.acc >> self.count) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0x00)  # a data byte 0xFF is followed by 0 so it is no marker
        self.acc &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.write((1 << (8 - self.count)) - 1, 8 - self.count)


def segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


def encode_jpeg(rows, quality):
    """Baseline JPEG bytes of RGB rows (each dimension a multiple of 8)."""
    height, width = len(rows), len(rows[0])
    tables = [scaled_table(LUMA_QUANT, quality), scaled_table(CHROMA_QUANT, quality)]
    planes = ([], [], [])
    for row in rows:
        for r, g, b in row:
            planes[0].append(0.299 * r + 0.587 * g + 0.114 * b - 128.0)
            planes[1].append(-0.168736 * r - 0.331264 * g + 0.5 * b)
            planes[2].append(0.5 * r - 0.418688 * g - 0.081312 * b)

    # Quantised blocks in scan order, interleaved Y, Cb, Cr per 8 x 8 unit.
    units = []
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            unit = []
            for c in range(3):
                plane = planes[c]
                block = [plane[(by + y) * width + bx + x] for y in range(8) for x in range(8)]
                coefficients = fdct(block)
                q = tables[0 if c == 0 else 1]
                unit.append([int(round(coefficients[z] / q[z])) for z in ZIGZAG])
            units.append(unit)

    symbols = []
    previous = [0, 0, 0]
    for unit in units:
        for c in range(3):
            symbols.append((c, block_symbols(unit[c], previous[c])))
            previous[c] = unit[c][0]

    # Table 0 serves luma, table 1 both chroma components.
    frequencies = [[{}, {}], [{}, {}]]  # [dc/ac][table]
    for c, block in symbols:
        t = 0 if c == 0 else 1
        for i, (symbol, _, _) in enumerate(block):
            kind = frequencies[0 if i == 0 else 1][t]
            kind[symbol] = kind.get(symbol, 0) + 1
    huff = [[huffman_table(frequencies[k][t]) for t in range(2)] for k in range(2)]
    codes = [[huffman_codes(huff[k][t]) for t in range(2)] for k in range(2)]

    writer = BitWriter()
    for c, block in symbols:
        t = 0 if c == 0 else 1
        for i, (symbol, size, bits) in enumerate(block):
            code, length = codes[0 if i == 0 else 1][t][symbol]
            writer.write(code, length)
            if size:
                writer.write(bits, size)
    writer.flush()

    out = b"\xff\xd8"
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    for t in range(2):
        out += segment(0xDB, bytes([t]) + bytes(tables[t][z] for z in ZIGZAG))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for k in range(2):
        for t in range(2):
            lengths, ordered = huff[k][t]
            out += segment(0xC4, bytes([(k << 4) | t]) + bytes(lengths) + bytes(ordered))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    out += bytes(writer.out) + b"\xff\xd9"
    return out


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "data", "textures")
    os.makedirs(out, exist_ok=True)
    images = {
        # Broad swell for the first map, finer chop for the second.
        "waternormals.jpg": normal_map(wave_set(31, 9, 4, 0.9), SIZE, 0.12),
        "waternormals2.jpg": normal_map(wave_set(32, 14, 9, 0.5), SIZE, 0.12),
    }
    for name in sorted(images):
        with open(os.path.join(out, name), "wb") as f:
            f.write(encode_jpeg(images[name], QUALITY))


if __name__ == "__main__":
    main()
