#pragma once
// The console commands that load and save mappings kept as assembly source, as the public
// disassemblies keep them (macro form with spritePiece, raw form with dc.b rows). The layout
// is not written in such a file: the assembler symbol SonicMappingsVer (1, 2 or 3) picks it,
// so the command names it, as the binary loaders do.

#include <string>

#include "console/command_args.h"
#include "console/console.h"
#include "formats/object_files.h"
#include "model/sprite_object.h"

// load_mappings_asm_s1 / _s2 / _s3 [file.asm] [TableLabel]: loads the named table (the first
// one of the file when none is named, listing the others), keeping every frame's label.
void loadMappingsAsmCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console);

// save_mappings_asm_s1 / _s2 / _s3 [file.asm] [macro|raw]: writes the mappings as assembly
// source, by default in the form they were loaded from (macro for mappings from elsewhere),
// keeping what did not change of the loaded file and its labels.
void saveMappingsAsmCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console);

// After loading the first table of a file of several: names them all, and how to load another.
void reportTableChoice(const AsmTables& tables, Console& console);

// The assembly file a save writes to: its name and form from the command line ("macro" or
// "raw" as the last word; by default the form of the assembly file the table was loaded
// from, or macro).
TableOrigin asmSaveTarget(const TableOrigin& current, MappingFormat version, CommandArgs& args);

// Before an assembly save: a table written in another form, layout or kind becomes a file of
// its own, leaving out the file's other tables. False (refused, with the reason) when that
// file would replace the loaded one; otherwise true, with a warning naming what is left out.
bool allowTablesLeftOut(const TableFile& file, const TableOrigin& loaded, const std::string& target, Console& console);
