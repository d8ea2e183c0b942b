#pragma once
// The `help` command and the table it reads: every console command's name, what it does in
// one line, and how to use it.

#include <span>
#include <string_view>

#include "console/command_args.h"
#include "console/console.h"

struct CommandHelp {
    std::string_view name;
    std::string_view summary;  // one short line, lower case, no final full stop
    // The usage line(s). A command that prints "use:\n...\n\n" when run without arguments has
    // here exactly the text between "use:\n" and the first "\n\n" of that message.
    std::string_view usage;
};

// Every command's help, sorted by name.
std::span<const CommandHelp> commandHelp();
// The entry of that name (lower case), or nullptr when the table has none.
const CommandHelp* findCommandHelp(std::string_view name);

// help [name]: the console's registered commands, sorted by name, one line each
// "name: summary"; help NAME (any case) prints "name: summary.\nuse:\n" and the usage. An
// unknown name is a failure naming it.
void helpCommand(CommandArgs& args, Console& console);
