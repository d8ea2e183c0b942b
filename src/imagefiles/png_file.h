#pragma once
// PNG files, through libspng. Reading gives indexed files as indices plus their palette
// (with each entry's alpha from tRNS) and every other kind (greyscale, greyscale with
// alpha, truecolour, truecolour with alpha, 1 to 16 bits a sample) as 8-bit RGBA.
// Writing makes 8-bit indexed files.

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "imagefiles/decoded_image.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"

inline constexpr int32_t PNG_MAX_DIMENSION = 65535;  // and at most MAX_IMAGE_PIXELS pixels in all

// The 8-byte signature every PNG file starts with.
bool hasPngSignature(std::span<const uint8_t> data);

// Decodes a whole PNG held in memory. A Failure says why: not a PNG, a width or height
// above PNG_MAX_DIMENSION or more than MAX_IMAGE_PIXELS pixels, image data too short for
// the image's size (checked before the pixels are allocated, so memory stays bounded by
// the input), a palette index past the palette, or libspng's own reason for a corrupt or
// truncated file (one without its IEND chunk included). Gamma and colour-space chunks are
// not applied; 16-bit samples are rounded to 8 bits.
Result<DecodedImage> parsePng(std::span<const uint8_t> data);

// An 8-bit indexed, non-interlaced PNG of the image with a PLTE of the given colours and,
// when transparentIndex >= 0, a tRNS that makes that entry fully transparent (and no other).
// The same input always gives the same bytes. Empty when the image is empty or larger than
// PNG_MAX_DIMENSION, the palette has no entries or more than 256, a pixel names an entry
// past it, or transparentIndex lies outside it.
std::vector<uint8_t> encodePng(const IndexedImage& image, std::span<const Rgb> palette, int transparentIndex = -1);
