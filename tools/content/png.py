"""A small deterministic PNG writer (8-bit RGB or RGBA, no interlacing)."""
import os
import struct
import sys
import zlib


def _chunk(tag, data):
    body = tag + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def encode(width, height, pixels, channels=3):
    """Returns the bytes of a PNG image.

    `pixels` is a bytes-like object of width * height * channels values, rows from the top.
    Rows are stored unfiltered: filtering in pure Python costs more time than it saves bytes.
    """
    if channels not in (3, 4):
        raise ValueError("channels must be 3 or 4")
    stride = width * channels
    if len(pixels) != stride * height:
        raise ValueError("pixel data has the wrong size")
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        raw += pixels[y * stride:(y + 1) * stride]
    colour_type = 2 if channels == 3 else 6
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + _chunk(b"IEND", b""))


def write(path, width, height, pixels, channels=3):
    with open(path, "wb") as f:
        f.write(encode(width, height, pixels, channels))


def write_outputs(outputs, data=None):
    """Writes each (path relative to the data folder, function giving its bytes) below `data`
    (the first command-line argument, else the repository's data/) and prints each path."""
    if data is None:
        data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
            os.path.dirname(os.path.abspath(__file__)), "..", "..", "data")
    for relative, make in outputs:
        path = os.path.join(os.path.abspath(data), relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(make())
        print(relative)
