#pragma once
// The command registry, the line tokenizer and the argument accessors that handlers use.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

class Console;
class CommandArgs;

// A console command: reads its arguments and reports only by printing to the console.
using CommandHandler = std::function<void(CommandArgs&, Console&)>;

struct ConsoleCommand {
    std::string name;  // lower case
    CommandHandler handler;
};

inline constexpr int MAX_TOKENS = 80;
inline constexpr int COMMAND_DONE = 0;
inline constexpr int COMMAND_FAILED = 20;  // name taken (register) or unknown (execute)

class CommandArgs {
public:
    explicit CommandArgs(Console& owner) : console_(owner) { tokens_.reserve(MAX_TOKENS); }

    // Lower-cases the name; 20 when a command of that name exists already.
    int registerCommand(std::string_view name, CommandHandler handler);
    // Tokenizes the line and runs the command its first token names. 0 for a blank line.
    int execute(std::string_view line);
    // The most recently registered command whose name starts with the typed text.
    std::optional<std::string_view> complete(std::string_view typed) const;

    int count() const { return static_cast<int>(tokens_.size()); }
    // Token i (0 is the command word), or nothing past the count.
    std::optional<std::string_view> arg(int i) const;
    // The raw line from the first argument to its end, or nothing when there is no argument.
    std::optional<std::string_view> argumentText() const;
    // Registered commands, earliest first.
    const std::vector<ConsoleCommand>& commands() const { return commands_; }

private:
    Console& console_;
    std::vector<ConsoleCommand> commands_;
    std::vector<std::string> tokens_;
    std::string line_;  // the line being executed; argumentText points into it
    std::optional<size_t> argumentStart_;
};

// The argument text up to the end of its line (empty without arguments).
std::string_view argumentLine(const CommandArgs& args);

// Decimal with optional sign; no digits gives 0; wraps on 32-bit overflow.
int32_t readDecimal(std::string_view text);
// Like readDecimal but "0x" selects hexadecimal and a leading "0" octal; clamps to 32 bits.
int32_t readInteger(std::string_view text);
inline int32_t readDecimal(std::optional<std::string_view> text) { return text ? readDecimal(*text) : 0; }
inline int32_t readInteger(std::optional<std::string_view> text) { return text ? readInteger(*text) : 0; }
