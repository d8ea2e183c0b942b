/*
 * Converts between tile bytes, each holding two 4-bit pixels with the left one in the high half,
 * and the pattern bank image. importTiles picks tile bytes out of a file buffer, Nemesis first and
 * raw tiles otherwise. storeTiles writes them into the bank, and encodeTiles reads them back in
 * the same order. buildTileSheet lays tiles out in rows, and compressedCopyName derives a second
 * file name.
 */
#include "patterns/tile_files.h"

#include <algorithm>
#include <string>

#include "compression/nemesis.h"

// Bytes run tile after tile, then row after row, TILE_SIZE/2 bytes per row. Where data ends early,
// the remaining pixels are written as 0 and are not left as they were.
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
    bytes.reserve(static_cast<size_t>(std::max(count, 0)) * TILE_BYTES);
    for (int32_t i = 0; i < count; ++i) {
        const TilePosition place = PatternBank::tilePosition(i);
        for (int32_t r = 0; r < TILE_SIZE; ++r) {
            for (int32_t b = 0; b < TILE_SIZE / 2; ++b) {
                const uint8_t left = bank.image.pixel(place.x + 2 * b, place.y + r);
                const uint8_t right = bank.image.pixel(place.x + 2 * b + 1, place.y + r);
                // This inverts storeTiles: byte 0x3A gives pixels 3 and 10 there, and (3 << 4) +
                // 10 packs them back into 0x3A here.
                bytes.push_back(static_cast<uint8_t>((left << 4) + right));
            }
        }
    }
    return bytes;
}

IndexedImage buildTileSheet(const PatternBank& bank, int32_t count) {
    // Rounds up so a partial last row still gets space. For example, count = 2 *
    // SHEET_TILES_ACROSS + 1 gives 3 rows, and the unused cells stay SHEET_BACKGROUND.
    const int32_t rows = (count + SHEET_TILES_ACROSS - 1) / SHEET_TILES_ACROSS;
    IndexedImage sheet;
    if (!sheet.create(SHEET_TILES_ACROSS * TILE_SIZE, rows * TILE_SIZE)) return sheet;
    sheet.fill(SHEET_BACKGROUND);
    for (int32_t k = 0; k < count; ++k) {
        const TilePosition place = PatternBank::tilePosition(k);
        blit(bank.image, sheet, TILE_SIZE * (k % SHEET_TILES_ACROSS), TILE_SIZE * (k / SHEET_TILES_ACROSS), place.x,
             place.y, TILE_SIZE, TILE_SIZE, KEY_NONE, NO_FILL);
    }
    return sheet;
}

std::string compressedCopyName(const std::string& fileName, const std::string& extension) {
    const size_t slash = fileName.find_last_of('/');
    const size_t base = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = fileName.find_last_of('.');
    // A dot that starts the name (".hidden") is part of it, not an extension.
    if (dot == std::string::npos || dot <= base) return fileName + extension;
    // Only a dot in the last path part counts. With ".x", "art/tiles.bin" gives "art/tiles.x",
    // while "art.v2/tiles" gives "art.v2/tiles.x".
    return fileName.substr(0, dot) + extension;
}

Result<ImportedTiles> importTiles(std::span<const uint8_t> data, int64_t offset) {
    if (offset < 0 || offset >= static_cast<int64_t>(data.size())) {
        return fail("offset " + std::to_string(offset) + " lies outside the file (" + std::to_string(data.size()) + " bytes)");
    }
    ImportedTiles tiles;
    Result<std::vector<uint8_t>> decoded = nemesisDecompress(data, static_cast<size_t>(offset));
    if (decoded && !decoded->empty()) {
        // A decoded tail shorter than a tile stays in bytes but is not counted.
        tiles.count = static_cast<int32_t>(decoded->size() / TILE_BYTES);
        tiles.bytes = std::move(*decoded);
        tiles.compressed = true;
        return tiles;
    }
    // Only whole tiles after the offset count, capped at BANK_TILES. With fewer than TILE_BYTES
    // bytes left, count is 0 and bytes stays empty, yet the result is still a success.
    tiles.available = (static_cast<int64_t>(data.size()) - offset) / TILE_BYTES;
    tiles.count = static_cast<int32_t>(std::min<int64_t>(tiles.available, BANK_TILES));
    if (tiles.count > 0) {
        const auto first = data.begin() + offset;
        tiles.bytes.assign(first, first + int64_t{tiles.count} * TILE_BYTES);
    }
    return tiles;
}
