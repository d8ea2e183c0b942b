/*
 * Turns tile data into pictures, file names into tile formats, and file bytes into uncompressed
 * tiles. buildTileSheet copies bank tiles onto a sheet 16 tiles across. The name helpers map
 * command words and extensions to TileFormat and back. importTiles picks a decoder by format, and
 * for Auto tries Nemesis before taking the bytes as they stand; wholeTiles trims uncompressed or
 * Kosinski output to complete 32-byte tiles under a cap.
 */
#include "formats/tile_files.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "common/text.h"

IndexedImage buildTileSheet(const PatternBank& bank, int32_t count) {
    // Rounds up to whole rows: 17 tiles make 2 rows, so the sheet is 128 x 16.
    const int32_t rows = (count + SHEET_TILES_ACROSS - 1) / SHEET_TILES_ACROSS;
    IndexedImage sheet;
    // When the sheet cannot be created, the empty image is returned unfilled.
    if (!sheet.create(SHEET_TILES_ACROSS * TILE_SIZE, rows * TILE_SIZE)) return sheet;
    sheet.fill(SHEET_BACKGROUND);
    for (int32_t k = 0; k < count; ++k) {
        // Tile k is copied from its place in the bank to column k % 16, row k / 16 of the sheet,
        // so tile 17 lands at x 8, y 8.
        const TilePosition place = PatternBank::tilePosition(k);
        blit(bank.image, sheet, TILE_SIZE * (k % SHEET_TILES_ACROSS), TILE_SIZE * (k / SHEET_TILES_ACROSS), place.x,
             place.y, TILE_SIZE, TILE_SIZE, KEY_NONE, NO_FILL);
    }
    return sheet;
}

std::string compressedCopyName(const std::string& fileName, const std::string& extension) {
    const size_t slash = fileName.find_last_of('/');
    // base is where the last path component starts, so a dot in a folder name ("dir.v2/file") lies
    // before base and ".CMP" is appended.
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = fileName.find_last_of('.');
    // A dot that starts the name (".hidden") is part of it, not an extension.
    if (dot == std::string::npos || dot <= base) return fileName + extension;
    return fileName.substr(0, dot) + extension;
}

std::optional<TileFormat> tileFormatNamed(std::string_view word) {
    const std::string lower = lowerCase(word);
    if (lower == "raw") return TileFormat::Raw;
    if (lower == "nemesis") return TileFormat::Nemesis;
    if (lower == "kosinski") return TileFormat::Kosinski;
    if (lower == "kosm") return TileFormat::KosinskiModuled;
    return std::nullopt;
}

namespace {

// Whether the name ends in `tail` (lower case), in any case.
bool endsWith(const std::string& fileName, std::string_view tail) {
    // Only the name's end is lower-cased and compared, so "ART.KOS" matches ".kos"; a name shorter
    // than the tail never matches.
    return fileName.size() >= tail.size() && lowerCase(std::string_view(fileName).substr(fileName.size() - tail.size())) == tail;
}

}  // namespace

TileFormat tileFormatOfName(const std::string& fileName) {
    if (endsWith(fileName, ".kosm")) return TileFormat::KosinskiModuled;
    if (endsWith(fileName, ".kos")) return TileFormat::Kosinski;
    return TileFormat::Auto;
}

TileFormat artFormatOfName(const std::string& fileName) {
    if (endsWith(fileName, ".nem")) return TileFormat::Nemesis;
    const TileFormat format = tileFormatOfName(fileName);
    // Names with no Kosinski extension are written uncompressed rather than left to Auto.
    return format == TileFormat::Auto ? TileFormat::Raw : format;
}

const char* tileFormatName(TileFormat format) {
    switch (format) {
    case TileFormat::Auto: return "auto";
    case TileFormat::Raw: return "raw";
    case TileFormat::Nemesis: return "nemesis";
    case TileFormat::Kosinski: return "kosinski";
    case TileFormat::KosinskiModuled: return "kosinski moduled";
    }
    return "raw";
}

namespace {

// Whole tiles of uncompressed data, at most maxTiles of them.
ImportedTiles wholeTiles(std::span<const uint8_t> data, int32_t maxTiles, TileFormat format) {
    ImportedTiles tiles;
    tiles.format = format;
    tiles.compressed = format != TileFormat::Raw;
    // Trailing bytes short of a tile are dropped: 100 bytes give 3 available tiles, and count is
    // then capped by maxTiles.
    tiles.available = static_cast<int64_t>(data.size()) / TILE_BYTES;
    tiles.count = static_cast<int32_t>(std::min<int64_t>(tiles.available, maxTiles));
    tiles.bytes.assign(data.begin(), data.begin() + int64_t{tiles.count} * TILE_BYTES);
    return tiles;
}

}  // namespace

Result<ImportedTiles> importTiles(std::span<const uint8_t> data, int64_t offset, TileFormat format, int32_t maxTiles) {
    // An offset equal to the size is refused too, so an empty file always fails here.
    if (offset < 0 || offset >= static_cast<int64_t>(data.size())) {
        return fail("offset " + std::to_string(offset) + " lies outside the file (" + std::to_string(data.size()) + " bytes)");
    }
    const std::span<const uint8_t> from = data.subspan(static_cast<size_t>(offset));
    switch (format) {
    case TileFormat::Auto:
    case TileFormat::Nemesis: {
        // The decoder gets the whole data and the offset, not the subspan. A Nemesis result is
        // kept whole: its count comes from the decoded size, and maxTiles is not applied.
        Result<std::vector<uint8_t>> decoded = nemesisDecompress(data, static_cast<size_t>(offset));
        if (decoded && !decoded->empty()) {
            ImportedTiles tiles;
            tiles.count = static_cast<int32_t>(decoded->size() / TILE_BYTES);
            tiles.available = tiles.count;
            tiles.bytes = std::move(*decoded);
            tiles.compressed = true;
            tiles.format = TileFormat::Nemesis;
            return tiles;
        }
        if (format == TileFormat::Nemesis) {
            return fail(decoded ? std::string("the nemesis data holds no tiles") : decoded.reason());
        }
        // Auto falls back to the bytes from the offset as uncompressed tiles when Nemesis decoding
        // fails or yields nothing.
        return wholeTiles(from, maxTiles, TileFormat::Raw);
    }
    case TileFormat::Raw:
        return wholeTiles(from, maxTiles, TileFormat::Raw);
    case TileFormat::Kosinski:
    case TileFormat::KosinskiModuled: {
        Result<std::vector<uint8_t>> decoded = format == TileFormat::Kosinski
                                                   ? kosinskiDecompress(data, static_cast<size_t>(offset))
                                                   : kosinskiModuledDecompress(data, static_cast<size_t>(offset));
        // The decoder's own reason is passed on, and its output goes through the same whole-tile
        // cap as raw data.
        if (!decoded) return fail(decoded.reason());
        return wholeTiles(*decoded, maxTiles, format);
    }
    }
    return fail("unknown tile format");
}
