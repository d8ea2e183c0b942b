#include "commands/tile_file_commands.h"
#include "model/genesis_limits.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "compression/nemesis_best.h"
#include "imagefiles/decoded_image.h"
#include "commands/pattern_command.h"
#include "formats/tile_files.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/picture_file.h"
#include "commands/command_files.h"

namespace {

// The offset and format of an import line: "file [offset] [nemesis|kosinski|kosm|raw]", the
// format word also in place of the offset.
struct TileSource {
    int64_t offset = 0;
    TileFormat format = TileFormat::Auto;
};

TileSource tileSource(const CommandArgs& args, const std::string& fileName) {
    TileSource source;
    source.format = tileFormatOfName(fileName);
    for (int i = 2; i < args.count() && i <= 3; ++i) {
        const std::string_view word = args.arg(i).value_or(std::string_view{});
        if (const auto named = tileFormatNamed(word)) {
            source.format = *named;
        } else if (i == 2) {
            source.offset = readInteger(word);
        }
    }
    return source;
}

}  // namespace

void dplcArtCommand(TileArt& art, DisplayFrame& display, const std::optional<Rgb>& colorKey, CommandArgs& args,
                    Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\ndplc_art [filename] offset nemesis/kosinski/kosm/raw.\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const TileSource source = tileSource(args, fileName);
    const std::optional<std::vector<uint8_t>> file = readFileReporting(console, fileName);
    if (!file) return;
    // A PNG, BMP or GIF picture (named by no format word) is cut into tiles row by row.
    if (source.format == TileFormat::Auto && source.offset == 0 && hasImageSignature(*file)) {
        if (Result<PatternImage> picture = patternImage(*file, display, colorKey)) {
            Result<std::vector<uint8_t>> tiles = imageTileData(picture->image);
            if (!tiles) {
                printFileError(console, fileName + ": " + tiles.reason());
                return;
            }
            const auto count = static_cast<int32_t>(tiles->size() / TILE_BYTES);
            if (count > DPLC_MAX_ART_TILES) {
                printFileError(console, fileName + ": the image holds " + std::to_string(count) +
                                            " tiles; dplc art holds at most " + std::to_string(DPLC_MAX_ART_TILES));
                return;
            }
            takeImageColours(*picture, display);
            if (picture->moved > 0) {
                console.printf("warning: %lld pixels had no exact colour in the\npalette and took the nearest one.\n",
                               static_cast<long long>(picture->moved));
            }
            art.bytes = std::move(*tiles);
            art.tileCount = count;
            ++art.revision;
            console.printf("dplc art loaded: %d tiles (image).\n\n", art.tileCount);
            return;
        }
    }
    const Result<ImportedTiles> tiles = importTiles(*file, source.offset, source.format, DPLC_MAX_ART_TILES);
    if (!tiles) {
        printFileError(console, fileName + ": " + tiles.reason());
        return;
    }
    if (tiles->available > tiles->count) {
        console.printf("only the first %d of %lld tiles can be cued.\n", tiles->count,
                       static_cast<long long>(tiles->available));
    }
    art.bytes = tiles->bytes;
    art.tileCount = tiles->count;
    ++art.revision;
    console.printf("dplc art loaded: %d tiles (%s).\n\n", art.tileCount, tileFormatName(tiles->format));
}

void importPatternCommand(PatternBank& bank, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nimport_pattern [filename.cmp] offset.\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const TileSource source = tileSource(args, fileName);
    const std::optional<std::vector<uint8_t>> file = readFileReporting(console, fileName);
    if (!file) return;
    const Result<ImportedTiles> tiles = importTiles(*file, source.offset, source.format);
    if (!tiles) {
        printFileError(console, fileName + ": " + tiles.reason());
        return;
    }
    if (!tiles->compressed) console.print("pattern is not compressed.\nloads pattern as uncompressed!\n\n");
    if (tiles->available > tiles->count) {
        console.printf("only the first %d of %lld tiles fit the tile store.\n", tiles->count,
                       static_cast<long long>(tiles->available));
    }
    // A compressed header's count is used unchanged, even past 2048; tile numbers wrap.
    if (tiles->compressed && tiles->count > BANK_TILES) {
        console.printf("warning: the data holds %d tiles; tiles\n2048 and on wrap round onto tiles 0 and on.\n",
                       tiles->count);
    }
    bank.tileCount = tiles->count;
    storeTiles(tiles->bytes, tiles->count, bank);
    console.print("pattern loaded from genesis tile format.\n\n");
}

