#pragma once
// Batch runs: console command lines from files, standard input or the command line,
// executed on an editor that has no window.

#include <cstdio>
#include <string>
#include <vector>

struct BatchSource {
    enum class Kind { File, Line } kind;
    std::string text;  // file name ("-" for standard input) or the command line itself
};

struct BatchOptions {
    std::vector<BatchSource> sources;
    bool help = false;
    bool version = false;
    bool interactive = false;  // no arguments: start the window program
    bool stopOnError = false;  // end the run at the first line that fails
    bool strict = false;       // a line that prints a warning fails
};

// Longest batch line run; longer lines are refused (and skipped) with their line number.
inline constexpr size_t BATCH_MAX_LINE = 64 * 1024;

// Parses the program's arguments. On a bad command line returns false with a message.
bool parseBatchArguments(int argc, char** argv, BatchOptions& options, std::string& error);

// Runs every line of every source in order as it is read, writing what the console prints
// to out and flushing it after each line. Returns 0 when every line ran, 1 when a line
// failed (an unknown command, a command that reported a failure, a line too long) or
// writing to out failed, 2 when a batch file could not be opened (with a message on err,
// before anything runs).
int runBatch(const BatchOptions& options, std::FILE* out, std::FILE* err);

extern const char* const BATCH_USAGE;
