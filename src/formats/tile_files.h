#pragma once
// Tiles as bytes: the uncompressed tile file (32 bytes a tile, 8 rows of 4 bytes, the left
// pixel of a pair in the high nibble), storing it into the tile store and back, the tile
// sheet picture, and the choice between compressed and uncompressed data on import. Pure
// functions; the tile commands sit on top.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/object_parts.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"

inline constexpr int32_t SHEET_TILES_ACROSS = 16;
inline constexpr int SHEET_BACKGROUND = 64;

// The 128-wide sheet of tiles 0 .. count - 1 on colour 64, 16 tiles a row (count >= 1).
IndexedImage buildTileSheet(const PatternBank& bank, int32_t count);

// The name of the compressed copy: the file name with its extension (the text after the
// last '.' of its last path component) replaced by `extension` (".CMP"), or with it
// appended when there is none. Folders in the path are never touched.
std::string compressedCopyName(const std::string& fileName, const std::string& extension = ".CMP");


// The format a command word names ("raw", "nemesis", "kosinski", "kosm"), if any.
std::optional<TileFormat> tileFormatNamed(std::string_view word);
// The format a file name implies: ".kos" Kosinski, ".kosm" Kosinski Moduled, else Auto.
TileFormat tileFormatOfName(const std::string& fileName);
// The format a written art file's name asks for: ".nem" Nemesis, ".kos" Kosinski, ".kosm"
// Kosinski Moduled, else uncompressed.
TileFormat artFormatOfName(const std::string& fileName);
// "raw", "nemesis", "kosinski" or "kosinski moduled".
const char* tileFormatName(TileFormat format);

// Tile data found at an offset of a file.
struct ImportedTiles {
    std::vector<uint8_t> bytes;  // uncompressed, 32 bytes a tile
    int32_t count = 0;           // the tiles it holds (a compressed header's count)
    int64_t available = 0;       // whole tiles in the data, of which count were taken
    bool compressed = false;
    TileFormat format = TileFormat::Raw;  // what the data turned out to be
};

// The tiles at offset in the given format (Auto: Nemesis when the data decodes as such, else
// uncompressed), at most maxTiles whole tiles of uncompressed or Kosinski data (a Nemesis
// header's count is kept as it is). A reason when the offset lies outside the data (an empty
// file has no offset inside it) or the data is not in the format named.
Result<ImportedTiles> importTiles(std::span<const uint8_t> data, int64_t offset, TileFormat format = TileFormat::Auto,
                                  int32_t maxTiles = BANK_TILES);
