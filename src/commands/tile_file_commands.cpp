#include "commands/tile_file_commands.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "commands/art_checks.h"
#include "commands/command_files.h"
#include "formats/object_files.h"
#include "formats/picture_tiles.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/decoded_image.h"
#include "imagefiles/picture_file.h"
#include "model/genesis_limits.h"

namespace {

// The offset and format of an import line: "file [offset] [nemesis|kosinski|kosm|raw]", the
// format word also in place of the offset; then "at TILE" (import_pattern) or "frames A-B"
// (dplc_art).
struct TileSource {
    int64_t offset = 0;
    TileFormat format = TileFormat::Auto;
    std::optional<int32_t> at;          // the store's tile the art goes to
    std::optional<FrameRange> frames;   // the frames whose cues read the art
};

// A range of frames as typed: "A-B" or "A".
std::optional<FrameRange> frameRange(std::string_view word) {
    const size_t dash = word.find('-', 1);
    const std::optional<int32_t> first = readNumber(word.substr(0, dash));
    const std::optional<int32_t> last = dash == std::string_view::npos ? first : readNumber(word.substr(dash + 1));
    if (!first || !last || *first < 0 || *last < *first) return std::nullopt;
    return FrameRange{*first, *last};
}

// import_pattern reads its offset and format as it always has (any word a number, words after
// the third passed over); "at TILE" may follow.
std::optional<TileSource> patternSource(const CommandArgs& args, const std::string& fileName, Console& console) {
    TileSource source;
    source.format = tileFormatOfName(fileName);
    int end = args.count();
    for (int i = 2; i < args.count(); ++i) {
        if (lowerCase(*args.arg(i)) != "at") continue;
        source.at = numberArgument(args, i + 1, "import_pattern [filename] offset format at tile.", console);
        if (!source.at) return std::nullopt;
        end = i;
        break;
    }
    for (int i = 2; i < end && i <= 3; ++i) {
        const std::string_view word = *args.arg(i);
        if (const auto named = tileFormatNamed(word)) {
            source.format = *named;
        } else if (i == 2) {
            source.offset = readInteger(word);
        }
    }
    return source;
}

// dplc_art takes an offset, a format word and "frames A-B", each at most once, and nothing else.
std::optional<TileSource> dplcArtSource(const CommandArgs& args, const std::string& fileName, Console& console) {
    constexpr const char* usage = "dplc_art [filename] offset nemesis/kosinski/kosm/raw frames A-B.";
    TileSource source;
    source.format = tileFormatOfName(fileName);
    bool offsetGiven = false;
    for (int i = 2; i < args.count(); ++i) {
        const std::string_view word = *args.arg(i);
        if (const auto named = tileFormatNamed(word)) {
            source.format = *named;
        } else if (lowerCase(word) == "frames" && i + 1 < args.count()) {
            source.frames = frameRange(*args.arg(++i));
            if (!source.frames) {
                console.printFailure("error:\n" + std::string(*args.arg(i)) + " is no range of frames.\n\nuse:\n" + usage + "\n\n");
                return std::nullopt;
            }
        } else if (!offsetGiven) {
            const std::optional<int32_t> offset = numberArgument(args, i, usage, console);
            if (!offset) return std::nullopt;
            source.offset = *offset;
            offsetGiven = true;
        } else {
            console.printFailure("use:\n" + std::string(usage) + "\n\n");
            return std::nullopt;
        }
    }
    return source;
}

// The store's files as they stay when tiles [at, at + count) are loaded over them: each with
// the tiles it gives named; those wholly covered gone, those partly covered no longer whole.
std::vector<ArtFile> storeFilesAround(const SpriteObject& object, int32_t at, int32_t count) {
    std::vector<ArtFile> files = object.origins().tiles;
    std::sort(files.begin(), files.end(), [](const ArtFile& a, const ArtFile& b) { return a.firstTile < b.firstTile; });
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i].tileCount >= 0) continue;
        const int32_t end = i + 1 < files.size() ? files[i + 1].firstTile : object.tiles().tileCount;
        files[i].tileCount = std::max(0, end - files[i].firstTile);
    }
    std::vector<ArtFile> kept;
    for (ArtFile& file : files) {
        const int32_t end = file.firstTile + file.tileCount;
        if (end <= at || file.firstTile >= at + count) {
            kept.push_back(std::move(file));
        } else if (file.firstTile < at || end > at + count) {
            file.wholeFile = false;
            kept.push_back(std::move(file));
        }
    }
    return kept;
}

