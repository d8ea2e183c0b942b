// Truecolour to palette matching: hand-made cases for each rule, and the matcher checked
// against a slow per-pixel reference over many generated pictures.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "imagefiles/color_matching.h"
#include "video/color_word.h"

namespace {

// A pixel as handed to the matcher; alpha 0 makes it transparent, and any other alpha counts as
// opaque.
struct Rgba {
    uint8_t r, g, b, a;
};

// Fills the image row by row from pixels, so pixels must hold at least w * h entries; pixel (x, y)
// is entry y * w + x, stored as red, green, blue, alpha.
RgbaImage imageOf(int w, int h, const std::vector<Rgba>& pixels) {
    RgbaImage image;
    image.create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba& p = pixels[size_t(y * w + x)];
            uint8_t* out = image.at(x, y);
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    return image;
}

// Line l, colour c of this palette: distinct colours on the Genesis grid, all channels
// multiples of 32.
Rgb gridColour(int l, int c) { return Rgb{uint8_t(32 * (c % 8)), uint8_t(32 * (c / 8) + 64 * l), uint8_t(32 * l)}; }

std::array<Rgb, 64> gridPalette() {
    std::array<Rgb, 64> palette{};
    for (int i = 0; i < 64; ++i) palette[size_t(i)] = gridColour(i / 16, i % 16);
    return palette;
}

Rgba opaque(Rgb c) { return Rgba{c.red, c.green, c.blue, 255}; }

TEST(ColorMatching, HandMadeCases) {
    const std::array<Rgb, 64> palette = gridPalette();
    const Rgba clear{1, 2, 3, 0};
    // The same Genesis colour as line 1 colour 5, with the low bits of each channel set.
    const Rgb nearFive{uint8_t(gridColour(1, 5).red | 31), uint8_t(gridColour(1, 5).green | 31),
                       uint8_t(gridColour(1, 5).blue | 31)};
    // indices are the expected palette entries in pixel order; moved is the expected count of
    // opaque pixels that got no exact match.
    struct Case {
        std::string name;
        int width;
        int height;
        std::vector<Rgba> pixels;
        std::vector<uint8_t> indices;
        int64_t moved;
    };
    const std::vector<Case> cases = {
        {"exact on the genesis grid", 2, 1, {opaque(nearFive), opaque(gridColour(1, 9))}, {21, 25}, 0},
        // Line 2 colour 0 is exactly the pixel's colour, but opaque pixels never take colour 0.
        // Nothing else is exact, so the nearest wins: line 2 colours 1 and 8 are both 32 away,
        // and the lower entry is kept.
        {"colour 0 is never used", 1, 1, {opaque(gridColour(2, 0))}, {33}, 1},
        {"transparent pixels take the tile's line", 3, 1, {clear, opaque(gridColour(3, 7)), clear}, {48, 55, 48}, 0},
        {"tile of transparent pixels only", 2, 2, {clear, clear, clear, clear}, {0, 0, 0, 0}, 0},
        // Three pixels exact in line 1 outvote one exact in line 2; that one moves.
        {"fewest moved pixels pick the line",
         4,
         1,
         {opaque(gridColour(1, 3)), opaque(gridColour(1, 3)), opaque(gridColour(1, 4)), opaque(gridColour(2, 9))},
         {19, 19, 20, uint8_t(16 + 9)},
         1},
    };
    // The cases share one palette; the name tags each failure.
    for (const Case& c : cases) {
        const Result<MatchedImage> matched = matchToPalette(imageOf(c.width, c.height, c.pixels), palette);
        ASSERT_TRUE(matched) << c.name;
        EXPECT_EQ(matched->image.pixels, c.indices) << c.name;
        EXPECT_EQ(matched->moved, c.moved) << c.name;
    }
}

// Rows 0 to 7 form two 8 x 8 tiles and row 8 forms two 8 x 1 tiles, so the bottom row decides its
// lines apart from the rows above it.
TEST(ColorMatching, EachTileChoosesItsOwnLineAndTheKeyColourIsTransparent) {
    // 16 x 9: the left tile is in line 1, the right in line 3, the bottom row (tiles of one
    // pixel height) is key colour and one line 2 pixel.
    const std::array<Rgb, 64> palette = gridPalette();
    const Rgb key{255, 0, 255};
    std::vector<Rgba> pixels;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            // x = 12 falls in the right-hand bottom tile, so only that tile holds an opaque pixel.
            if (y == 8) pixels.push_back(x == 12 ? opaque(gridColour(2, 6)) : opaque(key));
            else pixels.push_back(opaque(gridColour(x < 8 ? 1 : 3, 1 + (x + y) % 15)));
        }
    MatchOptions options;
    options.colorKey = key;
    const Result<MatchedImage> matched = matchToPalette(imageOf(16, 9, pixels), palette, options);
    ASSERT_TRUE(matched);
    EXPECT_EQ(matched->moved, 0);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            int want = (x < 8 ? 16 : 48) + 1 + (x + y) % 15;
            if (y == 8) want = x < 8 ? 0 : x == 12 ? 38 : 32;
            ASSERT_EQ(matched->image.pixel(x, y), want) << x << "," << y;
        }
    // Without the key the magenta pixels are opaque and move.
    const Result<MatchedImage> unkeyed = matchToPalette(imageOf(16, 9, pixels), palette);
    ASSERT_TRUE(unkeyed);
    // Each of the 15 magenta pixels is counted as moved.
    EXPECT_EQ(unkeyed->moved, 15);
    // Opaque pixels never get colour 0 of a line, so the index modulo 16 is not 0.
    EXPECT_NE(unkeyed->image.pixel(0, 8) % 16, 0);
}

