#pragma once
// The generated sprite art the compression benchmarks measure: 64 KiB of tiles.

#include <cstdint>
#include <random>
#include <vector>

namespace bench {

inline constexpr int SPRITE_CELLS = 4;  // sprites of 4 x 4 tiles (32 x 32 pixels)
inline constexpr int SPRITES = 128;     // 2048 tiles, 64 KiB of tile data

// Shaded, outlined blobs on a transparent background with a little dithering and a few
// highlight pixels, cut into tiles column by column as sprite pieces are stored.
inline std::vector<uint8_t> makeSpriteCorpus() {
    std::mt19937 random(20240611);
    const auto pick = [&](unsigned n) { return static_cast<int>(random() % n); };
    std::vector<uint8_t> tiles;
    tiles.reserve(SPRITES * SPRITE_CELLS * SPRITE_CELLS * 32);
    constexpr int SIZE = SPRITE_CELLS * 8;
    for (int s = 0; s < SPRITES; ++s) {
        uint8_t pixels[SIZE][SIZE] = {};
        const int cx = 12 + pick(9), cy = 12 + pick(9);
        const int rx = 6 + pick(9), ry = 6 + pick(9);
        const int base = 1 + pick(10), outline = 15, highlight = 14;
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                const int dx = x - cx, dy = y - cy;
                const int d = dx * dx * ry * ry + dy * dy * rx * rx;
                const int r2 = rx * rx * ry * ry;
                if (d > r2) continue;
                int shade = base + ((dx + dy + 16) / 8) % 3;  // bands of shading
                if (((x + y) & 1) && ((dx + dy + 16) % 8 == 0)) shade = base + 3;  // dithered seams
                if (d * 10 > r2 * 8) shade = outline;
                pixels[y][x] = static_cast<uint8_t>(shade);
            }
        }
        for (int h = 0; h < 4; ++h) pixels[cy - ry / 2 + pick(3)][cx - rx / 2 + pick(3)] = highlight;
        for (int tx = 0; tx < SPRITE_CELLS; ++tx) {
            for (int ty = 0; ty < SPRITE_CELLS; ++ty) {
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; x += 2) {
                        const uint8_t* row = pixels[ty * 8 + y];
                        tiles.push_back(static_cast<uint8_t>(row[tx * 8 + x] << 4 | row[tx * 8 + x + 1]));
                    }
                }
            }
        }
    }
    return tiles;
}

}  // namespace bench
