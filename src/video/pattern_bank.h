#pragma once
// The tile store standing for the Genesis video memory: 2048 tiles of 8 x 8 pixels.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "video/indexed_image.h"

inline constexpr int32_t TILE_SIZE = 8;    // pixels a side
inline constexpr int32_t TILE_BYTES = 32;  // in tile files: 8 rows of 4 bytes, left pixel in the high nibble
inline constexpr int32_t BANK_TILES = 2048;
inline constexpr int32_t BANK_WIDTH = 128;    // 16 tiles a row
inline constexpr int32_t BANK_HEIGHT = 1024;  // 128 rows of tiles

struct TilePosition {
    int32_t tile;  // the tile number reduced to 11 bits
    int32_t x;     // top-left pixel in the bank image
    int32_t y;
};

struct PatternBank {
    IndexedImage image;      // pixel values 0-15; created by the resource start-up
    int32_t tileCount = 0;   // tiles 0 .. tileCount - 1 are the loaded patterns
    std::unique_ptr<IndexedImage> sourceImage;  // last `pattern` image or tile sheet

    // Tile numbers wrap at 2048: tile t sits at ((t & 15) * 8, (t >> 4) * 8).
    static TilePosition tilePosition(int32_t t) {
        const int32_t reduced = t & (BANK_TILES - 1);
        return TilePosition{reduced, (reduced & 15) * 8, (reduced >> 4) * 8};
    }
};

// Stores count tiles of uncompressed tile data (32 bytes a tile, 8 rows of 4 bytes, the left
// pixel of a pair in the high nibble) into bank tiles first .. first + count - 1 (numbers
// wrap at 2048). Bytes past the end of the data read as 0.
void storeTiles(std::span<const uint8_t> data, int32_t count, PatternBank& bank, int32_t first = 0);

// Tiles first .. first + count - 1 of the bank as uncompressed tile data.
std::vector<uint8_t> encodeTiles(const PatternBank& bank, int32_t count, int32_t first = 0);
