#pragma once
// optimize_art: the art made smaller for the same pictures, through the object as one step.

#include "console/command_args.h"
#include "console/console.h"
#include "model/sprite_object.h"

// optimize_art [dplc|store]: keeps one of every set of tiles that are equal (also under
// flips), drops the tiles nothing shows, renumbers the pieces (setting their flips) and, for
// DPLC art, rebuilds every frame's cue list; every frame draws exactly as before. dplc works
// on each DPLC art with the frames it serves (one step for each art), store on the tile
// store's tiles 0 to its tile count with the frames drawn from it. Without a word: dplc when
// cues and DPLC art are loaded, else store. Pieces that draw only tiles past the art (past
// the tile count, or past what their cues load) are left drawing the same video memory;
// a piece that draws tiles on both sides is refused by name.
void optimizeArtCommand(SpriteObject& object, CommandArgs& args, Console& console);
