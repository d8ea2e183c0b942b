#pragma once
// The sprite mappings model: up to 256 frames of up to 128 hardware sprite pieces.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "video/indexed_image.h"

enum class MappingFormat : uint8_t { S1 = 1, S2 = 2, S3 = 3 };

inline constexpr int MAX_FRAMES = 256;
inline constexpr int MAX_FRAGMENTS = 128;
inline constexpr uint8_t FREE_SLOT = 255;        // fragmentCount of a frame slot not in use
inline constexpr uint8_t IMAGE_LINK_BANK = 128;  // pixels come from the pattern bank
inline constexpr uint8_t IMAGE_LINK_OWN = 255;   // pixels come from the fragment's own image

// What a loaded file held, for saves that keep it; defined with the file layouts.
struct MappingsSource;

// The fields of a fragment that a mappings file holds, plus the S2 two-player word a file
// gave for the current pattern (kept until the pattern changes; else derived on save).
struct FragmentFields {
    int8_t y = 0;
    uint8_t shape = 0;
    uint16_t pattern = 0;
    int16_t x = 0;
    uint16_t twoPlayer = 0;
    bool keepsTwoPlayer = false;

    friend bool operator==(const FragmentFields&, const FragmentFields&) = default;
};

struct MappingFragment {
    int8_t y = 0;           // pixels from the origin to the top edge
    uint8_t shape = 0;      // bits 3-2 width - 1, bits 1-0 height - 1, in 8-pixel cells
    uint16_t pattern = 0;   // priority, palette line (14-13), vflip, hflip, first tile (10-0)
    int16_t x = 0;          // pixels from the origin to the left edge
    std::unique_ptr<IndexedImage> privateImage;
    uint8_t imageLink = IMAGE_LINK_BANK;  // 128 bank, 255 own image, 0-127 that fragment's image
    uint16_t twoPlayer = 0;       // the two-player word a file gave, while keepsTwoPlayer
    bool keepsTwoPlayer = false;

    FragmentFields fields() const { return FragmentFields{y, shape, pattern, x, twoPlayer, keepsTwoPlayer}; }
    void setFields(const FragmentFields& f) {
        y = f.y;
        shape = f.shape;
        pattern = f.pattern;
        x = f.x;
        twoPlayer = f.twoPlayer;
        keepsTwoPlayer = f.keepsTwoPlayer;
    }
};

// y 0, shape 0x0F (4 x 4 cells), pattern 0, x 0, tiles from the bank.
inline MappingFragment defaultFragment() {
    MappingFragment fragment;
    fragment.shape = 0x0F;
    return fragment;
}

// One DPLC (dynamic pattern load cue) entry: copy `tiles` tiles (1-16) of the art, from art
// tile `offset` (0-4095), into video memory after the tiles the entries before it copied.
struct DplcEntry {
    uint8_t tiles = 1;
    uint16_t offset = 0;
    friend bool operator==(const DplcEntry&, const DplcEntry&) = default;
};

struct MappingFrame {
    uint8_t fragmentCount = FREE_SLOT;  // 1-128 in use, 255 free
    std::array<MappingFragment, MAX_FRAGMENTS> fragments{};
    uint8_t disabled = 0;  // not drawn, saved as an empty frame, fragments kept
    std::string label;        // the frame's label in an assembly file; empty when it has none
    int32_t sourceRecord = -1;  // the record of the loaded file it came from, or -1
    // The frame's DPLC list, when cues are loaded: what the game loads before drawing it.
    bool hasCues = false;
    std::vector<DplcEntry> cues;
    std::string cueLabel;          // its label in an assembly DPLC file
    int32_t cueSourceRecord = -1;  // its record in the loaded DPLC file

    bool inUse() const { return fragmentCount != FREE_SLOT; }
};

struct SpriteMappings {
    std::array<MappingFrame, MAX_FRAMES> frames{};
    uint16_t frameCount = 0;
    MappingFormat format = MappingFormat::S1;
    int32_t currentFrame = 0;
    int32_t currentFragment = 0;

    // Loaded exactly when frame slot 0 is in use.
    bool loaded() const { return frames[0].inUse(); }
};
