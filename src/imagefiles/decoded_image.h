#pragma once
// One picture type for every image reader (PNG, BMP, GIF), and the reader that picks the
// format by the file's first bytes rather than by its name.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "imagefiles/rgba_image.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"

// Exactly one of indexed and rgba is set.
struct DecodedImage {
    // Files with a colour table: the pixels as indices, every one below colors.size(). The
    // image's colorKey is the first entry with alpha 0 (-1 when there is none).
    std::optional<IndexedImage> indexed;
    std::vector<Rgb> colors;
    std::vector<uint8_t> alpha;  // one per entry of colors: 0 transparent ... 255 opaque
    // Truecolour and greyscale files.
    std::optional<RgbaImage> rgba;
    std::string kind;  // what was read, e.g. "indexed png, 4 bits"
};

// A PNG, BMP or GIF file, told apart by its signature. GIF files give their whole 256-entry
// table (the decoder does not say how long the file's table was) and a reason that only
// says the file was refused.
Result<DecodedImage> decodeImage(std::span<const uint8_t> data);

// True when the data starts as a PNG, BMP or GIF file does (tile data rarely does, and a
// caller that also takes tiles tries decodeImage before it decides).
bool hasImageSignature(std::span<const uint8_t> data);
