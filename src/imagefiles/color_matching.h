#pragma once
// Truecolour pictures brought onto the 64 Genesis colours: each 8 x 8 tile takes the one
// palette line that fits its pixels best, as tiles must on the console.

#include <cstdint>
#include <optional>
#include <span>

#include "common/result.h"
#include "imagefiles/rgba_image.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"

struct MatchedImage {
    IndexedImage image;  // indices 0-63: palette line * 16 + colour
    int64_t moved = 0;   // opaque pixels whose colour is in no entry they could use
};

struct MatchOptions {
    std::optional<Rgb> colorKey;  // pixels of exactly this colour count as transparent too
};

// Tiles are the 8 x 8 squares from the image's top-left corner (smaller at the right and
// bottom edges). A pixel is transparent when its alpha is 0 (or it has the key colour);
// every other pixel is opaque, whatever its alpha. For each tile and each line, every
// opaque pixel takes one of the line's colours 1-15 (colour 0 is transparent on the
// console): an entry of the same Genesis colour (both reduced to 3 bits a channel, as
// colour words store them) if there is one, else the nearest by squared RGB distance
// (ties to the lower entry). The tile keeps the line with the fewest moved pixels, then
// the smallest total distance, then the lowest number; its transparent pixels become
// colour 0 of that line, and a tile with no opaque pixel is all index 0. Fails only for
// an empty image.
Result<MatchedImage> matchToPalette(const RgbaImage& image, std::span<const Rgb, 64> genesisColours,
                                    const MatchOptions& options = {});
