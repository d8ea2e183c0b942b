#include "commands/pattern_command.h"

#include <algorithm>
#include <memory>
#include <string>

#include "commands/command_files.h"

void patternCommand(PatternBank& bank, DisplayFrame& display, CommandArgs& args, Console& console,
                    const std::optional<Rgb>& colorKey) {
    if (args.count() < 2) {
        console.printFailure("use:\npattern [filename.gif/bmp].\n\n");
        return;
    }
    const std::string fileName = wholeArgumentText(args);
    const std::optional<std::vector<uint8_t>> bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    // GIF, BMP or PNG by its content; an indexed file brings its colours (entries 0-244).
    Result<PatternImage> picture = patternImage(*bytes, display, colorKey);
    if (!picture) {
        printFileError(console, fileName + ": " + picture.reason());
        return;
    }
    if (picture->image.empty()) return;
    bank.tileCount = 0;
    bank.sourceImage.reset();
    const size_t entries = std::min(picture->colors.size(), static_cast<size_t>(USER_PALETTE_ENTRIES));
    for (size_t i = 0; i < entries; ++i) {
        const Rgb& c = picture->colors[i];
        display.setColor(static_cast<int>(i), c.red, c.green, c.blue);
    }
    if (picture->moved > 0) {
        console.printf("warning: %lld pixels had no exact colour in the\npalette and took the nearest one.\n",
                       static_cast<long long>(picture->moved));
    }
    bank.sourceImage = std::make_unique<IndexedImage>(std::move(picture->image));
    const IndexedImage& source = *bank.sourceImage;
    if (source.width % TILE_SIZE != 0 || source.height % TILE_SIZE != 0) {
        console.printFailure("error:\nthe image must be in a size dividable by 8 such as 8 x 8 or 16 x 32.\n\n");
        return;
    }
    console.printf("loaded image %s as pattern.\n", fileName.c_str());
    console.print("converting image to genesis tiles.\n\n");
    if (convertImageToTiles(source, bank) == TileConversion::MixedPaletteLines) {
        console.printFailure("error:\na tile inside the pattern used more\nthan one palette line!\npattern not loaded.\n\n");
    }
}
