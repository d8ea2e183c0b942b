#pragma once
// The `save` command: every part of the object with unsaved changes written back to the file
// it came from, in its own form.

#include "console/command_args.h"
#include "console/console.h"
#include "model/sprite_object.h"

// save: one line a file written; a part that came from no file, or from inside another file
// (a ROM image, a picture), is named with the command that saves it. "nothing to save" when
// no part has unsaved changes. A file that cannot be written is a failure.
void saveCommand(SpriteObject& object, Console& console);
