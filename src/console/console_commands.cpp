/*
 * Handlers for the console's built-in commands; both ignore their arguments and act only on the
 * console.
 */
#include "console/console_commands.h"

#include "common/version.h"
#include "console/console.h"

void clearCommand(CommandArgs&, Console& console) { console.clear(); }

void versionCommand(CommandArgs&, Console& console) {
    console.printf("the spritefold.\nversion %d.%02d.\ncobalt edition.\n\n", VERSION_MAJOR, VERSION_MINOR);
}
