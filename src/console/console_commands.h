#pragma once
// The console's own commands, `clear` and `version`, for the editor to register.

#include <cstdint>

class CommandArgs;
class Console;

// The editor's version, shown by `version` and on the title screen as 3.05.
inline constexpr int32_t VERSION_MAJOR = 3;
inline constexpr int32_t VERSION_MINOR = 5;

// `clear`: empties the output. Takes no arguments and prints nothing.
void clearCommand(CommandArgs& args, Console& console);
// `version`: prints the program name, the version and the edition.
void versionCommand(CommandArgs& args, Console& console);
