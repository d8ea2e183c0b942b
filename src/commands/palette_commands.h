#pragma once
// Console commands that move colours between files and the Genesis palette (display
// entries 0-63): rom_palette, ram_palette, palette_im, palette_ex and clear_palette.

#include "console/command_args.h"
#include "console/console.h"
#include "video/display_frame.h"

// rom_palette [file] [offset]: loads the palette described by the 8-byte pointer record
// at offset. A record that is not wholly inside the file changes nothing; colour words
// past the end of the file load as black.
void romPaletteCommand(DisplayFrame& display, CommandArgs& args, Console& console);

// ram_palette [file] [offset] [begin] [numpal]: loads numpal colour words stored at offset
// into entries begin onwards (words for entries past 63 are skipped). Words past the end
// of the file load as black; a negative offset or begin changes nothing.
void ramPaletteCommand(DisplayFrame& display, CommandArgs& args, Console& console);

// palette_im [file] [begin]: loads a raw palette file (at most 64 words) into entries
// begin onwards and reports how many words it read.
void paletteImportCommand(DisplayFrame& display, CommandArgs& args, Console& console);

// palette_ex [file] [begin] [numpal]: writes numpal colour words from entry begin on;
// positions past entry 63 repeat entry 63. Checks come first and the file is written
// whole or not at all.
void paletteExportCommand(const DisplayFrame& display, CommandArgs& args, Console& console);

// clear_palette: entries 0-63 become black.
void clearPaletteCommand(DisplayFrame& display);
