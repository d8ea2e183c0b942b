#pragma once
// The `pattern` command: loads a GIF, BMP or PNG picture, keeps it as the tile store's source
// image and cuts it into 8 x 8 tiles, one palette line per tile.

#include <optional>

#include "console/command_args.h"
#include "console/console.h"
#include "formats/picture_tiles.h"
#include "model/sprite_object.h"
#include "video/display_frame.h"

// pattern [filename]: a GIF, BMP or PNG file (by content), cut into tiles; the file name is
// the whole argument text. A file that cannot be read or decoded changes nothing. The
// picture's colours go into the palette (those past the 64 Genesis colours, up to entry
// 244, into the display's own entries); tiles and colours are one undo step.
// colorKey: an image colour that counts as transparent (see patternImage).
void patternCommand(SpriteObject& object, DisplayFrame& display, CommandArgs& args, Console& console,
                    const std::optional<Rgb>& colorKey = std::nullopt);
