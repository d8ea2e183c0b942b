#include "editor/overlays.h"

#include <algorithm>
#include <cstdint>

#include "editor/view_settings.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"

namespace {
// Positions far off the canvas draw nothing; keep the arithmetic inside 32 bits.
int32_t offsetPosition(int32_t origin, int32_t delta) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{origin} + delta, INT32_MIN / 2, INT32_MAX / 2));
}
}  // namespace

void drawOverlays(IndexedImage& canvas, const ViewSettings& view, const OverlayImages& images) {
    if (view.gridOn && images.grid != nullptr) {
        // Two's-complement AND keeps both results in -16 .. -1: a line through the origin.
        const int32_t x = (view.originX & 15) - 16;
        const int32_t y = static_cast<int32_t>((static_cast<uint32_t>(view.originY) - 8u) & 15u) - 16;
        blit(*images.grid, canvas, x, y, 0, 0, 336, 256, COLOR_BACKGROUND, NO_FILL);
    }
    if (view.aimOn && images.aim != nullptr) {
        blit(*images.aim, canvas, offsetPosition(view.originX, -160), offsetPosition(view.originY, -120), 0, 0, 320,
             240, COLOR_BACKGROUND, NO_FILL);
    }
    if (view.paletteMapOn && images.paletteMap != nullptr) {
        blit(*images.paletteMap, canvas, view.paletteMapX, view.paletteMapY, 0, 0, -1, -1, KEY_NONE, NO_FILL);
        if (images.paletteMarker != nullptr) {
            blit(*images.paletteMarker, canvas, view.paletteMapX, view.paletteMapY + 4 * view.paletteLineOffset, 0, 0,
                 images.paletteMap->width, images.paletteMap->height, 0, NO_FILL);
        }
    }
}

void drawTilePreview(IndexedImage& canvas, const PatternBank& bank, int paletteLineOffset) {
    // Tiles whose row lies below the canvas would be clipped whole (on the 240-pixel-high
    // editor canvas only tiles 0-479 show); tile 2047 is never drawn.
    const int32_t visibleTiles = 16 * std::max((canvas.height + 7) / 8, 0);
    const int32_t last = std::min({bank.tileCount, BANK_TILES - 1, visibleTiles});
    for (int32_t t = 0; t < last; ++t) {
        const TilePosition p = PatternBank::tilePosition(t);
        blit(bank.image, canvas, p.x, p.y, p.x, p.y, 8, 8, KEY_FROM_SOURCE, NO_FILL, false, false,
             static_cast<uint8_t>(paletteLineOffset & 3));
    }
}
