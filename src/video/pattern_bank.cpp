/*
 * Converts between tile data, 32 bytes a tile with two 4-bit pixels in each byte, and the pattern
 * bank's image. storeTiles unpacks bytes into pixels at each tile's bank position, and encodeTiles
 * packs them back in the same order. Storing a range and then encoding it returns the stored bytes
 * when every pixel is 0-15.
 */
#include "video/pattern_bank.h"

#include <algorithm>

void storeTiles(std::span<const uint8_t> data, int32_t count, PatternBank& bank, int32_t first) {
    size_t at = 0;
    for (int32_t i = first; i < first + count; ++i) {
        const TilePosition place = PatternBank::tilePosition(i);
        for (int32_t r = 0; r < TILE_SIZE; ++r) {
            for (int32_t b = 0; b < TILE_SIZE / 2; ++b, ++at) {
                // at runs on across tiles, so data shorter than count * 32 bytes leaves the
                // remaining pixels 0.
                const uint8_t byte = at < data.size() ? data[at] : 0;
                // E.g. byte 0x3A gives pixel 3 at x and pixel 10 at x + 1.
                bank.image.setPixel(place.x + 2 * b, place.y + r, byte >> 4);
                bank.image.setPixel(place.x + 2 * b + 1, place.y + r, byte & 0x0F);
            }
        }
    }
}

std::vector<uint8_t> encodeTiles(const PatternBank& bank, int32_t count, int32_t first) {
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(std::max(count, 0)) * TILE_BYTES);
    for (int32_t i = first; i < first + count; ++i) {
        const TilePosition place = PatternBank::tilePosition(i);
        for (int32_t r = 0; r < TILE_SIZE; ++r) {
            for (int32_t b = 0; b < TILE_SIZE / 2; ++b) {
                const uint8_t left = bank.image.pixel(place.x + 2 * b, place.y + r);
                const uint8_t right = bank.image.pixel(place.x + 2 * b + 1, place.y + r);
                // The left pixel goes in the high nibble, which matches the order storeTiles
                // reads.
                bytes.push_back(static_cast<uint8_t>((left << 4) + right));
            }
        }
    }
    return bytes;
}
