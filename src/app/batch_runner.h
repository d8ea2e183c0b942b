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
};

// Parses the program's arguments. On a bad command line returns false with a message.
bool parseBatchArguments(int argc, char** argv, BatchOptions& options, std::string& error);

// Runs every line of every source in order, writing what the console prints to out.
// Returns 0 when every line ran, 1 when a line named an unknown command, 2 when a batch
// file could not be read (with a message on err).
int runBatch(const BatchOptions& options, std::FILE* out, std::FILE* err);

extern const char* const BATCH_USAGE;
