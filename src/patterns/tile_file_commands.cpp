/*
 * Moves tiles between the pattern bank's image and files: raw 4-bit tile bytes, a
 * Nemesis-compressed copy, and a BMP tile sheet. storeTiles and encodeTiles use the same byte
 * layout, and both place tile i by PatternBank::tilePosition. Import tries Nemesis at the given
 * offset and falls back to raw bytes. Export writes the raw tiles and then a ".CMP" copy. The
 * bitmap command builds a sheet 16 tiles across. bank.tileCount is set by import and must be
 * positive before export or the bitmap command will run.
 */
#include "patterns/tile_file_commands.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "compression/nemesis.h"
#include "imagefiles/bmp_file.h"
#include "console/command_files.h"

namespace {

constexpr int32_t SHEET_TILES_ACROSS = 16;
constexpr int SHEET_BACKGROUND = 64;
}  // namespace

// Reads rows top to bottom, TILE_SIZE / 2 bytes per row; the high nibble is the left pixel of each
// pair. Bytes past the end of data count as 0, so a short buffer leaves the rest of the tiles
// blank.
void storeTiles(std::span<const uint8_t> data, int32_t count, PatternBank& bank) {
    size_t at = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TilePosition place = PatternBank::tilePosition(i);
        for (int32_t r = 0; r < TILE_SIZE; ++r) {
            for (int32_t b = 0; b < TILE_SIZE / 2; ++b, ++at) {
                const uint8_t byte = at < data.size() ? data[at] : 0;
                bank.image.setPixel(place.x + 2 * b, place.y + r, byte >> 4);
                bank.image.setPixel(place.x + 2 * b + 1, place.y + r, byte & 0x0F);
            }
        }
    }
}

std::vector<uint8_t> encodeTiles(const PatternBank& bank, int32_t count) {
    std::vector<uint8_t> bytes;
    // The count is clamped at 0 so that a negative count does not turn into a huge size_t.
    bytes.reserve(static_cast<size_t>(std::max(count, 0)) * TILE_BYTES);
    for (int32_t i = 0; i < count; ++i) {
        const TilePosition place = PatternBank::tilePosition(i);
        for (int32_t r = 0; r < TILE_SIZE; ++r) {
            for (int32_t b = 0; b < TILE_SIZE / 2; ++b) {
                const uint8_t left = bank.image.pixel(place.x + 2 * b, place.y + r);
                const uint8_t right = bank.image.pixel(place.x + 2 * b + 1, place.y + r);
                // Packs the same way storeTiles unpacks: left pixel in the high nibble.
                bytes.push_back(static_cast<uint8_t>((left << 4) + right));
            }
        }
    }
    return bytes;
}

std::string compressedCopyName(const std::string& argumentText) {
    // Cuts at the first '.'. For example, "tiles.tlp" gives "tiles.CMP" and "a.b.tlp" gives
    // "a.CMP". A name with no '.' keeps all of it, so "tiles" gives "tiles.CMP".
    return argumentText.substr(0, argumentText.find('.')) + ".CMP";
}

IndexedImage buildTileSheet(const PatternBank& bank, int32_t count) {
    // Rounds up to whole rows. For example, 17 tiles give (17 + 15) / 16 = 2 rows.
    const int32_t rows = (count + SHEET_TILES_ACROSS - 1) / SHEET_TILES_ACROSS;
    IndexedImage sheet;
    // If create fails, the uncreated sheet is returned as it is.
    if (!sheet.create(SHEET_TILES_ACROSS * TILE_SIZE, rows * TILE_SIZE)) return sheet;
    // Index 64 fills the cells left empty in the last row.
    sheet.fill(SHEET_BACKGROUND);
    for (int32_t k = 0; k < count; ++k) {
        const TilePosition place = PatternBank::tilePosition(k);
        // Tile k goes to column k % 16 and row k / 16. For example, tile 17 lands at column 1, row
        // 1.
        blit(bank.image, sheet, TILE_SIZE * (k % SHEET_TILES_ACROSS), TILE_SIZE * (k / SHEET_TILES_ACROSS), place.x,
             place.y, TILE_SIZE, TILE_SIZE, KEY_NONE, NO_FILL);
    }
    return sheet;
}

