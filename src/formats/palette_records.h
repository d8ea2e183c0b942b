#pragma once
// Genesis palettes as bytes: the pointer records games keep in ROM, colour words at an
// offset, and raw palette files. Pure functions; the palette commands sit on top.
//
// Pointer record (8 bytes, big-endian): 0 source offset (32 bits), 4 destination word (low
// byte / 2 = first palette entry), 6 size word (low byte n: 2n + 2 colours).
// Colour word: 16 bits, red in bits 1-3, green 5-7, blue 9-11 (see video/color_word.h).

#include <cstdint>
#include <span>
#include <vector>

#include "common/result.h"
#include "video/display_frame.h"

inline constexpr int64_t ROM_PALETTE_RECORD_SIZE = 8;
inline constexpr int ROM_PALETTE_MAX_COLORS = 128;  // colours one record may load
inline constexpr int ROM_PALETTE_MAX_BEGIN = 64;    // a record may start at entry 64 but not past it

struct RomPaletteRecord {
    uint32_t source = 0;  // where the colour words are
    int begin = 0;        // first palette entry they go to
    int count = 0;        // how many (at most ROM_PALETTE_MAX_COLORS)
};

// The record at offset; a reason when it does not lie wholly in the data or starts past
// entry 64.
Result<RomPaletteRecord> parseRomPaletteRecord(std::span<const uint8_t> data, int64_t offset);

// `count` colour words from offset on; words past the end of the data read as 0 (black).
std::vector<uint16_t> readColorWords(std::span<const uint8_t> data, int64_t offset, int count);

// The colour words of palette entries begin .. begin + count - 1, big-endian; positions past
// entry 63 repeat entry 63's word (entries before `begin` are never read).
std::vector<uint8_t> encodeColorWords(std::span<const PaletteEntry> palette, int begin, int count);
