#pragma once
// Moving tiles between the bank and files: import_pattern, export_pattern and
// bmp_pattern_to_bitmap, on the pure functions of tile_files.h.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/command_args.h"
#include "formats/tile_files.h"
#include "console/console.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"

// import_pattern [file] offset [nemesis|kosinski|kosm|raw]: the tiles at the offset in the
// format named (by default Kosinski for .kos, Kosinski Moduled for .kosm, else Nemesis data
// when it decodes as such and uncompressed tiles otherwise, at most 2048). Decompresses in
// memory; no temporary file.
void importPatternCommand(PatternBank& bank, CommandArgs& args, Console& console);

// The art DPLCs copy tiles from: kept apart from the tile store, up to DPLC_ART_TILES tiles.
struct TileArt {
    std::vector<uint8_t> bytes;  // uncompressed, 32 bytes a tile
    int32_t tileCount = 0;
    uint64_t revision = 0;       // counts loads, so cached tile stores know when to refill
};

// dplc_art [file] offset [nemesis|kosinski|kosm|raw]: loads the art the cues read from, in
// the same formats as import_pattern, or from a PNG, BMP or GIF picture cut into tiles row
// by row (its colours go into the palette lines it uses; colorKey as for `pattern`).
void dplcArtCommand(TileArt& art, DisplayFrame& display, const std::optional<Rgb>& colorKey, CommandArgs& args,
                    Console& console);

// export_pattern [file] [nemesis|kosinski|kosm] [best]: writes the loaded patterns as a tile
// file and a compressed copy: Nemesis by default (named .CMP), best for the smallest Nemesis
// stream the format allows; Kosinski (.kos) or Kosinski Moduled (.kosm), always optimal.
void exportPatternCommand(const PatternBank& bank, CommandArgs& args, Console& console);

// bmp_pattern_to_bitmap [file]: the tile sheet becomes the source image and is written as
// a BMP carrying palette entries 0-64.
void bmpPatternToBitmapCommand(PatternBank& bank, const DisplayFrame& display, CommandArgs& args, Console& console);
