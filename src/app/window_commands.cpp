/*
 * Reads the scale command's single digit, passes it to Vdp2dApp::setWindowScale and prints the new
 * pixel size or the reason it was refused.
 */
#include "app/window_commands.h"

#include "app/picture_layout.h"

void scaleCommand(Vdp2dApp& app, CommandArgs& args, Console& console) {
    const std::optional<std::string_view> word = args.arg(1);
    // The count is checked first, so word is read only when a second argument exists; '0', '5' or
    // '12' fail here.
    if (args.count() != 2 || word->size() != 1 || (*word)[0] < '0' + MIN_WINDOW_SCALE ||
        (*word)[0] > '0' + MAX_WINDOW_SCALE) {
        console.printFailure("use:\nscale [1-4].\n\n");
        return;
    }
    const int scale = (*word)[0] - '0';
    if (!app.setWindowScale(scale)) {
        console.printFailure("error:\nthe scale is that of the window;\nleave full screen first.\n\n");
        return;
    }
    console.printf("window scale %d: %d x %d pixels.\n\n", scale, app.screenWidth * scale, app.screenHeight * scale);
}
