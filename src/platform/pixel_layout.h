#pragma once
// Screen pixel layouts and the conversion of the indexed display frame into one of them.
// Pure code: no window is needed, so the tests check it byte for byte.

#include <cstdint>

#include "video/display_frame.h"

// The layouts the presentation can write. Values match the numbering used in the surface
// result codes; None means no layout was found yet.
enum class PixelLayout : int {
    None = 0,
    Bgr565 = 1,    // 16 bits: red 0-4, green 5-10, blue 11-15
    Rgb565 = 2,    // 16 bits: red 11-15, green 5-10, blue 0-4
    Xbgr8888 = 3,  // 32 bits: red 0-7, green 8-15, blue 16-23, 255 in 24-31
    Xrgb8888 = 4,  // 32 bits: red 16-23, green 8-15, blue 0-7, 255 in 24-31
};

// 2 or 4; 0 for None.
int bytesPerPixel(PixelLayout layout);

// The pixel value of one palette entry in the layout (0 for None).
uint32_t convertPixel(PixelLayout layout, const PaletteEntry& entry);

// Finds the layout of a screen format from its depth and channel masks: 0 and the layout,
// or the surface error code 80 (16 bits, not 5-6-5), 81 (32 bits, not one of the two
// orders) or 82 (any other depth).
int detectPixelLayout(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                      PixelLayout& layout);

// Writes the 320 x 240 frame through its palette into `pixels` (rows `pitch` bytes apart).
// With a scale above 1 every pixel becomes a scale x scale block. Pixels are stored
// as native-endian 16- or 32-bit values. Parts of the frame image missing from a smaller
// image are written as palette entry 0.
void convertFrame(const DisplayFrame& frame, PixelLayout layout, int scale, uint8_t* pixels, int pitch);
