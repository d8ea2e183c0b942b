#pragma once
// The console commands that load mappings from files (or ROM images, at an offset) and save
// them in any of the three layouts. The editor wraps them into CommandHandlers.

#include "console/command_args.h"
#include "console/console.h"
#include "model/sprite_object.h"

// load_mappings_s1 / _s2 / _s3 [filename.smp] offset: reads the table at the offset (token 2,
// readInteger; 0 when absent) of the file named by argumentText up to its first space (or a
// quoted name). Needs unloaded mappings; sets their format to `layout` before opening the
// file. A file that cannot be read, or a table the layout cannot read, is refused with the
// reason and loads nothing; a file that another layout reads whole gets a warning.
void loadMappingsCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console);

// load_mappings [filename] offset: loads in the one layout that fits the file (reads it whole,
// for a table at 0); says which layouts fit when it is not exactly one.
void loadMappingsAnyLayoutCommand(SpriteObject& object, CommandArgs& args, Console& console);

// save_mappings_s1 / _s2 / _s3 [filename.smp]: writes the whole argumentText as the file
// name, converting (with a warning) when the mappings are in another format. The file is
// replaced only when every byte was written. A save in the mappings' own format marks them
// saved, and later saves go to that file.
void saveMappingsCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console);

// save_mappings [filename.smp]: saves in the mappings' own format, so never with a warning.
void saveMappingsInFormatCommand(SpriteObject& object, CommandArgs& args, Console& console);
