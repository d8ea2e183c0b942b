#!/usr/bin/env python3
"""Writes the end-to-end fixtures and the pictures and file the session must produce.

palette.bin      raw palette: 32 big-endian colour words (palette lines 0 and 1)
tiles.tlp        uncompressed tiles: 16 tiles of 32 bytes; tile 0 blank, so the file
                 does not start like compressed data
expected_out.smp the S2 mappings after the session's edits
expected_1x.png  the editor picture after the edits, overlays off and console hidden
expected_2x.png  the same with every pixel doubled

The pictures are computed here from the fixtures by the drawing rules (column-major
tiles, horizontal flip of the whole piece and of each tile, colour 0 transparent, colour
words scaled by 16), independently of the program.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

# Palette line 0: greys (a wrong line shows up as grey); line 1: distinct colours.
LINE0 = [(n << 8) | (n << 4) | n for n in (0, 2, 4, 6, 8, 10, 12, 14, 14, 12, 10, 8, 6, 4, 2, 0)]
LINE1 = [0x000, 0x00E, 0x0E0, 0xE00, 0x0EE, 0xE0E, 0xEE0, 0x246, 0x642, 0x468,
         0x864, 0x2A8, 0x8A2, 0xC4A, 0xAC4, 0x4CA]
WORDS = LINE0 + LINE1


def tile_pixel(tile, x, y):
    return 0 if tile == 0 else (x + 3 * y + tile) % 16


def tile_bytes():
    out = bytearray()
    for tile in range(16):
        for y in range(8):
            for x in range(0, 8, 2):
                out.append(tile_pixel(tile, x, y) << 4 | tile_pixel(tile, x + 1, y))
    return bytes(out)


def rgb_of_word(word):
    return ((word & 15) * 16, ((word >> 4) & 15) * 16, ((word >> 8) & 15) * 16)


# The fragment after the edits: default (shape 0x0F, tile 0, at 0, 0) then F (shape 0x0E:
# 4 wide, 3 high), Q (horizontal flip), R (tile 1), B (palette line 1), E (priority),
# Right three times and Down twice.
X, Y, SHAPE, PATTERN = 3, 2, 0x0E, 0xA801
ORIGIN = (160, 120)
BACKGROUND = (0, 52, 76)


def picture():
    width_tiles = ((SHAPE >> 2) & 3) + 1
    height_tiles = (SHAPE & 3) + 1
    line = (PATTERN >> 13) & 3
    hflip = bool(PATTERN & 0x800)
    vflip = bool(PATTERN & 0x1000)
    base = PATTERN & 0x7FF
    pixels = [[BACKGROUND] * 320 for _ in range(240)]
    px, py = ORIGIN[0] + X, ORIGIN[1] + Y
    for c in range(width_tiles):
        for r in range(height_tiles):
            tile = (base + c * height_tiles + r) % 2048
            sc = width_tiles - 1 - c if hflip else c
            sr = height_tiles - 1 - r if vflip else r
            for ty in range(8):
                for tx in range(8):
                    colour = tile_pixel(tile, 7 - tx if hflip else tx, 7 - ty if vflip else ty)
                    if colour == 0:
                        continue
                    sx, sy = px + 8 * sc + tx, py + 8 * sr + ty
                    if 0 <= sx < 320 and 0 <= sy < 240:
                        pixels[sy][sx] = rgb_of_word(WORDS[16 * line + colour])
    return pixels


def write_png(path, rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    with open(os.path.join(HERE, "palette.bin"), "wb") as f:
        f.write(b"".join(struct.pack(">H", w) for w in WORDS))
    with open(os.path.join(HERE, "tiles.tlp"), "wb") as f:
        f.write(tile_bytes())
    two_player = (PATTERN & 0xF800) | ((PATTERN >> 1) & 0x03FF)
    with open(os.path.join(HERE, "expected_out.smp"), "wb") as f:
        f.write(struct.pack(">HH", 2, 1))
        f.write(struct.pack(">bBHHh", Y, SHAPE, PATTERN, two_player, X))
    rows = picture()
    write_png(os.path.join(HERE, "expected_1x.png"), rows)
    doubled = [[px for px in row for _ in (0, 1)] for row in rows for _ in (0, 1)]
    write_png(os.path.join(HERE, "expected_2x.png"), doubled)


if __name__ == "__main__":
    main()
