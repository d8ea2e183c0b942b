#pragma once
// Moving tiles between the bank and files: import_pattern, export_pattern,
// bmp_pattern_to_bitmap and screenshot.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/command_args.h"
#include "console/console.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"


// Stores count tiles of uncompressed tile data into bank tiles 0 .. count - 1 (numbers wrap
// at 2048). Bytes past the end of the data read as 0.
void storeTiles(std::span<const uint8_t> data, int32_t count, PatternBank& bank);

// Tiles 0 .. count - 1 of the bank as uncompressed tile data.
std::vector<uint8_t> encodeTiles(const PatternBank& bank, int32_t count);

// The name of the compressed copy: text up to its first '.', or all of it, plus ".CMP".
std::string compressedCopyName(const std::string& argumentText);

// The 128-wide sheet of tiles 0 .. count - 1 on colour 64, 16 tiles a row (count >= 1).
IndexedImage buildTileSheet(const PatternBank& bank, int32_t count);

// import_pattern [file] offset: Nemesis data at the offset, or else uncompressed tiles from
// the offset (whole tiles, at most 2048). Decompresses in memory; no temporary file.
void importPatternCommand(PatternBank& bank, CommandArgs& args, Console& console);

// export_pattern [file]: writes the loaded patterns as a tile file and a compressed copy.
void exportPatternCommand(const PatternBank& bank, CommandArgs& args, Console& console);

// bmp_pattern_to_bitmap [file]: the tile sheet becomes the source image and is written as
// a BMP carrying palette entries 0-64.
void bmpPatternToBitmapCommand(PatternBank& bank, const DisplayFrame& display, CommandArgs& args, Console& console);

// screenshot [file]: writes the editor canvas as a BMP with all 256 colours.
void screenshotCommand(const IndexedImage& canvas, const DisplayFrame& display, CommandArgs& args, Console& console);