TEST(ColorMatching, EmptyImageIsRefused) {
    const std::array<Rgb, 64> palette = gridPalette();
    const Result<MatchedImage> matched = matchToPalette(RgbaImage{}, palette);
    EXPECT_FALSE(matched);
    EXPECT_EQ(matched.reason(), "empty image");
}

// The rules written out plainly: every pixel tried against every entry of every line.
MatchedImage referenceMatch(const RgbaImage& image, const std::array<Rgb, 64>& palette, const MatchOptions& options) {
    MatchedImage out;
    out.image.create(image.width, image.height);
    // Tiles start every 8 pixels; at the right and bottom edges std::min cuts them short, so a
    // 27-wide image ends in a 3-wide tile.
    for (int ty = 0; ty < image.height; ty += 8) {
        for (int tx = 0; tx < image.width; tx += 8) {
            int bestLine = 0;
            int64_t bestMoved = 0;
            uint64_t bestDistance = 0;
            // One candidate list per line, filled in tile row order and read back in the same
            // order below.
            std::vector<std::vector<int>> choice(4);
            for (int line = 0; line < 4; ++line) {
                int64_t moved = 0;
                uint64_t total = 0;
                for (int y = ty; y < std::min(ty + 8, image.height); ++y) {
                    for (int x = tx; x < std::min(tx + 8, image.width); ++x) {
                        const uint8_t* p = image.at(x, y);
                        const Rgb colour{p[0], p[1], p[2]};
                        // Transparent and key pixels take the line's colour 0 and add nothing to
                        // moved or distance.
                        if (p[3] == 0 || (options.colorKey && *options.colorKey == colour)) {
                            choice[size_t(line)].push_back(16 * line);
                            continue;
                        }
                        // exact keeps the first entry with the same colour word; nearest keeps the
                        // first entry with the smallest squared distance, because only a strictly
                        // smaller distance replaces it.
                        int exact = -1;
                        int nearest = -1;
                        uint32_t nearestDistance = 0;
                        // Starting at 1 leaves colour 0 out for opaque pixels.
                        for (int c = 1; c < 16; ++c) {
                            const Rgb e = palette[size_t(16 * line + c)];
                            if (exact < 0 && rgbToColorWord(e) == rgbToColorWord(colour)) exact = 16 * line + c;
                            const int dr = e.red - colour.red, dg = e.green - colour.green, db = e.blue - colour.blue;
                            // The largest value is 3 * 255 * 255 = 195075, well inside 32 bits.
                            const uint32_t d = uint32_t(dr * dr + dg * dg + db * db);
                            if (nearest < 0 || d < nearestDistance) {
                                nearest = 16 * line + c;
                                nearestDistance = d;
                            }
                        }
                        // An exact match wins even when another entry is closer in RGB.
                        choice[size_t(line)].push_back(exact >= 0 ? exact : nearest);
                        if (exact < 0) {
                            ++moved;
                            total += nearestDistance;
                        }
                    }
                }
                // line == 0 seeds the best; a later line wins only with fewer moved pixels, or as
                // many with a smaller summed distance, so full ties keep the lowest line.
                if (line == 0 || moved < bestMoved || (moved == bestMoved && total < bestDistance)) {
                    bestLine = line;
                    bestMoved = moved;
                    bestDistance = total;
                }
            }
            // Only the chosen line's moved count goes into the image total.
            out.moved += bestMoved;
            size_t k = 0;
            for (int y = ty; y < std::min(ty + 8, image.height); ++y)
                for (int x = tx; x < std::min(tx + 8, image.width); ++x) out.image.setPixel(x, y, choice[size_t(bestLine)][k++]);
        }
    }
    return out;
}