void exportPatternCommand(const PatternBank& bank, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nsave_pattern [filename.tlp].\n\n");
        return;
    }
    if (bank.tileCount <= 0) {
        console.printFailure("error:\nplease select patterns for export.\n\n");
        return;
    }
    // The name is the whole argument text (or a quoted name), less trailing format words.
    const auto lowerArg = [&args](int i) { return lowerCase(args.arg(i).value_or(std::string_view{})); };
    TileFormat format = TileFormat::Nemesis;
    int last = args.count() - 1;  // the last word of the name
    const bool best = last >= 2 && lowerArg(last) == "best";
    if (best) --last;
    if (last >= 2) {
        const auto named = tileFormatNamed(lowerArg(last));
        if (named && *named != TileFormat::Raw && *named != TileFormat::Auto) {
            format = *named;
            --last;
        }
    }
    const int words = args.count() - 1 - last;
    std::string fileName = wholeArgumentText(args);
    if (!fileName.empty() && fileName.front() == '"') {
        fileName = std::string(args.arg(1).value_or(std::string_view{}));
    } else {
        for (int i = 0; i < words; ++i) {
            fileName.resize(fileName.rfind(args.arg(args.count() - 1 - i).value_or(std::string_view{})));
            while (!fileName.empty() && (fileName.back() == ' ' || fileName.back() == '\t')) fileName.pop_back();
        }
    }
    const std::vector<uint8_t> tiles = encodeTiles(bank, bank.tileCount);
    if (!writeFileReporting(console, fileName, tiles)) return;
    console.printf("pattern saved as genesis tile format into file %s.\n", fileName.c_str());

    const char* extension = format == TileFormat::Kosinski ? ".kos" : format == TileFormat::KosinskiModuled ? ".kosm" : ".CMP";
    const std::string copyName = compressedCopyName(fileName, extension);
    // A tile file that already has the copy's extension would be replaced by its own copy;
    // keep the tile file instead.
    if (copyName == fileName) {
        console.printFailure("error:\nthe compressed copy would overwrite " + fileName + ".\n\n");
        return;
    }
    std::vector<uint8_t> compressed;
    switch (format) {
    case TileFormat::Kosinski: compressed = kosinskiCompress(tiles); break;
    case TileFormat::KosinskiModuled: compressed = kosinskiModuledCompress(tiles); break;
    default: compressed = best ? nemesisCompressBest(tiles) : nemesisCompress(tiles); break;
    }
    // A Nemesis header's 15-bit count cannot announce more than 32767 tiles; a Kosinski
    // Moduled size word more than 65535 bytes.
    if (compressed.empty()) {
        console.printFailure(format == TileFormat::KosinskiModuled
                                 ? "error:\ntoo many patterns for the compressed copy:\nkosinski moduled holds 65535 bytes.\n\n"
                                 : "error:\ntoo many patterns for the compressed copy.\n\n");
        return;
    }
    if (!writeFileReporting(console, copyName, compressed)) return;
    console.printf("pattern compressed into file %s.\n\n", copyName.c_str());
}

void bmpPatternToBitmapCommand(PatternBank& bank, const DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nbmp_pattern_to_bitmap [filename.bmp].\n\n");
        return;
    }
    if (bank.tileCount <= 0) {
        console.printFailure("error:\nno patterns in vram selected.\n\n");
        return;
    }
    const std::string fileName = wholeArgumentText(args);
    const int32_t rows = (bank.tileCount + SHEET_TILES_ACROSS - 1) / SHEET_TILES_ACROSS;
    if (int64_t{rows} * TILE_SIZE > BMP_MAX_DIMENSION) {
        console.printFailure("error:\nthe tile sheet would be " + std::to_string(SHEET_TILES_ACROSS * TILE_SIZE) + " x " +
                             std::to_string(int64_t{rows} * TILE_SIZE) + " pixels;\na bmp file holds at most " +
                             std::to_string(BMP_MAX_DIMENSION) + " rows.\n\n");
        return;
    }
    bank.sourceImage = std::make_unique<IndexedImage>(buildTileSheet(bank, bank.tileCount));
    // The sheet's pixels are 0-15 and the background 64: a PNG carries those 65 colours.
    const std::vector<uint8_t> bytes = encodePicture(fileName, *bank.sourceImage, display.palette,
                                                     PictureColours{BmpPaletteMode::GenesisColours, SHEET_BACKGROUND + 1});
    if (!writeFileReporting(console, fileName, bytes)) return;
    console.printf("\npatterns successfully saved into %s.\n\n", fileName.c_str());
}
