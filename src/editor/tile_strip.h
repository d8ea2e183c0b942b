#pragma once
// The tile strip: the loaded tiles in a column beside the frame (the `tiles` command), so a
// piece's first tile can be seen and picked. It scrolls to keep the selected piece's first
// tile in view and outlines it.

#include <cstdint>
#include <optional>

#include "video/indexed_image.h"
#include "video/pattern_bank.h"

struct ViewSettings;

inline constexpr int32_t STRIP_COLUMNS = 4;                       // tiles across
inline constexpr int32_t STRIP_WIDTH = STRIP_COLUMNS * TILE_SIZE;  // pixels, from the left edge
inline constexpr int32_t STRIP_ROWS = 30;                         // 240 pixels of tiles

// Scrolls the strip (view.tileStripTop, in rows) the least that shows `tile`.
void scrollTileStrip(ViewSettings& view, int32_t tile, int32_t tileCount);

// Draws the strip over the left edge of the canvas: the loaded tiles from the top row on, in
// the given palette line (0-3), with `tile` outlined when it shows.
void drawTileStrip(IndexedImage& canvas, const PatternBank& bank, const ViewSettings& view, int32_t tile,
                   int paletteLine);

// The loaded tile at canvas pixel (x, y) of the strip; nothing outside the strip or past the
// loaded tiles.
std::optional<int32_t> tileStripTileAt(const ViewSettings& view, int32_t x, int32_t y, int32_t tileCount);
