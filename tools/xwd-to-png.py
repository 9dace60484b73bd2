#!/usr/bin/env python3
"""Converts an X window dump (xwd, 24/32 bits per pixel TrueColor) to PNG and prints the spread
(standard deviation, 0 to 1) of its grey values, so that window tests can keep and judge pictures
without an image library. Usage: xwd -root -display :N | xwd-to-png.py OUT.png"""
import struct
import sys
import zlib


def main():
    data = sys.stdin.buffer.read()
    if len(data) < 100:
        sys.exit("xwd-to-png: no window dump on standard input")
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14], fields[15], fields[16]
    ncolors = fields[19]
    if bits_per_pixel not in (24, 32):
        sys.exit("xwd-to-png: %d bits per pixel are not handled" % bits_per_pixel)
    start = header_size + ncolors * 12
    step = bits_per_pixel // 8
    endian = "<" if byte_order == 0 else ">"

    def shift(mask):
        s = 0
        while mask and not mask & 1:
            mask >>= 1
            s += 1
        return s

    rs, gs, bs = shift(red_mask), shift(green_mask), shift(blue_mask)
    rows = []
    total = total2 = 0.0
    for y in range(height):
        line = data[start + y * bytes_per_line:start + y * bytes_per_line + width * step]
        row = bytearray(b"\0")
        for x in range(width):
            chunk = line[x * step:(x + 1) * step]
            if step == 3:
                chunk += b"\0"
            (p,) = struct.unpack(endian + "I", chunk)
            r, g, b = (p & red_mask) >> rs, (p & green_mask) >> gs, (p & blue_mask) >> bs
            row += bytes((r, g, b))
            grey = (0.299 * r + 0.587 * g + 0.114 * b) / 255.0
            total += grey
            total2 += grey * grey
        rows.append(bytes(row))
    n = max(1, width * height)
    mean = total / n
    print("%.4f" % max(0.0, total2 / n - mean * mean) ** 0.5)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
