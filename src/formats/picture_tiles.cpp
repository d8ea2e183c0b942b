/*
 * Turns images into Genesis tile data. patternImage decodes image bytes into indexed pixels,
 * matching truecolour images to the current 64 colours. takeImageColours copies an indexed
 * picture's own colours into the palette. convertImageToTiles and imageTileData both walk
 * TILE_SIZE-square tiles row by row and pack pixel indices within a single palette line, the first
 * into a PatternBank and the second into raw bytes. They differ in how they treat index 0 and
 * indices of 64 and up.
 */
#include "formats/picture_tiles.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "imagefiles/color_matching.h"
#include "imagefiles/decoded_image.h"

namespace {

constexpr int INTERFACE_COLORS_END = 128;  // indices 64-127 end the conversion silently
}  // namespace

// A partial tile column or row at the right or bottom edge is dropped by the integer division.
TileConversion convertImageToTiles(const IndexedImage& source, PatternBank& bank) {
    const int32_t tilesAcross = source.width / TILE_SIZE;
    const int32_t tilesDown = source.height / TILE_SIZE;
    int32_t t = 0;
    for (int32_t ty = 0; ty < tilesDown; ++ty) {
        for (int32_t tx = 0; tx < tilesAcross; ++tx) {
            const int32_t left = tx * TILE_SIZE;
            const int32_t top = ty * TILE_SIZE;
            // The highest index below 64 picks the palette line; indices of 128 and up are
            // passed over here and fail the line test below.
            int highest = 0;
            for (int32_t r = 0; r < TILE_SIZE; ++r) {
                for (int32_t c = 0; c < TILE_SIZE; ++c) {
                    const int p = source.pixel(left + c, top + r);
                    if (p >= GENESIS_COLORS && p < INTERFACE_COLORS_END) return TileConversion::StoppedSilently;
                    if (p < GENESIS_COLORS) highest = std::max(highest, p);
                }
            }
            // base is the first index of the line that holds highest. For example, highest 37
            // gives base 32, and every pixel must then lie in 32..47, index 0 included, or the
            // tile fails.
            const int base = highest - highest % 16;
            const TilePosition place = PatternBank::tilePosition(t);
            // Counting continues from the tile number that tilePosition returns, which may differ
            // from the one asked for.
            t = place.tile;
            // Pixels stored before a bad one stay in the bank; the tile is not counted.
            for (int32_t r = 0; r < TILE_SIZE; ++r) {
                for (int32_t c = 0; c < TILE_SIZE; ++c) {
                    const int p = source.pixel(left + c, top + r);
                    if (p < base || p >= base + 16) return TileConversion::MixedPaletteLines;
                    bank.image.setPixel(place.x + c, place.y + r, p - base);
                }
            }
            ++t;
            ++bank.tileCount;
        }
    }
    return TileConversion::Complete;
}

// Only red, green and blue of each entry are taken; the fourth field is dropped.
std::array<Rgb, GENESIS_COLORS> genesisColours(const GenesisPalette& palette) {
    std::array<Rgb, GENESIS_COLORS> colours{};
    for (int i = 0; i < GENESIS_COLORS; ++i) {
        const PaletteEntry& e = palette[static_cast<size_t>(i)];
        colours[static_cast<size_t>(i)] = Rgb{e.red, e.green, e.blue};
    }
    return colours;
}

Result<PatternImage> patternImage(std::span<const uint8_t> bytes, const GenesisPalette& palette,
                                  const std::optional<Rgb>& colorKey) {
    Result<DecodedImage> decoded = decodeImage(bytes);
    if (!decoded) return fail(decoded.reason());
    PatternImage picture;
    if (decoded->indexed) {
        picture.image = std::move(*decoded->indexed);
        picture.colors = std::move(decoded->colors);
        picture.alpha = std::move(decoded->alpha);
        if (colorKey) {
            for (uint8_t& p : picture.image.pixels) {
                // A pixel whose colour equals the key moves to the first index of its
                // LINE_COLORS-sized line. Indices past the colour list are left alone.
                if (p < picture.colors.size() && picture.colors[p] == *colorKey) p = static_cast<uint8_t>(p - p % LINE_COLORS);
            }
        }
        return picture;
    }
    // Truecolour: each pixel takes the nearest of the current 64 colours.
    MatchOptions options;
    options.colorKey = colorKey;
    const auto colours = genesisColours(palette);
    Result<MatchedImage> matched = matchToPalette(*decoded->rgba, colours, options);
    if (!matched) return fail(matched.reason());
    picture.image = std::move(matched->image);
    picture.moved = matched->moved;
    picture.truecolour = true;
    return picture;
}

