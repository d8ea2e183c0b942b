#pragma once
// Pictures cut into tiles: a GIF, BMP or PNG file read as indices into the 64 Genesis colours,
// and cut into 8 x 8 tiles of one palette line each, into the tile store or as tile data.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "model/sprite_object.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"

enum class TileConversion {
    Complete,          // every tile converted
    StoppedSilently,   // a tile used an index 64-127; the tiles before it stay
    MixedPaletteLines, // a tile's pixels lie in more than one palette line
};

// Cuts the image (width and height multiples of 8) into tiles 0, 1, ... of the bank in
// row-major order, storing each pixel minus its tile's palette line base, and adds one to
// tileCount per tile converted. Tile numbers wrap at 2048.
TileConversion convertImageToTiles(const IndexedImage& source, PatternBank& bank);

// A picture ready to be cut into tiles: indices 0-63 for the Genesis palette (a truecolour
// file is matched to the display's current 64 colours), and the colours an indexed file
// brings for the display palette.
struct PatternImage {
    IndexedImage image;
    std::vector<Rgb> colors;  // empty for a truecolour file
    std::vector<uint8_t> alpha;  // one per entry of colors: 0 transparent ... 255 opaque
    int64_t moved = 0;        // truecolour pixels that took the nearest colour
    bool truecolour = false;
};

// A PNG, BMP or GIF picture told apart by content; a reason naming the kind of file when it
// cannot be read. colorKey: an image colour that counts as transparent (a truecolour pixel of
// that colour becomes index 0, an indexed one colour 0 of its palette line).
Result<PatternImage> patternImage(std::span<const uint8_t> bytes, const GenesisPalette& palette,
                                  const std::optional<Rgb>& colorKey);

// Takes the colours of an indexed picture into the palette lines its opaque pixels use (and
// no others, so art drawn for one line leaves the other lines as loaded); returns the lines.
std::vector<int> takeImageColours(const PatternImage& picture, GenesisPalette& palette);

// The picture's whole 8 x 8 tiles in row-major order as uncompressed tile data (each pixel
// less its tile's palette line base); a reason when the size is no multiple of 8, a pixel
// lies outside the 64 Genesis colours or a tile mixes palette lines (colour 0 of any line is
// transparent and belongs to none).
Result<std::vector<uint8_t>> imageTileData(const IndexedImage& image);

