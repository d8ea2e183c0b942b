#pragma once
// Sprites from and to pictures: import_sprite cuts a picture into a new frame and its tiles,
// export_frame and export_sheet draw frames into PNG (or BMP) files, and transparent names
// the image colour that imports leave out.

#include <optional>

#include "console/command_args.h"
#include "console/console.h"
#include "model/mappings_document.h"
#include "commands/tile_file_commands.h"
#include "video/display_frame.h"
#include "video/font.h"
#include "video/pattern_bank.h"

// Where frames take their tiles from: the tile store, or with DPLCs loaded (and art to load
// from) the art each frame's cues copy into the store, as the game does.
struct FrameArt {
    const PatternBank& bank;
    const TileArt& dplcArt;
    bool cued = false;
};

// transparent [R G B | off]: the image colour that counts as transparent on import; off goes
// back to index 0 of indexed images and alpha of truecolour ones.
void transparentCommand(std::optional<Rgb>& colorKey, CommandArgs& args, Console& console);

// import_sprite IMAGE [x y]: the picture's opaque pixels become a new frame after the selected
// one (or the first frame of new mappings), its origin at (x, y) of the picture (by default
// its centre). The new tiles go to the end of the tile store, or with DPLCs loaded to the end
// of the DPLC art with the frame's cue list built. One undo step takes frame and tiles back.
void importSpriteCommand(MappingsDocument& document, PatternBank& bank, TileArt& dplcArt, DisplayFrame& display,
                         const std::optional<Rgb>& colorKey, CommandArgs& args, Console& console);

// export_frame FILE [scale]: the selected frame alone, cropped to its pieces, on a transparent
// background, in the 64 Genesis colours; scaled 1 to 8 times.
void exportFrameCommand(const MappingsDocument& document, const FrameArt& art, const DisplayFrame& display,
                        CommandArgs& args, Console& console);

// export_sheet FILE [columns]: every frame in a grid (8 columns unless named), each with its
// origin at the same place of its cell and its number under it.
void exportSheetCommand(const MappingsDocument& document, const FrameArt& art, const DisplayFrame& display,
                        const Font* font, CommandArgs& args, Console& console);

// Applies a step's tiles to the store or the DPLC art (undo puts the old tiles back), but only
// while they hold what the step left or found: tiles loaded since are never overwritten.
void applyArtChange(const ArtChange& change, bool undo, PatternBank& bank, TileArt& dplcArt);
