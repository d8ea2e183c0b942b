#pragma once
// Draws frames of sprite mappings from the pattern bank the way the Genesis puts its
// sprite list on screen: column-major tiles, whole-piece flips, palette lines, colour 0
// transparent, fragment 0 in front.

#include <cstdint>
#include <optional>

#include "model/sprite_mappings.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"

// The editor values the renderer reads.
struct RenderSettings {
    int32_t originX = 160;  // where the mappings' (0, 0) sits on the target
    int32_t originY = 120;
    int32_t paletteLineOffset = 0;  // 0-3, added to every fragment's palette line (keys A and Z)
};

// flipMode values of drawTile.
inline constexpr int FLIP_NONE = 0;
inline constexpr int FLIP_BOTH = 1;
inline constexpr int FLIP_HORIZONTAL = 2;
inline constexpr int FLIP_VERTICAL = 3;

// A fragment's box on the target, both corners included.
struct FragmentBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const FragmentBox&) const = default;
};

// Draws bank tile `tile` (wrapped at 2048) at (x + offsetX, y + offsetY): colour 0 is
// transparent, colours 1-15 become paletteLine * 16 + colour. Clipped at every edge.
void drawTile(const PatternBank& bank, int32_t x, int32_t y, int32_t tile, int flipMode, IndexedImage& target,
              int32_t offsetX, int32_t offsetY, int paletteLine);

// Draws frame frameIndex with every fragment shifted by (offsetX, offsetY) from the origin.
// Nothing is drawn when no mappings are loaded or the frame is disabled, empty or free.
// Allocates nothing.
void drawMappingFrame(const SpriteMappings& mappings, const PatternBank& bank, int frameIndex, IndexedImage& target,
                      int32_t offsetX, int32_t offsetY, const RenderSettings& settings);

// The box of a fragment around the origin, ignoring flips and offsets; nothing for indices
// outside the frame and fragment slots.
std::optional<FragmentBox> fragmentBox(const SpriteMappings& mappings, int frameIndex, int fragmentIndex,
                                       const RenderSettings& settings);
// The same box for a piece at (x, y) of the given shape.
FragmentBox fragmentBox(int32_t x, int32_t y, uint8_t shape, const RenderSettings& settings);
