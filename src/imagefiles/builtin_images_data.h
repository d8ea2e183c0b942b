#pragma once
// The byte blocks that tools/make_builtin_images generates into builtin_images_data.cpp.
// Use builtin_images.h instead of this header.

#include <cstddef>
#include <cstdint>

struct EmbeddedBlock {
    const uint8_t* data;
    size_t size;
};

inline constexpr int EMBEDDED_IMAGE_COUNT = 6;

// GIF streams in the order of BuiltinImage.
extern const EmbeddedBlock EMBEDDED_IMAGES[EMBEDDED_IMAGE_COUNT];
// 95 records of 16 bytes: left, top, right, bottom of codes 32-126, little-endian int32.
extern const EmbeddedBlock EMBEDDED_GLYPH_TABLE;