// Why tile data could not be read: with a format named (by a word or the file name), that
// the file is not in it.
std::string notInFormat(const std::string& fileName, const TileSource& source, const std::string& reason) {
    if (source.format == TileFormat::Auto) return fileName + ": " + reason;
    return fileName + " is not " + tileFormatName(source.format) + " data: " + reason;
}

// The name and format of an export line: "file [format] [best]", the format and "best" as
// the last words (raw only where `rawNamed` allows it).
struct ArtTarget {
    std::string fileName;
    std::optional<TileFormat> format;  // as named
    bool best = false;
};

ArtTarget artTarget(const CommandArgs& args, bool rawNamed) {
    const auto lowerArg = [&args](int i) { return lowerCase(args.arg(i).value_or(std::string_view{})); };
    ArtTarget target;
    int last = args.count() - 1;  // the last word of the name
    target.best = last >= 2 && lowerArg(last) == "best";
    if (target.best) --last;
    if (last >= 2) {
        const auto named = tileFormatNamed(lowerArg(last));
        if (named && *named != TileFormat::Auto && (rawNamed || *named != TileFormat::Raw)) {
            target.format = *named;
            --last;
        }
    }
    target.fileName = fileNameBeforeWords(args, args.count() - 1 - last);
    return target;
}

// The files the art now is after an export: the one written, all of it, in its format.
std::vector<ArtFile> exportedFile(const std::string& fileName, TileFormat format) {
    ArtFile file;
    file.fileName = fileName;
    file.format = format;
    file.wholeFile = true;
    return {file};
}

}  // namespace

void dplcArtCommand(SpriteObject& object, const std::optional<Rgb>& colorKey, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\ndplc_art [filename] offset nemesis/kosinski/kosm/raw frames A-B.\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::optional<TileSource> parsed = dplcArtSource(args, fileName, console);
    if (!parsed) return;
    const TileSource& source = *parsed;
    const std::string frames = source.frames ? " for frames " + std::to_string(source.frames->first) + "-" +
                                                   std::to_string(source.frames->last)
                                             : std::string();
    const std::optional<std::vector<uint8_t>> file = readFileReporting(console, fileName);
    if (!file) return;
    // A PNG, BMP or GIF picture (named by no format word) is cut into tiles row by row.
    if (source.format == TileFormat::Auto && source.offset == 0 && hasImageSignature(*file)) {
        if (Result<PatternImage> picture = patternImage(*file, object.palette(), colorKey)) {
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
            // The art and the colours of the lines it uses come from the picture, in one step.
            ObjectChange load;
            load.what = "loaded the dplc art of " + fileName;
            GenesisPalette palette = object.palette();
            const std::vector<int> lines = takeImageColours(*picture, palette);
            if (!lines.empty()) {
                PaletteWrite& colours = load.palette.emplace();
                colours.colors.assign(palette.begin(), palette.end());
                for (const int line : lines) {
                    PaletteOrigin origin;
                    origin.fileName = fileName;
                    origin.kind = PaletteOrigin::Kind::Picture;
                    origin.first = line * LINE_COLORS;
                    origin.count = LINE_COLORS;
                    colours.origins.push_back(origin);
                }
            }
            if (picture->moved > 0) {
                console.printfWarning("warning: %lld pixels had no exact colour in the\npalette and took the nearest one.\n",
                               static_cast<long long>(picture->moved));
            }
            ArtFile cutFrom;
            cutFrom.fileName = fileName;
            cutFrom.picture = true;
            load.dplcArt = ArtWrite{0, std::move(*tiles), count, std::vector<ArtFile>{cutFrom}, source.frames};
            object.change(std::move(load));
            console.printf("dplc art loaded: %d tiles (image)%s.\n\n", count, frames.c_str());
            warnUnloadedTiles(object, console);
            return;
        }
    }
    const Result<ImportedTiles> tiles = importTiles(*file, source.offset, source.format, DPLC_MAX_ART_TILES);
    if (!tiles) {
        printFileError(console, notInFormat(fileName, source, tiles.reason()));
        return;
    }
    if (tiles->available > tiles->count) {
        console.printfWarning("only the first %d of %lld tiles can be cued.\n", tiles->count,
                       static_cast<long long>(tiles->available));
    }
    const int32_t count = tiles->count;
    ArtWrite load{0, tiles->bytes, count, std::vector<ArtFile>{artFileOf(fileName, source.offset, *tiles, file->size())},
                  source.frames};
    object.change(ObjectChange{{}, std::move(load), {}, "loaded the dplc art of " + fileName});
    console.printf("dplc art loaded: %d tiles (%s)%s.\n\n", count, tileFormatName(tiles->format), frames.c_str());
    warnUnloadedTiles(object, console);
}

void importPatternCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nimport_pattern [filename.cmp] offset.\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::optional<TileSource> parsed = patternSource(args, fileName, console);
    if (!parsed) return;
    const TileSource& source = *parsed;
    const int32_t at = source.at.value_or(0);
    if (at < 0 || at >= BANK_TILES) {
        console.printFailure("error:\nthe first tile must be 0 to " + std::to_string(BANK_TILES - 1) + ".\n\n");
        return;
    }
    const std::optional<std::vector<uint8_t>> file = readFileReporting(console, fileName);
    if (!file) return;
    const Result<ImportedTiles> tiles = importTiles(*file, source.offset, source.format, BANK_TILES - at);
    if (!tiles) {
        printFileError(console, notInFormat(fileName, source, tiles.reason()));
        return;
    }
    if (!tiles->compressed) console.print("pattern is not compressed.\nloads pattern as uncompressed!\n\n");
    if (tiles->available > tiles->count) {
        console.printfWarning("only the first %d of %lld tiles fit the tile store.\n", tiles->count,
                       static_cast<long long>(tiles->available));
    }
    // A compressed header's count is used unchanged, even past 2048; tile numbers wrap.
    if (tiles->compressed && tiles->count > BANK_TILES) {
        console.printfWarning("warning: the data holds %d tiles; tiles\n2048 and on wrap round onto tiles 0 and on.\n",
                       tiles->count);
    }
    ArtFile from = artFileOf(fileName, source.offset, *tiles, file->size());
    if (!source.at) {
        ArtWrite load{0, tiles->bytes, tiles->count, std::vector<ArtFile>{from}};
        object.change(ObjectChange{std::move(load), {}, {}, "loaded " + fileName});
        console.print("pattern loaded from genesis tile format.\n\n");
        console.printf("%d tiles, %s.\n\n", tiles->count, tileFormatName(tiles->format));
        warnUnloadedTiles(object, console);
        return;
    }
    // A second art file at its own place in the store: the store keeps its other tiles, and
    // files whose tiles it covers give way (or can no longer be written back whole).
    if (tiles->count > BANK_TILES - at) {
        console.printFailure("error:\n" + std::to_string(tiles->count) + " tiles from tile " + std::to_string(at) +
                             " reach past the store's\n" + std::to_string(BANK_TILES) + " tiles.\n\n");
        return;
    }
    from.firstTile = at;
    from.tileCount = tiles->count;
    std::vector<ArtFile> files = storeFilesAround(object, at, tiles->count);
    files.push_back(from);
    const int32_t count = std::max(object.tiles().tileCount, at + tiles->count);
    object.change(ObjectChange{ArtWrite{at, tiles->bytes, count, std::move(files)}, {}, {}, "loaded " + fileName});
    console.print("pattern loaded from genesis tile format.\n\n");
    console.printf("%d tiles, %s, at tile %d.\n\n", tiles->count, tileFormatName(tiles->format), at);
    warnUnloadedTiles(object, console);
}

void exportPatternCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nsave_pattern [filename.tlp].\n\n");
        return;
    }
    const PatternBank& bank = object.tiles();
    if (bank.tileCount <= 0) {
        console.printFailure("error:\nplease select patterns for export.\n\n");
        return;
    }
    // The name is the whole argument text (or a quoted name), less trailing format words.
    const ArtTarget target = artTarget(args, false);
    const std::string& fileName = target.fileName;
    const std::vector<uint8_t> tiles = encodeTiles(bank, bank.tileCount);
    // A name of a compressed format gets that format itself, never raw tiles under its name.
    const TileFormat named = artFormatOfName(fileName);
    if (named != TileFormat::Raw) {
        const TileFormat format = target.format.value_or(named);
        const std::vector<uint8_t> compressed = encodeArt(tiles, format, target.best);
        if (compressed.empty()) {
            console.printFailure(std::string("error:\ntoo many patterns for ") + tileFormatName(format) + " data.\n\n");
            return;
        }
        if (!writeFileReporting(console, fileName, compressed)) return;
        if (bank.tileCount <= BANK_TILES) object.markArtSaved(ObjectPart::Tiles, exportedFile(fileName, format));
        console.printf("pattern compressed into file %s.\n\n", fileName.c_str());
        return;
    }
    const TileFormat format = target.format.value_or(TileFormat::Nemesis);
    if (!writeFileReporting(console, fileName, tiles)) return;
    console.printf("pattern saved as genesis tile format into file %s.\n", fileName.c_str());
    // The tile file holds the whole store (tile numbers past 2048 were never kept apart).
    if (bank.tileCount <= BANK_TILES) object.markArtSaved(ObjectPart::Tiles, exportedFile(fileName, TileFormat::Raw));

    const char* extension = format == TileFormat::Kosinski ? ".kos" : format == TileFormat::KosinskiModuled ? ".kosm" : ".CMP";
    const std::string copyName = compressedCopyName(fileName, extension);
    // A tile file that already has the copy's extension would be replaced by its own copy;
    // keep the tile file instead.
    if (copyName == fileName) {
        console.printFailure("error:\nthe compressed copy would overwrite " + fileName + ".\n\n");
        return;
    }
    const std::vector<uint8_t> compressed = encodeArt(tiles, format, target.best);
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

void exportDplcArtCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nexport_dplc_art [filename] raw/nemesis/kosinski/kosm best.\n\n");
        return;
    }
    const TileArt& art = object.dplcArt();
    if (art.tileCount <= 0) {
        console.printFailure("error:\nthe dplc art holds no tiles.\n\n");
        return;
    }
    const ArtTarget target = artTarget(args, true);
    const TileFormat format = target.format.value_or(artFormatOfName(target.fileName));
    const std::vector<uint8_t> bytes = encodeArt(art.bytes, format, target.best);
    if (bytes.empty()) {
        console.printFailure(std::string("error:\ntoo many tiles for ") + tileFormatName(format) + " data.\n\n");
        return;
    }
    if (!writeFileReporting(console, target.fileName, bytes)) return;
    object.markArtSaved(ObjectPart::DplcArt, exportedFile(target.fileName, format));
    console.printf("dplc art saved into %s:\n%d tiles, %s, %zu bytes.\n\n", target.fileName.c_str(), art.tileCount,
                   tileFormatName(format), bytes.size());
}

void bmpPatternToBitmapCommand(SpriteObject& object, const DisplayFrame& display, CommandArgs& args, Console& console) {
    const PatternBank& bank = object.tiles();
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
    object.setTileSourceImage(std::make_unique<IndexedImage>(buildTileSheet(bank, bank.tileCount)));
    // The sheet's pixels are 0-15 and the background 64: a PNG carries those 65 colours.
    const std::vector<uint8_t> bytes = encodePicture(fileName, *bank.sourceImage, display.palette,
                                                     PictureColours{BmpPaletteMode::GenesisColours, SHEET_BACKGROUND + 1});
    if (!writeFileReporting(console, fileName, bytes)) return;
    console.printf("\npatterns successfully saved into %s.\n\n", fileName.c_str());
}
