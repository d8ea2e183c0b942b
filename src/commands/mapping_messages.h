#pragma once
// Console messages that several mappings commands share, and the reports of a load or save.

#include <span>
#include <string_view>

#include "console/console.h"
#include "formats/object_files.h"
#include "model/sprite_object.h"

inline constexpr const char* MAPPINGS_ALREADY_LOADED =
    "mappings already loaded!\nuse \"delete_mappings\" to close the loaded mappings before you can load another one.\n\n";
inline constexpr const char* NO_MAPPINGS_LOADED = "no mappings loaded!\n\n";

// Prints why the object refused a frame or fragment change, for the refusals the commands
// share (the frame and fragment limits, the cue budget, a range of frames with an art of its
// own); `otherwise` for any other.
void printEditRefusal(SpriteObject& object, EditRefusal refusal, std::string_view otherwise, Console& console);

// "Loaded mappings <as typed>.\nN number of frames loaded.\n\n".
void printLoadHeader(std::string_view typed, size_t frames, Console& console);
// "Frame N is disabled." or "Frame N has K number of fragments." for each loaded frame.
void printLoadedFrames(std::span<const StoredFrame> frames, Console& console);
// "saved frame N ..." for each frame of the mappings.
void printSavedFrames(const SpriteMappings& mappings, Console& console);
// Warnings naming the pieces a save narrows (up to 20, then a count) or whose shape bits
// the macro form leaves out.
void warnNarrowedPieces(const SpriteMappings& mappings, Console& console);
void warnLostShapeBits(const SpriteMappings& mappings, Console& console);
