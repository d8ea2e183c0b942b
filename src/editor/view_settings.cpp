/*
 * Console commands that change the view: six flip a flag and report its new state, two set or
 * print a pair of positions, and one sets the background colour on the display frame.
 */
#include "editor/view_settings.h"

#include "console/command_args.h"
#include "console/console.h"
#include "video/display_frame.h"

namespace {
// Flips the flag first, so the message printed is the one for the state now in force.
void toggle(bool& setting, Console& console, const char* on, const char* off) {
    setting = !setting;
    console.print(setting ? on : off);
}
}  // namespace

void displayStatusCommand(ViewSettings& view, Console& console) {
    toggle(view.statusOn, console, "status display on!\n\n", "status display off!\n\n");
}

void editCommand(ViewSettings& view, Console& console) {
    toggle(view.editMode, console, "edit mode on!\n\n", "edit mode off!\n\n");
}

void showPaletteMapCommand(ViewSettings& view, Console& console) {
    toggle(view.paletteMapOn, console, "palette map on!\n\n", "palette map off!\n\n");
}

void aimCommand(ViewSettings& view, Console& console) {
    toggle(view.aimOn, console, "aim mark on!\n\n", "aim mark off!\n\n");
}

void gridCommand(ViewSettings& view, Console& console) {
    toggle(view.gridOn, console, "grid on!\n\n", "grid off!\n\n");
}

void tilesCommand(ViewSettings& view, Console& console) {
    toggle(view.tilesOn, console, "tile strip on!\n\n", "tile strip off!\n\n");
}

void originCommand(ViewSettings& view, CommandArgs& args, Console& console) {
    // Three arguments (the command and two numbers) set both values; any other count only prints
    // the current ones.
    if (args.count() == 3) {
        view.originX = readDecimal(args.arg(1));
        view.originY = readDecimal(args.arg(2));
        return;
    }
    console.printf("origin x = %d\norigin y = %d\n\n", view.originX, view.originY);
}

void statusCommand(ViewSettings& view, CommandArgs& args, Console& console) {
    if (args.count() == 3) {
        view.statusX = readDecimal(args.arg(1));
        view.statusY = readDecimal(args.arg(2));
        return;
    }
    console.printf("status x = %d\nstatus y = %d\n\n", view.statusX, view.statusY);
}

void setBackgroundCommand(DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() != 4) {
        console.printFailure("use:\nset_background [red] [green] [blue].\n\n");
        return;
    }
    // Each channel keeps only its low eight bits, so 300 becomes 44 rather than failing.
    display.setColor(COLOR_BACKGROUND, readDecimal(args.arg(1)) & 255, readDecimal(args.arg(2)) & 255, readDecimal(args.arg(3)) & 255);
}
