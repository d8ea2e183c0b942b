#pragma once
// Moving tiles between the object's art and files: import_pattern, export_pattern,
// bmp_pattern_to_bitmap, dplc_art and export_dplc_art, on the pure functions of tile_files.h.

#include <optional>

#include "console/command_args.h"
#include "console/console.h"
#include "formats/tile_files.h"
#include "model/sprite_object.h"
#include "video/display_frame.h"

// import_pattern [file] offset [nemesis|kosinski|kosm|raw]: the tiles at the offset in the
// format named (by default Kosinski for .kos, Kosinski Moduled for .kosm, else Nemesis data
// when it decodes as such and uncompressed tiles otherwise, at most 2048) become the tile
// store. Decompresses in memory; no temporary file.
void importPatternCommand(SpriteObject& object, CommandArgs& args, Console& console);

// dplc_art [file] offset [nemesis|kosinski|kosm|raw]: loads the art the cues read from, in
// the same formats as import_pattern, or from a PNG, BMP or GIF picture cut into tiles row
// by row (its colours go into the palette lines it uses; colorKey as for `pattern`).
void dplcArtCommand(SpriteObject& object, const std::optional<Rgb>& colorKey, CommandArgs& args, Console& console);

// export_pattern [file] [nemesis|kosinski|kosm] [best]: writes the loaded patterns as a tile
// file and a compressed copy: Nemesis by default (named .CMP), best for the smallest Nemesis
// stream the format allows; Kosinski (.kos) or Kosinski Moduled (.kosm), always optimal.
// The tile file is then where the tile store is saved.
void exportPatternCommand(SpriteObject& object, CommandArgs& args, Console& console);

// export_dplc_art FILE [raw|nemesis|kosinski|kosm] [best]: writes the DPLC art, uncompressed
// unless a format is named (or the name ends in .nem, .kos or .kosm); the file is then where
// the DPLC art is saved.
void exportDplcArtCommand(SpriteObject& object, CommandArgs& args, Console& console);

// bmp_pattern_to_bitmap [file]: the tile sheet becomes the source image and is written as
// a BMP carrying palette entries 0-64.
void bmpPatternToBitmapCommand(SpriteObject& object, const DisplayFrame& display, CommandArgs& args, Console& console);
