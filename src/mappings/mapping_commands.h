#pragma once
// The console commands that create and delete mappings and insert and remove frames and
// fragments. Each runs its checks in order, stops at the first refusal with one message and
// changes nothing then; the editor wraps them into CommandHandlers (they take no arguments).

#include "console/console.h"
#include "mappings/sprite_mappings.h"

// create_mappings_s1 / _s2 / _s3: one frame holding one defaultFragment, in that format.
void createMappingsCommand(SpriteMappings& mappings, MappingFormat format, Console& console);
// delete_mappings: discards every frame, reporting each fragment; the format is kept.
void deleteMappingsCommand(SpriteMappings& mappings, Console& console);
// inc_frame: inserts a frame after the current one (edit mode only).
void incFrameCommand(SpriteMappings& mappings, bool editMode, Console& console);
// dec_frame: removes the current frame, never the last one left (edit mode only).
void decFrameCommand(SpriteMappings& mappings, bool editMode, Console& console);
// add_fragment: inserts a fragment after the current one (edit mode only).
void addFragmentCommand(SpriteMappings& mappings, bool editMode, Console& console);
// del_fragment: removes the current fragment, never the last one of a frame (edit mode only).
void delFragmentCommand(SpriteMappings& mappings, bool editMode, Console& console);
