#pragma once
// The command registry: the registered commands, running a line through the one its first
// word names, and completing a typed command name.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/command_args.h"

class Console;

// A console command: reads its arguments and reports only by printing to the console.
using CommandHandler = std::function<void(CommandArgs&, Console&)>;

struct ConsoleCommand {
    std::string name;  // lower case
    CommandHandler handler;
};

inline constexpr int COMMAND_DONE = 0;
inline constexpr int COMMAND_FAILED = 20;  // name taken (register) or unknown (execute)

class CommandRegistry {
public:
    explicit CommandRegistry(Console& owner) : console_(owner) {}

    // Lower-cases the name; 20 when a command of that name exists already.
    int registerCommand(std::string_view name, CommandHandler handler);
    // Tokenizes the line and runs the command its first token names. 0 for a blank line.
    int execute(std::string_view line);
    // The most recently registered command whose name starts with the typed text.
    std::optional<std::string_view> complete(std::string_view typed) const;
    // Registered commands, earliest first.
    const std::vector<ConsoleCommand>& commands() const { return commands_; }

private:
    Console& console_;
    std::vector<ConsoleCommand> commands_;
};
