/*
 * Keeps registered commands in a vector in registration order, storing and matching names in lower
 * case so a command word is found whatever its case. execute tokenizes a line and calls the first
 * handler whose name equals the first token, passing the owning console; complete looks for a name
 * by prefix.
 */
#include "console/command_registry.h"

#include <utility>

int CommandRegistry::registerCommand(std::string_view name, CommandHandler handler) {
    std::string lowered = lowerCase(name);
    for (const auto& command : commands_) {
        // A taken name is refused, not replaced, so the first handler registered under a name
        // keeps it.
        if (command.name == lowered) return COMMAND_FAILED;
    }
    commands_.push_back(ConsoleCommand{std::move(lowered), std::move(handler)});
    return COMMAND_DONE;
}

int CommandRegistry::execute(std::string_view line) {
    CommandArgs args(line);
    if (args.count() == 0) return COMMAND_DONE;
    const std::string word = lowerCase(*args.arg(0));
    for (const auto& command : commands_) {
        if (command.name == word) {
            command.handler(args, console_);
            return COMMAND_DONE;
        }
    }
    return COMMAND_FAILED;
}

std::optional<std::string_view> CommandRegistry::complete(std::string_view typed) const {
    if (typed.empty() || typed[0] == '!') return std::nullopt;
    // Scanning from the back means the latest registration wins when several names share the typed
    // prefix.
    for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
        if (std::string_view(it->name).starts_with(typed)) return std::string_view(it->name);
    }
    return std::nullopt;
}

