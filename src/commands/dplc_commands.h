#pragma once
// The console commands for DPLCs (dynamic pattern load cues): loading and saving them in the
// binary and assembly forms, editing a frame's list, and building lists for mappings whose
// pieces number the art's tiles directly. Every change goes through the document.

#include <cstdint>
#include <span>
#include <vector>

#include "console/command_args.h"
#include "console/console.h"
#include "model/cue_lists.h"
#include "model/sprite_object.h"

// The tile budget build_dplc works to when none is named: the whole of video memory.
inline constexpr int32_t DPLC_DEFAULT_BUDGET = 2048;

// load_dplc_s1 / _s2 / _s3 [file] offset: the DPLC version the command names (1, 2 or 3).
void loadDplcCommand(SpriteObject& object, MappingFormat version, CommandArgs& args, Console& console);
// load_dplc_asm_s1 / _s2 / _s3 [file.asm] tablelabel.
void loadDplcAsmCommand(SpriteObject& object, MappingFormat version, CommandArgs& args, Console& console);
// save_dplc_s1 / _s2 / _s3 [file].
void saveDplcCommand(SpriteObject& object, MappingFormat version, CommandArgs& args, Console& console);
// save_dplc_asm_s1 / _s2 / _s3 [file.asm] macro/raw.
void saveDplcAsmCommand(SpriteObject& object, MappingFormat version, CommandArgs& args, Console& console);
// delete_dplc.
void deleteDplcCommand(SpriteObject& object, Console& console);
// dplc_entry [number] [tiles] [offset]: sets entry number of the selected frame's list, adds
// one (number = the count) or, with tiles 0, removes it.
void dplcEntryCommand(SpriteObject& object, CommandArgs& args, Console& console);
// build_dplc [budget]: lists that load exactly the tiles each frame's pieces use, in as few
// runs of at most 16 tiles as the art's order allows, with the pieces renumbered to the order
// the tiles are loaded in. Refused without DPLC art; the pieces of a frame with cues count as
// the art tiles their cues load, so building again gives the same lists; a list that reads
// past the art is named in a warning.
void buildDplcCommand(SpriteObject& object, CommandArgs& args, Console& console);
// dplc_auto [off/on]: whether a frame's list follows its pieces as they change (on by default);
// without a word, says which.
void dplcAutoCommand(SpriteObject& object, CommandArgs& args, Console& console);
// dplc_budget [tiles]: the tiles the object's place in video memory holds, which no frame's
// list may pass when it follows its pieces; without a number, says what it is.
void dplcBudgetCommand(SpriteObject& object, CommandArgs& args, Console& console);
