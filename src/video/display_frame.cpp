/*
 * Sets up a 320 x 240 frame and an opaque black palette, then writes, reads and bulk-loads palette
 * entries by index, ignoring any index outside 0-255.
 */
#include "video/display_frame.h"

DisplayFrame::DisplayFrame() {
    image.create(SCREEN_WIDTH, SCREEN_HEIGHT);
    for (auto& entry : palette) entry = PaletteEntry{0, 0, 0, 255};
}

void DisplayFrame::setColor(int index, int red, int green, int blue) {
    if (index < 0 || index > 255) return;
    palette[static_cast<size_t>(index)] = PaletteEntry{static_cast<uint8_t>(red), static_cast<uint8_t>(green),
                                                       static_cast<uint8_t>(blue), 255};
}

Rgb DisplayFrame::getColor(int index) const {
    // Out of range gives the default Rgb, black.
    if (index < 0 || index > 255) return {};
    const PaletteEntry& e = palette[static_cast<size_t>(index)];
    return Rgb{e.red, e.green, e.blue};
}

void DisplayFrame::loadColors(const uint8_t* records, int count) {
    if (records == nullptr) return;
    // The cap keeps reads within the 256 entries; a count of zero or less loads nothing.
    if (count > 256) count = 256;
    // Records step 4 bytes; the fourth is skipped and alpha is always 255.
    for (int i = 0; i < count; ++i) setColor(i, records[4 * i], records[4 * i + 1], records[4 * i + 2]);
}
