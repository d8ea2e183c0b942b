#pragma once
// The sprite mappings model: up to 256 frames of up to 128 hardware sprite pieces.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/genesis_limits.h"
#include "model/piece.h"
#include "video/indexed_image.h"

enum class MappingFormat : uint8_t { S1 = 1, S2 = 2, S3 = 3 };

inline constexpr uint8_t FREE_SLOT = 255;        // fragmentCount of a frame slot not in use
inline constexpr uint8_t IMAGE_LINK_BANK = 128;  // pixels come from the pattern bank
inline constexpr uint8_t IMAGE_LINK_OWN = 255;   // pixels come from the fragment's own image

// What a loaded file held, for saves that keep it; defined with the file layouts.
struct MappingsSource;

// A piece of a frame: the fields a mappings file holds, and where its pixels come from.
struct MappingFragment : Piece {
    std::unique_ptr<IndexedImage> privateImage;
    uint8_t imageLink = IMAGE_LINK_BANK;  // 128 bank, 255 own image, 0-127 that fragment's image

    const Piece& fields() const { return *this; }
    void setFields(const Piece& piece) { static_cast<Piece&>(*this) = piece; }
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
    bool handMadeCues = false;     // edited entry by entry: edits of the pieces leave the list alone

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
