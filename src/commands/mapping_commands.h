#pragma once
// The console commands that create and delete mappings, insert and remove frames and
// fragments, and undo and redo. Each asks the object for the change and turns a refusal
// into its message; the editor wraps them into CommandHandlers (they take no arguments).

#include "console/command_args.h"
#include "console/console.h"
#include "model/sprite_object.h"

// create_mappings_s1 / _s2 / _s3: one frame holding one defaultFragment, in that format.
void createMappingsCommand(SpriteObject& object, MappingFormat format, Console& console);
// delete_mappings: closes the mappings, reporting each fragment; the format is kept.
void deleteMappingsCommand(SpriteObject& object, Console& console);
// inc_frame: inserts a frame after the current one (edit mode only).
void incFrameCommand(SpriteObject& object, bool editMode, Console& console);
// dec_frame: removes the current frame, never the last one left (edit mode only).
void decFrameCommand(SpriteObject& object, bool editMode, Console& console);
// add_fragment: inserts a fragment after the current one (edit mode only).
void addFragmentCommand(SpriteObject& object, bool editMode, Console& console);
// del_fragment: removes the current fragment, never the last one of a frame (edit mode only).
void delFragmentCommand(SpriteObject& object, bool editMode, Console& console);
// frame [n | label]: selects frame n (0-based), or the frame of that label, and its fragment 0;
// fragment [n]: selects fragment n of the selected frame; frames: lists every frame with its
// label, its fragment count and its disabled flag.
void frameCommand(SpriteObject& object, CommandArgs& args, Console& console);
void fragmentCommand(SpriteObject& object, CommandArgs& args, Console& console);
void framesCommand(const SpriteObject& object, Console& console);

// undo / redo: takes back or repeats the newest change, naming it.
void undoCommand(SpriteObject& object, Console& console);
void redoCommand(SpriteObject& object, Console& console);
