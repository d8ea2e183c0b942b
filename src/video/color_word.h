#pragma once
// Genesis colour words: 16 bits, red in bits 0-3, green 4-7, blue 8-11, stored big-endian.

#include <cstdint>

#include "video/display_frame.h"

// Each whole nibble times 16, so channels run 0-240 in steps of 16 (0x0EEE -> 224 each).
constexpr Rgb colorWordToRgb(uint16_t word) {
    return Rgb{static_cast<uint8_t>((word & 0x0F) * 16), static_cast<uint8_t>(((word >> 4) & 0x0F) * 16),
               static_cast<uint8_t>(((word >> 8) & 0x0F) * 16)};
}

// The top three bits of each channel in bits 1-3 of its nibble, truncated, never rounded.
constexpr uint16_t rgbToColorWord(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>((((blue >> 4) & 0x0E) << 8) | (((green >> 4) & 0x0E) << 4) | ((red >> 4) & 0x0E));
}

constexpr uint16_t rgbToColorWord(Rgb color) { return rgbToColorWord(color.red, color.green, color.blue); }
