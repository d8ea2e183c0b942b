#pragma once
// Moving tiles between the bank and files: import_pattern, export_pattern and
// bmp_pattern_to_bitmap, on the pure functions of tile_files.h.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/command_args.h"
#include "console/console.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"

// import_pattern [file] offset: Nemesis data at the offset, or else uncompressed tiles from
// the offset (whole tiles, at most 2048). Decompresses in memory; no temporary file.
void importPatternCommand(PatternBank& bank, CommandArgs& args, Console& console);

// export_pattern [file]: writes the loaded patterns as a tile file and a compressed copy.
void exportPatternCommand(const PatternBank& bank, CommandArgs& args, Console& console);

// bmp_pattern_to_bitmap [file]: the tile sheet becomes the source image and is written as
// a BMP carrying palette entries 0-64.
void bmpPatternToBitmapCommand(PatternBank& bank, const DisplayFrame& display, CommandArgs& args, Console& console);