// The fixed seed makes every run draw the same 300 pictures.
TEST(ColorMatching, AgreesWithThePlainRulesOnGeneratedPictures) {
    std::mt19937 random(7);
    auto byte = [&] { return uint8_t(random() % 256); };
    for (int round = 0; round < 300; ++round) {
        std::array<Rgb, 64> palette{};
        for (Rgb& c : palette) c = Rgb{byte(), byte(), byte()};
        // Some entries share a Genesis colour with others, or repeat them exactly.
        for (int k = 0; k < 8; ++k) palette[random() % 64] = palette[random() % 64];
        // Sizes from 1 to 27 include images smaller than one tile and partial edge tiles.
        const int w = 1 + int(random() % 27);
        const int h = 1 + int(random() % 27);
        const Rgb key{byte(), byte(), byte()};
        std::vector<Rgba> pixels;
        for (int i = 0; i < w * h; ++i) {
            const Rgb entry = palette[random() % 64];
            // Cases 4 and 5 both take the default, so random opaque pixels are the most common
            // kind.
            switch (random() % 6) {
                case 0: pixels.push_back(opaque(entry)); break;
                // Flipping the low five bits of each channel gives a colour near a palette entry,
                // and alpha from 1 to 255 keeps it opaque.
                case 1: pixels.push_back(Rgba{uint8_t(entry.red ^ (random() % 32)), uint8_t(entry.green ^ (random() % 32)),
                                              uint8_t(entry.blue ^ (random() % 32)), uint8_t(1 + random() % 255)});
                    break;
                case 2: pixels.push_back(Rgba{byte(), byte(), byte(), 0}); break;
                case 3: pixels.push_back(opaque(key)); break;
                default: pixels.push_back(Rgba{byte(), byte(), byte(), 255}); break;
            }
        }
        MatchOptions options;
        // Key pixels are transparent only on even rounds; on odd rounds they are matched like any
        // other opaque pixel.
        if (round % 2 == 0) options.colorKey = key;
        const RgbaImage image = imageOf(w, h, pixels);
        const Result<MatchedImage> fast = matchToPalette(image, palette, options);
        const MatchedImage slow = referenceMatch(image, palette, options);
        ASSERT_TRUE(fast);
        ASSERT_EQ(fast->image.pixels, slow.image.pixels) << "round " << round;
        ASSERT_EQ(fast->moved, slow.moved) << "round " << round;
    }
}

}  // namespace
