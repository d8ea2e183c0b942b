#pragma once
// The console commands that load and save mappings kept as assembly source, as the public
// disassemblies keep them (macro form with spritePiece, raw form with dc.b rows). The layout
// is not written in such a file: the assembler symbol SonicMappingsVer (1, 2 or 3) picks it,
// so the command names it, as the binary loaders do.

#include <optional>
#include <string>
#include <vector>

#include "console/command_args.h"
#include "console/console.h"
#include "formats/object_files.h"
#include "model/sprite_object.h"

// load_mappings_asm_s1 / _s2 / _s3 [file.asm] [TableLabel] [with other.asm...]: loads the
// named table (the first one of the file when none is named, listing the others), keeping
// every frame's label; the files after "with" are read for labels the table names that its
// own file does not define. Where the text and the game disagree the load warns, naming the
// line.
void loadMappingsAsmCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console);

// The arguments of an assembly load: the file, the table label (empty: the file's first
// table) and the files named after the word "with".
struct AsmLoadArguments {
    std::string fileName;
    std::string tableLabel;
    std::vector<std::string> otherFiles;
};
AsmLoadArguments asmLoadArguments(const CommandArgs& args);

// Reads the files named after "with"; nothing after printing why one cannot be read.
std::optional<std::vector<AsmOtherFile>> readOtherFilesReporting(const AsmLoadArguments& arguments, Console& console);

// What follows the reason of a refused assembly load: how to load it instead (another file
// for a label, or another command for another DPLC version); empty when nothing would help.
std::string asmLoadAdvice(const AsmTables& tables, const AsmLoadArguments& arguments, const std::string& command);

// The load's warnings, one a line naming the file, and a blank line after them.
void printAsmLoadWarnings(const AsmTables& tables, const std::string& fileName, Console& console);

// The notes of a save that moved frames into new blocks, as warnings.
void printMovedFrames(const TableFile& file, Console& console);

// save_mappings_asm_s1 / _s2 / _s3 [file.asm] [macro|raw]: writes the mappings as assembly
// source, by default in the form they were loaded from (macro for mappings from elsewhere),
// keeping what did not change of the loaded file and its labels.
void saveMappingsAsmCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console);

// Writes the mappings as the assembly file `target` names (its form, the loaded file's other
// tables kept where they can be), with the save's warnings and messages.
void saveMappingsAsm(SpriteObject& object, MappingFormat layout, const TableOrigin& target, Console& console);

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
