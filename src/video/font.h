#pragma once
// Bitmap fonts: a glyph sheet and the box of each character 32-126 on it.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "video/indexed_image.h"

struct GlyphBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;   // exclusive
    int32_t bottom = 0;  // exclusive
};

struct Font {
    std::array<GlyphBox, 96> glyphs{};  // code 32 + i; entry 95 unused
    IndexedImage sheet;                 // its colorKey marks pixels outside every glyph
    int32_t spaceWidth = 0;
    int32_t lineHeight = 0;
    int32_t trim = 0;  // columns cut from both sides of every box

    // Takes a decoded sheet and 95 glyph records of 16 bytes (left, top, right, bottom as
    // little-endian 32-bit values). Nothing when the table is short or the sheet empty.
    static std::unique_ptr<Font> create(IndexedImage sheet, std::span<const uint8_t> glyphTable, int spacing);

    // Draws one character in one colour; returns the x of the next character.
    // Codes outside 32-126 draw nothing and return x.
    int32_t drawChar(IndexedImage& target, int32_t x, int32_t y, int code, int colour) const;
    // Draws text: "\r" returns to x, "\n" moves down lineHeight, blanks advance.
    void drawText(IndexedImage& target, int32_t x, int32_t y, std::string_view text, int colour) const;
    // How far drawText advances the pen over one line of text.
    int32_t textWidth(std::string_view text) const;
};
