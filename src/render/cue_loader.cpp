/*
 * Copies the cued tiles of 4-bit art, one cue after another, into consecutive bank tiles from 0,
 * unpacking each byte into two pixels.
 */
#include "render/cue_loader.h"

int32_t loadCuedTiles(PatternBank& bank, std::span<const uint8_t> art, std::span<const DplcEntry> cues) {
    int32_t next = 0;
    for (const DplcEntry& cue : cues) {
        for (int32_t k = 0; k < cue.tiles; ++k, ++next) {
            const TilePosition place = PatternBank::tilePosition(next);
            // The cue offset counts whole tiles: offset 3 with k 1 starts at byte 4 * 32 = 128.
            const size_t from = (size_t{cue.offset} + static_cast<size_t>(k)) * TILE_BYTES;
            for (int32_t row = 0; row < TILE_SIZE; ++row) {
                for (int32_t pair = 0; pair < TILE_SIZE / 2; ++pair) {
                    const size_t at = from + static_cast<size_t>(row * (TILE_SIZE / 2) + pair);
                    // Bytes past the end of the art read as 0, so those pixels come out as colour
                    // 0.
                    const uint8_t byte = at < art.size() ? art[at] : 0;
                    // The high nibble is the left pixel: byte 0x3A gives 3, then 10.
                    bank.image.setPixel(place.x + 2 * pair, place.y + row, byte >> 4);
                    bank.image.setPixel(place.x + 2 * pair + 1, place.y + row, byte & 0x0F);
                }
            }
        }
    }
    return next;
}
