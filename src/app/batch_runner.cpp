#include "app/batch_runner.h"

#include <cstring>
#include <memory>

#include "app/headless_platform.h"
#include "app/mapping_editor.h"
#include "console/console_commands.h"

const char* const BATCH_USAGE =
    "usage: spritefold                  start the editor in a window\n"
    "       spritefold [--batch FILE | -c LINE]...\n"
    "                                   run console commands without a window\n"
    "\n"
    "  --batch FILE   run each line of FILE as a console command (- reads standard input)\n"
    "  -c LINE        run LINE as a console command; may be repeated and mixed with --batch\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 when every line ran, 1 when a line named an unknown command,\n"
    "2 for a bad command line or an unreadable batch file.\n";

bool parseBatchArguments(int argc, char** argv, BatchOptions& options, std::string& error) {
    if (argc <= 1) {
        options.interactive = true;
        return true;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--version") {
            options.version = true;
        } else if (arg == "--batch" || arg == "-c") {
            if (i + 1 >= argc) {
                error = "spritefold: " + arg + " needs an argument\n";
                return false;
            }
            const auto kind = arg == "-c" ? BatchSource::Kind::Line : BatchSource::Kind::File;
            options.sources.push_back(BatchSource{kind, argv[++i]});
        } else {
            error = "spritefold: unknown option '" + arg + "'\n";
            return false;
        }
    }
    return true;
}

namespace {

// Reads every line of a file ("-" for standard input); false when it cannot be read.
bool readLines(const std::string& name, std::vector<std::string>& lines) {
    std::FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    std::string line;
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
            any = false;
        } else {
            line.push_back(static_cast<char>(c));
        }
    }
    const bool failed = std::ferror(file) != 0;
    if (any) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (file != stdin) std::fclose(file);
    return !failed;
}

}  // namespace

int runBatch(const BatchOptions& options, std::FILE* out, std::FILE* err) {
    // Read every batch file first, so a bad name fails before anything runs.
    std::vector<std::string> lines;
    for (const BatchSource& source : options.sources) {
        if (source.kind == BatchSource::Kind::Line) {
            lines.push_back(source.text);
        } else if (!readLines(source.text, lines)) {
            std::fprintf(err, "spritefold: cannot read batch file '%s': %s\n", source.text.c_str(), std::strerror(errno));
            return 2;
        }
    }

    HeadlessPlatform platform;
    auto editor = std::make_unique<MappingEditor>(platform);
    if (editor->init() != 0) {
        std::fprintf(err, "spritefold: start-up failed\n");
        return 2;
    }
    editor->loadResources();
    editor->enterEditor(false);
    if (!editor->console) {
        std::fprintf(err, "spritefold: the console could not be created\n");
        return 2;
    }
    editor->console->setOutputListener([out](std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); });

    int status = 0;
    for (const std::string& line : lines) {
        // Compose the picture the window would show now, so `screenshot` saves it.
        editor->composeEditingFrame(false);
        if (editor->console->enterLine(line) == COMMAND_FAILED) status = 1;
    }
    std::fflush(out);
    return status;
}
