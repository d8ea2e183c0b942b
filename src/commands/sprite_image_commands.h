#pragma once
// Sprites from and to pictures: import_sprite cuts a picture into a new frame and its tiles,
// export_frame and export_sheet draw frames into PNG (or BMP) files, and transparent names
// the image colour that imports leave out.

#include <optional>

#include "console/command_args.h"
#include "console/console.h"
#include "model/sprite_object.h"
#include "video/display_frame.h"
#include "video/font.h"
#include "video/pattern_bank.h"


// transparent [R G B | off]: the image colour that counts as transparent on import; off goes
// back to index 0 of indexed images and alpha of truecolour ones.
void transparentCommand(std::optional<Rgb>& colorKey, CommandArgs& args, Console& console);

// import_sprite IMAGE [x y]: the picture's opaque pixels become a new frame after the selected
// one (or the first frame of new mappings), its origin at (x, y) of the picture (by default
// its centre). The new tiles go to the end of the tile store, or with DPLCs loaded to the end
// of the DPLC art with the frame's cue list built; an indexed picture's colours go into the
// palette lines it uses. One undo step takes frame, tiles and colours back.
void importSpriteCommand(SpriteObject& object, const std::optional<Rgb>& colorKey, CommandArgs& args, Console& console);

// export_frame FILE [scale]: the selected frame alone, cropped to its pieces, on a transparent
// background, in the 64 Genesis colours; scaled 1 to 8 times.
void exportFrameCommand(const SpriteObject& object, const DisplayFrame& display, CommandArgs& args, Console& console);

// export_sheet FILE [columns]: every frame in a grid (8 columns unless named), each with its
// origin at the same place of its cell and its number under it.
void exportSheetCommand(const SpriteObject& object, const DisplayFrame& display, const Font* font, CommandArgs& args,
                        Console& console);
