#pragma once
// The `pattern` command: loads a GIF, BMP or PNG picture, keeps it as the bank's source image
// and cuts it into 8 x 8 tiles, one palette line per tile.

#include <optional>

#include "console/command_args.h"
#include "console/console.h"
#include "formats/picture_tiles.h"
#include "video/display_frame.h"
#include "video/pattern_bank.h"

// pattern [filename]: a GIF, BMP or PNG file (by content), cut into tiles; the file name is
// the whole argument text. A file that cannot be read or decoded changes nothing.
// colorKey: an image colour that counts as transparent (see patternImage).
void patternCommand(PatternBank& bank, DisplayFrame& display, CommandArgs& args, Console& console,
                    const std::optional<Rgb>& colorKey = std::nullopt);
