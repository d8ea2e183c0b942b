#pragma once
// The console's own commands, `clear` and `version`, for the editor to register.

class CommandArgs;
class Console;

// `clear`: empties the output. Takes no arguments and prints nothing.
void clearCommand(CommandArgs& args, Console& console);
// `version`: prints the program name, the version and the edition.
void versionCommand(CommandArgs& args, Console& console);
