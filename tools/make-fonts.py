#!/usr/bin/python3
"""Rasterises the game's fonts from DejaVu (Debian's fonts-dejavu-core) with FreeType.

Writes into data/fonts (or the folder given as the first argument):
- QvrFont.xml: the normal font, DejaVu Sans; its Latin page (Basic Latin, Latin-1, Latin
  Extended-A and common punctuation) and the includes QvrFont_greek_cyrillic.xml and
  QvrFont_hebrew.xml, one texture page each;
- BigDigitFont.xml: the race display's large digits and signs, DejaVu Sans Bold;
- title_font.xml: bold letters (capitals and lower case, with the accented ones of Latin-1 and
  Latin Extended-A, and the Hebrew letters), digits and punctuation for titles, DejaVu Sans Bold at half size, drawn twice
  as large through the texture's "scale". A title then never mixes in the normal font's letters.

Every glyph is white with its coverage in the alpha channel (8-bit grey and alpha PNG), so the
game tints it with the text colour. A glyph's rectangle spans the whole line height (ascender to
descender) and horizontally its advance (widened where ink reaches outside it), so glyphs of a line
share one baseline whatever the font's scale. The output is byte-identical on every run.

Needs python3-freetype and fonts-dejavu-core (tools/install-deps.sh installs both).
"""
import os
import struct
import sys
import zlib

import freetype

DEJAVU = "/usr/share/fonts/truetype/dejavu/"
# Free room around each glyph in the atlas, so that mip maps do not bleed neighbours into it.
PADDING = 4
# The game draws the title font with a kerning width of -18 (its glyphs stood apart for their
# outline): every title glyph advances that much further, which that kerning takes back.
TITLE_KERNING = 18


