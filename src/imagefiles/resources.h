#pragma once
// The resource start-up: the small font, the built-in pictures and the editor canvas, all
// owned by the editor and released at shutdown.

#include <cstdint>
#include <memory>
#include <span>

#include "imagefiles/gif_decoder.h"
#include "video/display_frame.h"
#include "video/font.h"
#include "video/indexed_image.h"

inline constexpr int32_t CANVAS_WIDTH = 320;
inline constexpr int32_t CANVAS_HEIGHT = 240;

// The data the start-up decodes: the shipped blocks by default; tests put in broken ones.
struct BuiltinImageSet {
    std::span<const uint8_t> fontSheet;
    std::span<const uint8_t> glyphTable;
    std::span<const uint8_t> paletteMarker;
    std::span<const uint8_t> paletteMap;
    std::span<const uint8_t> aimMark;
    std::span<const uint8_t> titlePicture;
    std::span<const uint8_t> grid;

    static BuiltinImageSet shipped();
};

// What the editor owns from the start-up on. An image that failed to decode stays null,
// and whoever draws it skips it.
struct EditorResources {
    std::unique_ptr<GifDecoder> decoder;  // shared by the built-in picture decodes
    std::unique_ptr<Font> font;           // the small font
    std::unique_ptr<IndexedImage> paletteMarker;
    std::unique_ptr<IndexedImage> paletteMap;
    std::unique_ptr<IndexedImage> aimMark;
    std::unique_ptr<IndexedImage> titlePicture;
    std::unique_ptr<IndexedImage> grid;  // decoded when the title screen is left
    IndexedImage canvas;                 // 320 x 240, where each editor frame is composed
    BuiltinImageSet images;              // the data the decodes above came from
};

// A font from a GIF glyph sheet and its glyph table, decoded with a decoder of its own and
// without touching the display palette. Nothing when the sheet does not decode.
std::unique_ptr<Font> loadFont(std::span<const uint8_t> sheetGif, std::span<const uint8_t> glyphTable, int spacing);

// In order: the decoder, the small font, then the palette marker, palette map, aim mark and
// title picture, each loading its colour table into the display palette (so the title's is
// left in force), then the canvas.
// Images that fail are left absent; always returns 0.
int loadResources(EditorResources& resources, DisplayFrame& display,
                  const BuiltinImageSet& images = BuiltinImageSet::shipped());

// Decodes the grid, loading its colour table into the display palette, when the title
// screen is left. Returns whether the grid is present.
bool decodeGrid(EditorResources& resources, DisplayFrame& display);

// Releases everything loadResources made: the canvas, the overlay pictures, the font, the
// decoder.
void releaseResources(EditorResources& resources);
