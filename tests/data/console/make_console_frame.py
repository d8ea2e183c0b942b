#!/usr/bin/env python3
"""Writes console_frame.txt: the expected picture of one console frame, drawn here from the
console's layout rules independently of the C++ code.

Scene (see tests/console/console_draw_test.cpp): a 320 x 240 screen of index 7; the output
holds four lines at the bottom of the 28 rows, the command line is ">grid" with the caret
shown. Glyphs come from the test's synthetic font: code c (33-126) sets pixel (x, y),
x and y below 7, when bit (x + y) % 7 of c is set; the blank sets none.

Legend: '.' index 7 (untouched), '#' index 254 (output), '@' index 255 (command line).
"""
import os

WIDTH, HEIGHT = 320, 240
grid = [['.'] * WIDTH for _ in range(HEIGHT)]


def glyph_pixel(code, x, y):
    if code == 32 or x >= 7 or y >= 7:
        return False
    return (code >> ((x + y) % 7)) & 1 == 1


def draw_row(text, y, mark):
    text = text.ljust(38)
    assert len(text) == 38
    for column, ch in enumerate(text):
        left = 8 + 8 * column
        for gy in range(8):
            for gx in range(8):
                if glyph_pixel(ord(ch), gx, gy) and 0 <= y + gy < HEIGHT:
                    grid[y + gy][left + gx] = mark


output = [''] * 24 + ['first line.', 'second line, a bit longer than the', 'first one.', 'done.']
rows = (240 - 16) // 8
assert rows == 28 and len(output) == rows
top = 240 - 8 * rows - 16
for r, text in enumerate(output):
    draw_row(text, top + 8 * r, '#')
draw_row('>grid_', 240 - 16, '@')

path = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'console_frame.txt')
with open(path, 'w') as f:
    for line in grid:
        f.write(''.join(line) + '\n')
