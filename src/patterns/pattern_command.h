#pragma once
// The `pattern` command: loads a GIF or BMP, keeps it as the bank's source image and cuts
// it into 8 x 8 tiles, one palette line per tile.

#include "console/command_args.h"
#include "console/console.h"
#include "imagefiles/gif_decoder.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"

enum class TileConversion {
    Complete,          // every tile converted
    StoppedSilently,   // a tile used an index 64-127; the tiles before it stay
    MixedPaletteLines, // a tile's pixels lie in more than one palette line
};

// Cuts the image (width and height multiples of 8) into tiles 0, 1, ... of the bank in
// row-major order, storing each pixel minus its tile's palette line base, and adds one to
// tileCount per tile converted. Tile numbers wrap at 2048.
TileConversion convertImageToTiles(const IndexedImage& source, PatternBank& bank);

// pattern [filename.gif/bmp]: the file name is the whole argument text.
void patternCommand(PatternBank& bank, GifDecoder& gif, DisplayFrame& display, CommandArgs& args, Console& console);
