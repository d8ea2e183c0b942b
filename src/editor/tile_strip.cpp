/*
 * Shows the loaded tiles as a grid STRIP_COLUMNS wide at the canvas's left edge, scrolled by
 * view.tileStripTop rows. scrollTileStrip keeps a chosen tile's row inside the STRIP_ROWS shown;
 * drawTileStrip paints the background, a one-pixel divider and the tiles; tileStripTileAt maps a
 * canvas pixel back to a tile by the same row and column arithmetic. All three count at most
 * BANK_TILES tiles.
 */
#include "editor/tile_strip.h"

#include <algorithm>

#include "editor/view_settings.h"
#include "video/display_frame.h"

namespace {

int32_t shownTiles(int32_t tileCount) { return std::clamp(tileCount, 0, BANK_TILES); }

void fillColumns(IndexedImage& canvas, int32_t left, int32_t right, int index) {
    const int32_t from = std::max(left, 0);
    const int32_t to = std::min(right, canvas.width);
    if (from >= to) return;
    for (int32_t y = 0; y < canvas.height; ++y) {
        uint8_t* row = canvas.row(y);
        std::fill(row + from, row + to, static_cast<uint8_t>(index));
    }
}

}  // namespace

void scrollTileStrip(ViewSettings& view, int32_t tile, int32_t tileCount) {
    const int32_t rows = (shownTiles(tileCount) + STRIP_COLUMNS - 1) / STRIP_COLUMNS;
    const int32_t row = tile / STRIP_COLUMNS;
    if (row < view.tileStripTop) view.tileStripTop = row;
    // Scrolls by the least amount: tile 130 is in row 32, so a strip topped at row 0 gets top 32 -
    // 30 + 1 = 3. The clamp then keeps the top within the rows that exist, and at 0 when they all
    // fit.
    if (row >= view.tileStripTop + STRIP_ROWS) view.tileStripTop = row - STRIP_ROWS + 1;
    view.tileStripTop = std::clamp(view.tileStripTop, 0, std::max(rows - STRIP_ROWS, 0));
}

void drawTileStrip(IndexedImage& canvas, const PatternBank& bank, const ViewSettings& view, int32_t tile,
                   int paletteLine) {
    fillColumns(canvas, 0, STRIP_WIDTH, COLOR_BACKGROUND);
    fillColumns(canvas, STRIP_WIDTH, STRIP_WIDTH + 1, COLOR_TITLE_TEXT);
    const int32_t count = shownTiles(bank.tileCount);
    for (int32_t row = 0; row < STRIP_ROWS; ++row) {
        for (int32_t column = 0; column < STRIP_COLUMNS; ++column) {
            const int32_t t = (view.tileStripTop + row) * STRIP_COLUMNS + column;
            // Tiles are laid out in ascending order, so the first one past the count ends both
            // loops.
            if (t >= count) return;
            // Colour 0 is transparent, as in a sprite; the others take the palette line.
            const TilePosition p = PatternBank::tilePosition(t);
            for (int32_t y = 0; y < TILE_SIZE; ++y) {
                for (int32_t x = 0; x < TILE_SIZE; ++x) {
                    const uint8_t colour = bank.image.pixel(p.x + x, p.y + y) & 15;
                    // Only the low four bits of a bank pixel are the colour; the palette line
                    // picks which block of 16 entries it lands in.
                    if (colour != 0) canvas.setPixel(column * TILE_SIZE + x, row * TILE_SIZE + y, (paletteLine & 3) * 16 + colour);
                }
            }
            if (t == tile) {
                canvas.drawRect(column * TILE_SIZE, row * TILE_SIZE, column * TILE_SIZE + TILE_SIZE - 1,
                                row * TILE_SIZE + TILE_SIZE - 1, COLOR_OUTLINE);
            }
        }
    }
}

std::optional<int32_t> tileStripTileAt(const ViewSettings& view, int32_t x, int32_t y, int32_t tileCount) {
    if (x < 0 || x >= STRIP_WIDTH || y < 0 || y >= STRIP_ROWS * TILE_SIZE) return std::nullopt;
    const int32_t t = (view.tileStripTop + y / TILE_SIZE) * STRIP_COLUMNS + x / TILE_SIZE;
    if (t >= shownTiles(tileCount)) return std::nullopt;
    return t;
}
