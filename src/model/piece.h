#pragma once
// One hardware sprite piece as mappings hold it: its offset from the sprite's origin, its
// shape and its pattern word, with accessors for the word's fields.

#include <cstdint>
#include <optional>

#include "model/genesis_limits.h"

struct Piece {
    Piece() = default;
    Piece(int8_t y_, uint8_t shape_, uint16_t pattern_, int16_t x_, std::optional<uint16_t> twoPlayer_ = {})
        : y(y_), shape(shape_), pattern(pattern_), x(x_), twoPlayer(twoPlayer_) {}

    int8_t y = 0;          // pixels from the origin to the top edge
    uint8_t shape = 0;     // bits 3-2 width - 1, bits 1-0 height - 1, in 8-pixel cells
    uint16_t pattern = 0;  // priority, palette line, flips, first tile
    int16_t x = 0;         // pixels from the origin to the left edge
    // S2: the two-player word a file gave, kept only where it is not the one derived from the
    // pattern, and only while the pattern stays as it came (a save derives it otherwise).
    std::optional<uint16_t> twoPlayer;

    int width() const { return ((shape >> 2) & 3) + 1; }   // cells across, 1-4
    int height() const { return (shape & 3) + 1; }         // cells down, 1-4
    int tileCount() const { return width() * height(); }   // tiles it draws, column by column
    int tile() const { return pattern & PATTERN_TILE_MASK; }
    int paletteLine() const { return (pattern & PATTERN_LINE_MASK) >> PATTERN_LINE_SHIFT; }
    bool hflip() const { return (pattern & PATTERN_HFLIP) != 0; }
    bool vflip() const { return (pattern & PATTERN_VFLIP) != 0; }
    bool priority() const { return (pattern & PATTERN_PRIORITY) != 0; }

    // Tile numbers wrap at the 2048 tiles of video memory; lines are taken modulo 4.
    void setTile(int t) { pattern = static_cast<uint16_t>((pattern & PATTERN_FLAGS) | (t & PATTERN_TILE_MASK)); }
    void setPaletteLine(int line) {
        pattern = static_cast<uint16_t>((pattern & ~PATTERN_LINE_MASK) | ((line & 3) << PATTERN_LINE_SHIFT));
    }

    friend bool operator==(const Piece&, const Piece&) = default;
};
