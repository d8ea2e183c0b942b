#pragma once
// Commands that save what the editor shows: screenshot.

#include "console/command_args.h"
#include "console/console.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"

// screenshot [file]: writes the editor canvas with all 256 colours, as a PNG when the name
// ends in .png and a BMP otherwise.
void screenshotCommand(const IndexedImage& canvas, const DisplayFrame& display, CommandArgs& args, Console& console);
