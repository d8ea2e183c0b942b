#pragma once
// The clipboard and the frame order: copying, pasting and duplicating frames and fragments,
// within one object or into another, and moving a frame. A copy keeps the tiles each fragment
// shows, so a paste finds them in the art it goes into (a frame whose cues follow its pieces
// reads the DPLC art, any other the tile store) or adds them there, and builds the frame's
// cue list again. Each paste, duplicate and move is one undo step.

#include <cstdint>
#include <optional>
#include <vector>

#include "console/command_args.h"
#include "console/console.h"
#include "model/sprite_object.h"

// One fragment as copied, and what it showed.
struct ClippedFragment {
    StoredFragment fragment;         // its own image, if any, travels with it
    std::optional<int32_t> artTile;  // the art (or store) tile its first tile showed, when read
    std::vector<uint8_t> tiles;      // the tiles it showed, 32 bytes each; empty when unreadable
};

// One frame as copied: its fragments and, for a verbatim paste, the frame itself.
struct ClippedFrame {
    int32_t number = 0;  // the frame it was copied from (for the messages)
    StoredFrame frame;
    std::vector<ClippedFragment> fragments;
};

// Held by the editor: it outlives the object, so a copy pastes into the next one loaded.
struct Clipboard {
    std::optional<ClippedFrame> frame;
    std::optional<ClippedFragment> fragment;
};

// copy_frame / copy_fragment: the selected frame or fragment onto the clipboard.
void copyFrameCommand(const SpriteObject& object, Clipboard& clipboard, Console& console);
void copyFragmentCommand(const SpriteObject& object, Clipboard& clipboard, Console& console);
// paste_frame: the copied frame after the selected one; paste_fragment: the copied fragment
// into the selected frame, after the selected fragment. The selection goes to what was pasted.
void pasteFrameCommand(SpriteObject& object, const Clipboard& clipboard, Console& console);
void pasteFragmentCommand(SpriteObject& object, const Clipboard& clipboard, Console& console);
// duplicate_frame / duplicate_fragment: a copy right after the selected one, leaving the
// clipboard as it is.
void duplicateFrameCommand(SpriteObject& object, Console& console);
void duplicateFragmentCommand(SpriteObject& object, Console& console);
// move_frame N: the selected frame to position N; the frames between close up, each with its
// label and cue list.
void moveFrameCommand(SpriteObject& object, CommandArgs& args, Console& console);
