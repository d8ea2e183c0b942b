/*
 * Implements the pattern command. It reads the named file and decodes it against the object's
 * palette and the optional colour key. It then builds one ObjectChange that carries the picture's
 * colours and, when both sides of the image are multiples of the tile size, the encoded tiles.
 * Colours past the Genesis range are written straight to the display and are not part of the
 * change. The decoded image becomes the tile store's source image, and the change is applied
 * before any size or conversion message is printed.
 */
#include "commands/pattern_command.h"

#include <algorithm>
#include <memory>
#include <string>

#include "commands/command_files.h"

void patternCommand(SpriteObject& object, DisplayFrame& display, CommandArgs& args, Console& console,
                    const std::optional<Rgb>& colorKey) {
    // Fewer than two arguments means no file name was given.
    if (args.count() < 2) {
        console.printFailure("use:\npattern [filename.gif/bmp].\n\n");
        return;
    }
    const std::string fileName = wholeArgumentText(args);
    const std::optional<std::vector<uint8_t>> bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    // GIF, BMP or PNG by its content; an indexed file brings its colours (entries 0-244).
    Result<PatternImage> picture = patternImage(*bytes, object.palette(), colorKey);
    if (!picture) {
        printFileError(console, fileName + ": " + picture.reason());
        return;
    }
    // An empty decoded image leaves the object untouched and prints nothing more.
    if (picture->image.empty()) return;

    // The tiles and the colours come from the picture, in one step.
    ObjectChange load;
    load.what = "loaded " + fileName;
    // The first GENESIS_COLORS of these go into the undo step and the rest go to the display. For
    // example, a picture with 100 colours puts entries 0-63 in the change and 64-99 on the
    // display.
    const size_t entries = std::min(picture->colors.size(), static_cast<size_t>(USER_PALETTE_ENTRIES));
    if (entries > 0) {
        PaletteWrite& colours = load.palette.emplace();
        for (size_t i = 0; i < std::min<size_t>(entries, GENESIS_COLORS); ++i) {
            const Rgb& c = picture->colors[i];
            colours.colors.push_back(PaletteEntry{c.red, c.green, c.blue, 255});
        }
        // The origin records the file and how many entries it supplied, marked as coming from a
        // picture.
        PaletteOrigin origin;
        origin.fileName = fileName;
        origin.kind = PaletteOrigin::Kind::Picture;
        origin.count = static_cast<int>(colours.colors.size());
        colours.origins.push_back(origin);
        // These entries bypass the undo step: setColor writes them to the display at once.
        for (size_t i = GENESIS_COLORS; i < entries; ++i) {
            const Rgb& c = picture->colors[i];
            display.setColor(static_cast<int>(i), c.red, c.green, c.blue);
        }
    }
    if (picture->moved > 0) {
        console.printfWarning("warning: %lld pixels had no exact colour in the\npalette and took the nearest one.\n",
                       static_cast<long long>(picture->moved));
    }
    ArtWrite& tiles = load.tiles.emplace();
    ArtFile file;
    file.fileName = fileName;
    file.picture = true;
    tiles.files = std::vector<ArtFile>{file};
    auto source = std::make_unique<IndexedImage>(std::move(picture->image));
    // For example, 24 x 16 passes and 20 x 16 does not. Tiles are only cut for a passing size.
    const bool whole = source->width % TILE_SIZE == 0 && source->height % TILE_SIZE == 0;
    TileConversion conversion = TileConversion::Complete;
    if (whole) {
        // Cut into a copy of the store: the tiles before a bad one stay, as on the console.
        PatternBank cut;
        // The conversion writes into a copy of the current store image, so the object's store
        // changes only through the change applied below.
        cut.image = object.tiles().image;
        conversion = convertImageToTiles(*source, cut);
        // The product is taken in 64 bits, then capped at BANK_TILES. For example, 32 x 16 gives 4
        // * 2 = 8 tiles to encode.
        const int64_t cells = int64_t{source->width / TILE_SIZE} * (source->height / TILE_SIZE);
        tiles.bytes = encodeTiles(cut, static_cast<int32_t>(std::min<int64_t>(cells, BANK_TILES)));
        tiles.tileCount = cut.tileCount;
    }
    object.setTileSourceImage(std::move(source));
    object.change(std::move(load));
    // At this point the change has already been applied, with a tile write that records only the
    // file. The error message comes after it.
    if (!whole) {
        console.printFailure("error:\nthe image must be in a size dividable by 8 such as 8 x 8 or 16 x 32.\n\n");
        return;
    }
    console.printf("loaded image %s as pattern.\n", fileName.c_str());
    console.print("converting image to genesis tiles.\n\n");
    // This is reported after the success lines. The change already holds whatever tiles the
    // conversion produced.
    if (conversion == TileConversion::MixedPaletteLines) {
        console.printFailure("error:\na tile inside the pattern used more\nthan one palette line!\npattern not loaded.\n\n");
    }
}