std::vector<int> takeImageColours(const PatternImage& picture, GenesisPalette& palette) {
    std::vector<int> lines;
    // A truecolour picture is already matched to the palette, so it gives no colours and no lines.
    if (picture.truecolour) return lines;
    std::array<bool, GENESIS_COLORS / LINE_COLORS> used{};
    for (const uint8_t p : picture.image.pixels) {
        // A line counts as used only when some pixel takes a colour other than the line's first
        // index. Indices of 64 and up are ignored.
        if (p < GENESIS_COLORS && p % LINE_COLORS != 0) used[static_cast<size_t>(p / LINE_COLORS)] = true;
    }
    for (int line = 0; line < GENESIS_COLORS / LINE_COLORS; ++line) {
        if (!used[static_cast<size_t>(line)]) continue;
        lines.push_back(line);
        // The whole line is copied, stopping at the end of the image's colour list. Each entry
        // gets 255 as its fourth field.
        for (int i = line * LINE_COLORS; i < (line + 1) * LINE_COLORS && i < static_cast<int>(picture.colors.size()); ++i) {
            const Rgb& c = picture.colors[static_cast<size_t>(i)];
            palette[static_cast<size_t>(i)] = PaletteEntry{c.red, c.green, c.blue, 255};
        }
    }
    return lines;
}

Result<std::vector<uint8_t>> imageTileData(const IndexedImage& image) {
    if (image.width % TILE_SIZE != 0 || image.height % TILE_SIZE != 0) {
        return fail("the image must be in a size dividable by 8 such as 8 x 8 or 16 x 32");
    }
    std::vector<uint8_t> data;
    data.reserve(image.pixels.size() / 2);
    for (int32_t top = 0; top < image.height; top += TILE_SIZE) {
        for (int32_t left = 0; left < image.width; left += TILE_SIZE) {
            int highest = 0;
            for (int32_t r = 0; r < TILE_SIZE; ++r) {
                for (int32_t c = 0; c < TILE_SIZE; ++c) highest = std::max<int>(highest, image.pixel(left + c, top + r));
            }
            // Here an index of 64 or more fails with a reason, where convertImageToTiles would
            // stop silently.
            if (highest >= GENESIS_COLORS) {
                return fail("index " + std::to_string(highest) + " at tile (" + std::to_string(left) + ", " +
                            std::to_string(top) + ") lies outside the 64 genesis colours");
            }
            const int base = highest - highest % LINE_COLORS;
            for (int32_t r = 0; r < TILE_SIZE; ++r) {
                for (int32_t c = 0; c < TILE_SIZE; c += 2) {
                    // Colour 0 of any line is transparent and stays colour 0.
                    const int a = image.pixel(left + c, top + r);
                    const int b = image.pixel(left + c + 1, top + r);
                    // A pixel at a line's first index passes even below base and packs as 0. Any
                    // other pixel below base fails. No pixel can lie above the line, because base
                    // comes from the tile's highest index.
                    const bool mixed = (a % LINE_COLORS != 0 && a < base) || (b % LINE_COLORS != 0 && b < base);
                    if (mixed) {
                        return fail("the tile at (" + std::to_string(left) + ", " + std::to_string(top) +
                                    ") uses more than one palette line");
                    }
                    // Two pixels go into each byte, the left one in the high nibble, so each row
                    // of a tile adds TILE_SIZE / 2 bytes.
                    data.push_back(static_cast<uint8_t>((a % LINE_COLORS == 0 ? 0 : a - base) << 4 |
                                                        (b % LINE_COLORS == 0 ? 0 : b - base)));
                }
            }
        }
    }
    return data;
}

