/*
 * Pulls file names out of a command's argument text for the file commands, and prints the message
 * they share when a write fails.
 */
#include "patterns/command_files.h"

std::string fileNameToFirstSpace(const CommandArgs& args) {
    const std::optional<std::string_view> text = args.argumentText();
    if (!text) return {};
    // Without a space, find returns npos and substr keeps the whole text. For example, "a.bin 100"
    // gives "a.bin".
    return std::string(text->substr(0, text->find(' ')));
}

std::string wholeArgumentText(const CommandArgs& args) {
    const std::optional<std::string_view> text = args.argumentText();
    return text ? std::string(*text) : std::string();
}

void printWriteError(Console& console, const std::string& fileName) {
    console.printf("error:\ncould not write file %s.\n\n", fileName.c_str());
}
