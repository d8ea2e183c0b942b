/*
 * Turns a command's argument text into file names and numbers, and reads and writes whole files
 * through the file reader and writer. Every failure is printed on the console, and the caller gets
 * an empty string, nothing or false instead.
 */
#include "commands/command_files.h"

#include "common/file_reader.h"
#include "common/file_writer.h"

std::string fileNameToFirstSpace(const CommandArgs& args) {
    const std::optional<std::string_view> text = args.argumentText();
    if (!text) return {};
    // A quoted name may hold blanks: it is the first argument, without its quotes.
    if (text->front() == '"') return std::string(args.arg(1).value_or(std::string_view{}));
    // With no space, find returns npos and substr keeps the whole text.
    return std::string(text->substr(0, text->find(' ')));
}

std::string wholeArgumentText(const CommandArgs& args) {
    const std::optional<std::string_view> text = args.argumentText();
    return text ? std::string(*text) : std::string();
}

// The unquoted branch cuts the line back, word by word, from its end. For "my file.asm macro" with
// words 1, rfind finds "macro" and cuts before it, and the trailing blank is trimmed, giving "my
// file.asm". A word that rfind cannot find leaves the name unchanged.
std::string fileNameBeforeWords(const CommandArgs& args, int words) {
    const std::string_view text = argumentLine(args);
    if (!text.empty() && text.front() == '"') return std::string(args.arg(1).value_or(std::string_view{}));
    std::string_view name = text;
    for (int i = 0; i < words; ++i) {
        // rfind takes the last place the word occurs, so an earlier copy of the same word inside
        // the name is kept.
        name = name.substr(0, name.rfind(args.arg(args.count() - 1 - i).value_or(std::string_view{})));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    }
    return std::string(name);
}

std::optional<int32_t> numberArgument(const CommandArgs& args, int i, std::string_view usage, Console& console) {
    const std::string_view word = args.arg(i).value_or(std::string_view{});
    if (const std::optional<int32_t> number = readNumber(word)) return number;
    console.printFailure("error:\n" + std::string(word) + " is not a number.\n\nuse:\n" + std::string(usage) + "\n\n");
    return std::nullopt;
}

void printFileError(Console& console, const std::string& reason) {
    console.printFailure("error:\n" + reason + ".\n\n");
}

std::optional<std::vector<uint8_t>> readFileReporting(Console& console, const std::string& fileName) {
    Result<std::vector<uint8_t>> bytes = readFile(fileName);
    if (!bytes) {
        printFileError(console, bytes.reason());
        return std::nullopt;
    }
    return std::move(*bytes);
}

bool writeFileReporting(Console& console, const std::string& fileName, std::span<const uint8_t> bytes) {
    const Result<WriteOutcome> written = writeFile(fileName, bytes);
    if (!written) {
        printFileError(console, written.reason());
        return false;
    }
    // A successful write may still carry a note, such as a file written in place, and that note is
    // printed as an ordinary line.
    if (!written->note.empty()) console.print("note: " + written->note + "\n");
    return true;
}
