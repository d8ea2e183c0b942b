/*
 * Loads the editor's start-up font and pictures from blocks of GIF data, and later releases them.
 * loadResources keeps the data set it was given and creates one shared GifDecoder. It builds the
 * font with a separate decoder, decodes the overlay pictures through the shared one, then
 * allocates the canvas. decodeGrid later reuses that decoder, creating one if none exists, and
 * releaseResources frees everything.
 */
#include "imagefiles/resources.h"

#include <utility>

#include "imagefiles/builtin_images.h"

BuiltinImageSet BuiltinImageSet::shipped() {
    return BuiltinImageSet{builtinImageData(BuiltinImage::FontSheet),     smallFontGlyphTable(),
                           builtinImageData(BuiltinImage::PaletteMarker), builtinImageData(BuiltinImage::PaletteMap),
                           builtinImageData(BuiltinImage::AimMark),       builtinImageData(BuiltinImage::TitlePicture),
                           builtinImageData(BuiltinImage::Grid)};
}

std::unique_ptr<Font> loadFont(std::span<const uint8_t> sheetGif, std::span<const uint8_t> glyphTable, int spacing) {
    std::unique_ptr<IndexedImage> sheet;
    {
        // A decoder of its own and a null display, so the font sheet's colours never reach the
        // display palette.
        GifDecoder decoder;  // lives for this one decode
        sheet = decoder.decode(sheetGif, nullptr);
    }
    if (!sheet) return nullptr;
    // The decoded sheet is moved into the font rather than kept.
    return Font::create(std::move(*sheet), glyphTable, spacing);
}

int loadResources(EditorResources& resources, DisplayFrame& display, const BuiltinImageSet& images) {
    // The data set is stored so that decodeGrid can decode the grid from it later.
    resources.images = images;
    resources.decoder = std::make_unique<GifDecoder>();
    resources.font = loadFont(images.fontSheet, images.glyphTable, SMALL_FONT_SPACING);

    GifDecoder& decoder = *resources.decoder;
    resources.paletteMarker = decoder.decode(images.paletteMarker, &display);
    resources.paletteMap = decoder.decode(images.paletteMap, &display);
    resources.aimMark = decoder.decode(images.aimMark, &display);
    resources.titlePicture = decoder.decode(images.titlePicture, &display);

    resources.canvas.create(CANVAS_WIDTH, CANVAS_HEIGHT);
    return 0;
}

bool decodeGrid(EditorResources& resources, DisplayFrame& display) {
    // Creates a decoder when none is held, for example after releaseResources or before
    // loadResources.
    if (!resources.decoder) resources.decoder = std::make_unique<GifDecoder>();
    resources.grid = resources.decoder->decode(resources.images.grid, &display);
    return resources.grid != nullptr;
}

void releaseResources(EditorResources& resources) {
    resources.canvas.destroy();
    resources.paletteMarker.reset();
    resources.paletteMap.reset();
    resources.aimMark.reset();
    resources.grid.reset();
    resources.titlePicture.reset();
    resources.font.reset();
    resources.decoder.reset();
}