void importPatternCommand(PatternBank& bank, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.print("use:\nimport_pattern [filename.cmp] offset.\n\n");
        return;
    }
    const std::optional<std::vector<uint8_t>> file = readFileReporting(console, fileNameToFirstSpace(args));
    if (!file) return;
    // A negative offset finds nothing in the file, as an offset past its end does.
    const int64_t offset = readInteger(args.arg(2));
    // An offset equal to the file size is accepted and leaves nothing to read.
    const bool offsetInFile = file && offset >= 0 && offset <= static_cast<int64_t>(file->size());

    // An offset outside the file is treated as a failed decompression and takes the raw path.
    const Result<std::vector<uint8_t>> tiles =
        offsetInFile ? nemesisDecompress(*file, static_cast<size_t>(offset)) : Result<std::vector<uint8_t>>(fail(""));
    // The value is -1 on failure and 0 when fewer than TILE_BYTES come out. Both cases take the
    // raw path.
    const int decompressed = tiles ? static_cast<int>(tiles->size() / TILE_BYTES) : -1;
    if (decompressed > 0) {
        // The header's count is used unchanged, even past 2048; tile numbers wrap.
        bank.tileCount = decompressed;
        storeTiles(*tiles, decompressed, bank);
    } else {
        console.print("pattern is not compressed.\nloads pattern as uncompressed!\n\n");
        bank.tileCount = 0;
        if (!file) return;
        // The raw path reads the bytes from offset to the end of the file.
        const int64_t available = offsetInFile ? static_cast<int64_t>(file->size()) - offset : 0;
        // Only whole tiles are stored, capped at BANK_TILES. Trailing bytes short of a tile are
        // dropped.
        const int32_t count = static_cast<int32_t>(std::min<int64_t>(available / TILE_BYTES, BANK_TILES));
        bank.tileCount = count;
        if (count > 0) storeTiles(std::span<const uint8_t>(*file).subspan(static_cast<size_t>(offset)), count, bank);
    }
    console.print("pattern loaded from genesis tile format.\n\n");
}

void exportPatternCommand(const PatternBank& bank, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.print("use:\nsave_pattern [filename.tlp].\n\n");
        return;
    }
    if (bank.tileCount <= 0) {
        console.print("error:\nplease select patterns for export.\n\n");
        return;
    }
    const std::string fileName = wholeArgumentText(args);
    const std::vector<uint8_t> tiles = encodeTiles(bank, bank.tileCount);
    // If the raw file cannot be written, no compressed copy is attempted.
    if (!writeFileReporting(console, fileName, tiles)) return;
    console.printf("pattern saved as genesis tile format into file %s.\n", fileName.c_str());

    const std::string copyName = compressedCopyName(fileName);
    // A tile file that itself ends in ".CMP" (and holds no other '.') would be replaced
    // by its own compressed copy; keep the tile file instead.
    if (copyName == fileName) {
        console.printf("error:\nthe compressed copy would overwrite %s.\n\n", fileName.c_str());
        return;
    }
    const std::vector<uint8_t> compressed = nemesisCompress(tiles);
    // The header's 15-bit count cannot announce more than 32767 tiles.
    if (compressed.empty()) {
        console.print("error:\ntoo many patterns for the compressed copy.\n\n");
        return;
    }
    if (!writeFileReporting(console, copyName, compressed)) return;
    console.printf("pattern compressed into file %s.\n\n", copyName.c_str());
}

void bmpPatternToBitmapCommand(PatternBank& bank, const DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.print("use:\nbmp_pattern_to_bitmap [filename.bmp].\n\n");
        return;
    }
    if (bank.tileCount <= 0) {
        console.print("error:\nno patterns in vram selected.\n\n");
        return;
    }
    const std::string fileName = wholeArgumentText(args);
    const int32_t rows = (bank.tileCount + SHEET_TILES_ACROSS - 1) / SHEET_TILES_ACROSS;
    // The height is checked in 64 bits before any sheet is built.
    if (int64_t{rows} * TILE_SIZE > BMP_MAX_DIMENSION) {
        console.printFailure("error:\nthe tile sheet would be " + std::to_string(SHEET_TILES_ACROSS * TILE_SIZE) + " x " +
                             std::to_string(int64_t{rows} * TILE_SIZE) + " pixels;\na bmp file holds at most " +
                             std::to_string(BMP_MAX_DIMENSION) + " rows.\n\n");
        return;
    }
    // The bank's source image is replaced by the sheet before the write. A failed write still
    // leaves the sheet in place of the loaded pattern.
    bank.sourceImage = std::make_unique<IndexedImage>(buildTileSheet(bank, bank.tileCount));
    // The sheet is written with GenesisColours, while the screenshot uses AllColours.
    const std::vector<uint8_t> bytes = encodeBmp(*bank.sourceImage, display.palette, BmpPaletteMode::GenesisColours);
    if (!writeFileReporting(console, fileName, bytes)) return;
    console.printf("\npatterns successfully saved into %s.\n\n", fileName.c_str());
}

void screenshotCommand(const IndexedImage& canvas, const DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.print("use:\nscreenshot [filename.bmp].\n\n");
        return;
    }
    const std::string fileName = wholeArgumentText(args);
    // Writes the canvas whatever the bank holds; tileCount is not checked.
    const std::vector<uint8_t> bytes = encodeBmp(canvas, display.palette, BmpPaletteMode::AllColours);
    if (!writeFileReporting(console, fileName, bytes)) return;
    console.printf("\nscreenshot successfully saved into %s.\n\n", fileName.c_str());
}
