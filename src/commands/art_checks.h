#pragma once
// After a load: the frames that would draw tiles nothing loads, named in warnings.

#include "console/console.h"
#include "model/sprite_object.h"

// Warns (up to 8 lines, then a count) of every cue that reads past the end of its DPLC art,
// and of every piece whose tiles lie past the tiles its frame has: those its cues load, or
// those of the tile store. Only parts that are loaded are weighed against each other.
void warnUnloadedTiles(const SpriteObject& object, Console& console);
