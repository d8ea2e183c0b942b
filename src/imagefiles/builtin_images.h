#pragma once
// The interface pictures carried inside the program as GIF data, decoded from memory.
// Their artwork lives in assets/ and tools/make_builtin_images.cpp.

#include <cstdint>
#include <span>

enum class BuiltinImage : uint8_t {
    FontSheet,      // 128 x 128; index 0 glyph pixels, index 1 transparent
    PaletteMarker,  // 4 x 4; index 247, corners 0
    PaletteMap,     // 64 x 16; 4 x 4 cell of column c, row L holds L * 16 + c
    AimMark,        // 320 x 240; 252 with the cross at x 160 / y 120 and marks in 248-251
    TitlePicture,   // 312 x 168; index 255 transparent
    Grid,           // 336 x 256; 245 on x % 16 == 0 and y % 16 == 8, 252 elsewhere
};

inline constexpr int SMALL_FONT_SPACING = 6;  // trims 3 columns off each 14-wide glyph box

// The GIF stream of a built-in image; empty for a value outside the enumeration.
std::span<const uint8_t> builtinImageData(BuiltinImage image);
// The small font's glyph table: 95 records of 16 bytes (left, top, right, bottom of the
// box of codes 32-126 on the font sheet, little-endian signed 32-bit).
std::span<const uint8_t> smallFontGlyphTable();
