#pragma once
// How the pattern and palette commands take file names from a command line, and the one
// message they print when a file cannot be written.

#include <string>

#include "console/command_args.h"
#include "console/console.h"

// The argument text cut at its first space, used unchanged (quotes stay); empty when the
// line has no argument.
std::string fileNameToFirstSpace(const CommandArgs& args);

// The whole argument text, spaces included; empty when the line has no argument.
std::string wholeArgumentText(const CommandArgs& args);

// Prints "error:\ncould not write file <name>.\n\n".
void printWriteError(Console& console, const std::string& fileName);
