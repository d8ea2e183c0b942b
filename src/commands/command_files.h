#pragma once
// How commands take file names from a command line, and how they read and write the files
// they name: through the file reader and writer, reporting failures on the console.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "console/command_args.h"
#include "console/console.h"

// The argument text cut at its first space; a name in double quotes (which may hold blanks)
// is taken whole without them. Empty when the line has no argument.
std::string fileNameToFirstSpace(const CommandArgs& args);

// The whole argument text, spaces included; empty when the line has no argument.
std::string wholeArgumentText(const CommandArgs& args);

// A save's file name: a name in double quotes, or the argument text up to the end of its
// line less its last `words` words (format words such as "macro" or "nemesis best").
std::string fileNameBeforeWords(const CommandArgs& args, int words);

// Argument i as a number (readNumber), or nothing after printing as a failure that it is not
// one, with the command's usage ("frame [number or label]."). The newer commands read their
// numbers this way; the original ones read any text as a number.
std::optional<int32_t> numberArgument(const CommandArgs& args, int i, std::string_view usage, Console& console);

// Prints "error:\n<reason>.\n\n" as a failure; the reasons of the file reader and writer
// name the file.
void printFileError(Console& console, const std::string& reason);

// The whole file, or nothing after printing why it cannot be read.
std::optional<std::vector<uint8_t>> readFileReporting(Console& console, const std::string& fileName);

// Writes the file; false after printing why it could not be written. A file written in an
// unusual way (in place) is reported with a note line.
bool writeFileReporting(Console& console, const std::string& fileName, std::span<const uint8_t> bytes);
