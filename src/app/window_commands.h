#pragma once
// Commands that change the window: scale.

#include "app/vdp2d_app.h"
#include "console/command_args.h"
#include "console/console.h"

// scale [1-4]: the window shows the picture 1 to 4 times in each direction, every pixel a
// square block (shift+enter still switches between 1 and 2 times). Refused in full screen.
void scaleCommand(Vdp2dApp& app, CommandArgs& args, Console& console);
