#include "patterns/pattern_command.h"

#include <algorithm>
#include <memory>
#include <string>

#include "imagefiles/bmp_file.h"
#include "console/command_files.h"

namespace {

constexpr int INTERFACE_COLORS_END = 128;  // indices 64-127 end the conversion silently
}  // namespace

TileConversion convertImageToTiles(const IndexedImage& source, PatternBank& bank) {
    const int32_t tilesAcross = source.width / TILE_SIZE;
    const int32_t tilesDown = source.height / TILE_SIZE;
    int32_t t = 0;
    for (int32_t ty = 0; ty < tilesDown; ++ty) {
        for (int32_t tx = 0; tx < tilesAcross; ++tx) {
            const int32_t left = tx * TILE_SIZE;
            const int32_t top = ty * TILE_SIZE;
            // The highest index below 64 picks the palette line; indices of 128 and up are
            // passed over here and fail the line test below.
            int highest = 0;
            for (int32_t r = 0; r < TILE_SIZE; ++r) {
                for (int32_t c = 0; c < TILE_SIZE; ++c) {
                    const int p = source.pixel(left + c, top + r);
                    if (p >= GENESIS_COLORS && p < INTERFACE_COLORS_END) return TileConversion::StoppedSilently;
                    if (p < GENESIS_COLORS) highest = std::max(highest, p);
                }
            }
            const int base = highest - highest % 16;
            const TilePosition place = PatternBank::tilePosition(t);
            t = place.tile;
            // Pixels stored before a bad one stay in the bank; the tile is not counted.
            for (int32_t r = 0; r < TILE_SIZE; ++r) {
                for (int32_t c = 0; c < TILE_SIZE; ++c) {
                    const int p = source.pixel(left + c, top + r);
                    if (p < base || p >= base + 16) return TileConversion::MixedPaletteLines;
                    bank.image.setPixel(place.x + c, place.y + r, p - base);
                }
            }
            ++t;
            ++bank.tileCount;
        }
    }
    return TileConversion::Complete;
}

void patternCommand(PatternBank& bank, GifDecoder& gif, DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.print("use:\npattern [filename.gif/bmp].\n\n");
        return;
    }
    const std::string fileName = wholeArgumentText(args);
    bank.tileCount = 0;
    bank.sourceImage.reset();
    // GIF first; a file the GIF decoder rejects is tried as a BMP. Either reader has set
    // display entries 0-244 from the file's colours when it succeeds.
    std::unique_ptr<IndexedImage> image = gif.decodeFile(fileName, &display);
    if (!image && !readBmp(fileName, image, display)) return;
    if (!image || image->empty()) return;
    bank.sourceImage = std::move(image);
    const IndexedImage& source = *bank.sourceImage;
    if (source.width % TILE_SIZE != 0 || source.height % TILE_SIZE != 0) {
        console.print("error:\nthe image must be in a size dividable by 8 such as 8 x 8 or 16 x 32.\n\n");
        return;
    }
    console.printf("loaded image %s as pattern.\n", fileName.c_str());
    console.print("converting image to genesis tiles.\n\n");
    if (convertImageToTiles(source, bank) == TileConversion::MixedPaletteLines) {
        console.print("error:\na tile inside the pattern used more\nthan one palette line!\npattern not loaded.\n\n");
    }
}
