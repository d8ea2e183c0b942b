#pragma once
// Console commands that move colours between files and the object's palette (the 64 Genesis
// colours, display entries 0-63): rom_palette, ram_palette, palette_im, palette_ex and
// clear_palette. Loads and changes go through the object as undo steps.

#include "console/command_args.h"
#include "console/console.h"
#include "model/sprite_object.h"
#include "video/display_frame.h"

// rom_palette [file] [offset]: loads the palette described by the 8-byte pointer record
// at offset. A record that is not wholly inside the file changes nothing; colour words
// past the end of the file load as black. A record may reach past entry 63: those colours
// go to the display's entries 64 and on, which are not part of the object.
void romPaletteCommand(SpriteObject& object, DisplayFrame& display, CommandArgs& args, Console& console);

// ram_palette [file] [offset] [begin] [numpal]: loads numpal colour words stored at offset
// into entries begin onwards (words for entries past 63 are skipped). Words past the end
// of the file load as black; a negative offset or begin changes nothing.
void ramPaletteCommand(SpriteObject& object, CommandArgs& args, Console& console);

// palette_im [file] [begin]: loads a raw palette file (at most 64 words) into entries
// begin onwards and reports how many colours it stored.
void paletteImportCommand(SpriteObject& object, CommandArgs& args, Console& console);

// palette_ex [file] [begin] [numpal]: writes numpal colour words from entry begin on;
// positions past entry 63 repeat entry 63. Checks come first and the file is written
// whole or not at all. Writing all 64 entries saves the palette: the file becomes its own.
void paletteExportCommand(SpriteObject& object, CommandArgs& args, Console& console);

// clear_palette: entries 0-63 become black.
void clearPaletteCommand(SpriteObject& object);
