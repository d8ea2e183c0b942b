#!/usr/bin/env python3
"""Writes the input files of the editor's golden-image tests (run it in this folder).

palette.bin  64 Genesis colour words (big-endian 0000 BBB0 GGG0 RRR0), the four palette lines
             grey, red, green and blue ramps (entry 0 of each line black).
tiles.tlp    24 uncompressed 8 x 8 tiles, 4 bits a pixel, left pixel in the high nibble.
             Tile t: pixel (x, y) = 1 + (x + y + t) % 15, except the top-left 4 x 2 corner,
             which is 0 (transparent), so flips show; the file thus starts with a zero word
             and is never taken for Nemesis data.
frames.s2    S2 mappings with three frames: four fragments of different shapes, flips,
             palette lines and priority; one fragment; an empty frame (loads disabled).
"""
import struct


def word(blue, green, red):
    return (blue << 9) | (green << 5) | (red << 1)


palette = []
for line in range(4):
    for k in range(16):
        i = k // 2  # channel value 0-7
        palette.append([word(i, i, i), word(i // 2, i // 2, 7), word(i // 2, 7, i // 2), word(7, i // 2, i // 2)][line] if k else 0)
with open("palette.bin", "wb") as f:
    f.write(b"".join(struct.pack(">H", w) for w in palette))

tiles = bytearray()
for t in range(24):
    for y in range(8):
        row = [0 if (x < 4 and y < 2) else 1 + (x + y + t) % 15 for x in range(8)]
        tiles += bytes((row[2 * b] << 4) | row[2 * b + 1] for b in range(4))
with open("tiles.tlp", "wb") as f:
    f.write(tiles)


def pattern(tile, line=0, hflip=False, vflip=False, priority=False):
    return tile | (hflip << 11) | (vflip << 12) | (line << 13) | (priority << 15)


frames = [
    [  # (y, shape, pattern, x)
        (-16, 0x05, pattern(0), -40),
        (-16, 0x0F, pattern(4, line=1, hflip=True), -8),
        (8, 0x0C, pattern(8, line=2, vflip=True, priority=True), -40),
        (20, 0x03, pattern(12, line=3, hflip=True, vflip=True), 30),
    ],
    [(-8, 0x05, pattern(16), -8)],
    [],
]
records = []
for pieces in frames:
    record = struct.pack(">H", len(pieces))
    for y, shape, pat, x in pieces:
        two_player = (pat & 0xF800) | ((pat >> 1) & 0x03FF)
        record += struct.pack(">bBHHh", y, shape, pat, two_player, x)
    records.append(record)
table = b""
offset = 2 * len(frames)
for record in records:
    table += struct.pack(">H", offset)
    offset += len(record)
with open("frames.s2", "wb") as f:
    f.write(table + b"".join(records))
