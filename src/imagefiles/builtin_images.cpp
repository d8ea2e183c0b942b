/*
 * Hands out built-in GIF data and the small font's glyph table as spans over embedded blocks.
 */
#include "imagefiles/builtin_images.h"

#include "imagefiles/builtin_images_data.h"

std::span<const uint8_t> builtinImageData(BuiltinImage image) {
    const auto index = static_cast<int>(image);
    // Guards against casts of values outside the enumeration.
    if (index < 0 || index >= EMBEDDED_IMAGE_COUNT) return {};
    const EmbeddedBlock& block = EMBEDDED_IMAGES[index];
    return {block.data, block.size};
}

std::span<const uint8_t> smallFontGlyphTable() {
    return {EMBEDDED_GLYPH_TABLE.data, EMBEDDED_GLYPH_TABLE.size};
}
