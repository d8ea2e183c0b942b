#pragma once
// Setting the selected fragment's fields from the console, so batch scripts edit pieces as
// the keys do: the same limits and wraps, one undo step each, and in a frame whose cues
// follow its pieces the list built again (a first tile there names an art tile).

#include "console/command_args.h"
#include "console/console.h"
#include "model/sprite_object.h"

inline constexpr const char* SET_FRAGMENT_USAGE =
    "set_fragment [x X] [y Y] [shape W H] [tile T]\n[flip none/h/v/hv] [line L] [priority 0/1].";

// set_fragment [x X] [y Y] [shape W H] [tile T] [flip none/h/v/hv] [line L] [priority 0/1]:
// any of the fields, in any order.
void setFragmentCommand(SpriteObject& object, CommandArgs& args, Console& console);
// move_fragment DX DY: moves the selected fragment.
void moveFragmentCommand(SpriteObject& object, CommandArgs& args, Console& console);