def png_grey_alpha(width, height, alpha):
    """A PNG of white pixels with the given alpha values (rows from the top)."""
    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    stride = width * 2
    raw = bytearray()
    previous = bytes(stride)
    for y in range(height):
        row = bytearray(stride)
        row[0::2] = b"\xff" * width
        row[1::2] = alpha[y * width:(y + 1) * width]
        # Filter "up" for rows that repeat the one above, "sub" otherwise: both cost little here.
        up = bytes((row[i] - previous[i]) & 0xFF for i in range(stride))
        sub = bytes((row[i] - (row[i - 2] if i >= 2 else 0)) & 0xFF for i in range(stride))
        if sum(1 for b in up if b) <= sum(1 for b in sub if b):
            raw.append(2)
            raw += up
        else:
            raw.append(1)
            raw += sub
        previous = bytes(row)
    header = struct.pack(">IIBBBBB", width, height, 8, 4, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


class Glyph:
    def __init__(self, char, width, bitmap, ink_x, ink_y, ink_w, ink_h, underhang, overhang):
        self.char = char
        self.width = width
        self.bitmap = bitmap
        self.ink_x, self.ink_y, self.ink_w, self.ink_h = ink_x, ink_y, ink_w, ink_h
        self.underhang = underhang
        self.overhang = overhang
        self.x = self.y = 0


def render(face_file, pixels, chars, extra_overhang=0):
    """The glyphs of the characters the face has, and the line's height."""
    face = freetype.Face(face_file)
    face.set_pixel_sizes(0, pixels)
    ascender = (face.size.ascender + 63) // 64
    descender = (-face.size.descender + 63) // 64
    height = ascender + descender
    glyphs = []
    for code in chars:
        if face.get_char_index(code) == 0:
            continue
        face.load_char(chr(code), freetype.FT_LOAD_RENDER | freetype.FT_LOAD_TARGET_NORMAL)
        slot = face.glyph
        bm = slot.bitmap
        advance = (slot.advance.x + 32) // 64
        left, top = slot.bitmap_left, slot.bitmap_top
        x0 = min(0, left) if bm.width else 0
        x1 = max(advance, left + bm.width) if bm.width else advance
        rows = []
        for r in range(bm.rows):
            rows.append(bytes(bm.buffer[r * bm.pitch:r * bm.pitch + bm.width]))
        # Ink above the ascender or below the descender is cut off (DejaVu has none in these sets).
        ink_y = ascender - top
        skip_top = max(0, -ink_y)
        rows = rows[skip_top:]
        ink_y = max(0, ink_y)
        rows = rows[:max(0, height - ink_y)]
        glyphs.append(Glyph(chr(code), x1 - x0, rows, left - x0, ink_y, bm.width, len(rows),
                            x0, advance - x1 + extra_overhang))
    return glyphs, height


def pack(glyphs, height, width):
    """Places the glyphs in rows; returns the atlas height (a power of two)."""
    x, y = PADDING, PADDING
    for g in glyphs:
        if x + g.width + PADDING > width:
            x = PADDING
            y += height + PADDING
        g.x, g.y = x, y
        x += g.width + PADDING
    used = y + height + PADDING
    atlas = 16
    while atlas < used:
        atlas *= 2
    return atlas


def atlas_png(glyphs, width, height):
    alpha = bytearray(width * height)
    for g in glyphs:
        for r, row in enumerate(g.bitmap):
            start = (g.y + g.ink_y + r) * width + g.x + g.ink_x
            alpha[start:start + len(row)] = row
    return png_grey_alpha(width, height, alpha)


def attribute(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def write_xml(path, lines):
    """Font description files are UTF-16 (the engine's reader takes 8-bit files byte by byte)."""
    text = '<?xml version="1.0" encoding="utf-16"?>\n' + "\n".join(lines) + "\n"
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def page(out, name, index, face_file, pixels, chars, atlas_width, scale=None, extra_overhang=0):
    """Writes one texture page and returns its description lines."""
    glyphs, height = render(DEJAVU + face_file, pixels, chars, extra_overhang)
    atlas_height = pack(glyphs, height, atlas_width)
    with open(os.path.join(out, name + ".png"), "wb") as f:
        f.write(atlas_png(glyphs, atlas_width, atlas_height))
    texture = '  <Texture index="%d" filename="%s.png" hasAlpha="true"' % (index, name)
    if scale is not None:
        texture += ' scale="%s"' % scale
    lines = [texture + "/>"]
    for g in glyphs:
        lines.append('  <c c="%s" r="%d,%d,%d,%d" u="%d" o="%d" i="%d"/>'
                     % (attribute(g.char), g.x, g.y, g.x + g.width, g.y + height,
                        g.underhang, g.overhang, index))
    return lines


def span(first, last):
    return list(range(first, last + 1))


PUNCTUATION = [0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E, 0x2022, 0x2026,
               0x2039, 0x203A, 0x20AC, 0x2122, 0xFFFD]
LATIN = span(0x20, 0x7E) + span(0xA0, 0xFF) + span(0x100, 0x17F) + PUNCTUATION
GREEK_CYRILLIC = span(0x370, 0x3FF) + span(0x400, 0x4FF)
HEBREW = [0x5BE] + span(0x5D0, 0x5EA) + span(0x5F0, 0x5F4) + [0x20AA]
DIGIT_SIGNS = [ord(c) for c in " 0123456789:/.,+-x%'!?"]
TITLE = [ord(c) for c in " !\"%&'()+,-./:?"] + span(0x30, 0x39) + span(0x41, 0x5A) \
    + [c for c in span(0xC0, 0xDE) if c != 0xD7] + span(0x61, 0x7A) \
    + [c for c in span(0xDF, 0xFF) if c != 0xF7] + span(0x100, 0x17F) + span(0x5D0, 0x5EA)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             "..", "data", "fonts")
    os.makedirs(out, exist_ok=True)

    normal = ["<font>"]
    normal += page(out, "QvrFont_latin", 0, "DejaVuSans.ttf", 30, LATIN, 1024)
    normal += ['  <include file="QvrFont_greek_cyrillic.xml"/>', '  <include file="QvrFont_hebrew.xml"/>',
               "</font>"]
    write_xml(os.path.join(out, "QvrFont.xml"), normal)
    write_xml(os.path.join(out, "QvrFont_greek_cyrillic.xml"),
              ["<font>"] + page(out, "QvrFont_greek_cyrillic", 1, "DejaVuSans.ttf", 30, GREEK_CYRILLIC, 1024)
              + ["</font>"])
    write_xml(os.path.join(out, "QvrFont_hebrew.xml"),
              ["<font>"] + page(out, "QvrFont_hebrew", 2, "DejaVuSans.ttf", 30, HEBREW, 512) + ["</font>"])

    write_xml(os.path.join(out, "BigDigitFont.xml"),
              ["<font>"] + page(out, "BigDigitFont", 0, "DejaVuSans-Bold.ttf", 48, DIGIT_SIGNS, 512)
              + ["</font>"])
    write_xml(os.path.join(out, "title_font.xml"),
              ["<font>"] + page(out, "title_font", 0, "DejaVuSans-Bold.ttf", 64, TITLE, 1024, scale="2",
                                extra_overhang=TITLE_KERNING) + ["</font>"])


if __name__ == "__main__":
    main()
