/*
 * Turns the program's arguments into BatchOptions, then runs console command lines from -c
 * arguments and batch files in the order given, on an editor with no window. runBatch opens every
 * batch file before doing anything else, then builds the editor, sends console output to out and
 * passes each line to a BatchRun. BatchRun reads the console's failure and warning counters before
 * and after each line to decide whether that line failed. It also keeps the exit status and
 * flushes out after every line, so a write error is noticed at once. readLine keeps memory bounded
 * however long a line is.
 */
#include "app/batch_runner.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

#include "app/headless_platform.h"
#include "app/mapping_editor.h"
#include "console/console_commands.h"

// The exit statuses described here follow runBatch: 2 is returned only before any line has run,
// and 1 comes from BatchRun's status.
const char* const BATCH_USAGE =
    "usage: spritefold                  start the editor in a window\n"
    "       spritefold [--batch FILE | -c LINE]... [--stop-on-error] [--strict]\n"
    "                                   run console commands without a window\n"
    "\n"
    "  --batch FILE      run each line of FILE as a console command as it is read\n"
    "                    (- reads standard input)\n"
    "  -c LINE           run LINE as a console command; may be repeated and mixed with --batch\n"
    "  --stop-on-error   end the run at the first line that fails\n"
    "  --strict          count a line that warns (a lossy conversion, a file read otherwise\n"
    "                    than named) as failed\n"
    "  --help            show this text\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 when every line ran, 1 when a line failed (an unknown command, a file\n"
    "that could not be read or written, refused input, a line over 64 KiB, a warning with\n"
    "--strict) or standard output could not be written, 2 for a bad command line or a batch\n"
    "file that cannot be opened.\n";

bool parseBatchArguments(int argc, char** argv, BatchOptions& options, std::string& error) {
    // Only a command line with no arguments at all is interactive; an empty-string argument is
    // reported as an unknown option.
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
        } else if (arg == "--stop-on-error") {
            options.stopOnError = true;
        } else if (arg == "--strict") {
            options.strict = true;
        } else if (arg == "--batch" || arg == "-c") {
            // A trailing --batch or -c with nothing after it is refused as a whole, so no line
            // runs.
            if (i + 1 >= argc) {
                error = "spritefold: " + arg + " needs an argument\n";
                return false;
            }
            const auto kind = arg == "-c" ? BatchSource::Kind::Line : BatchSource::Kind::File;
            // The next argument is taken as the value whatever it looks like, so "-c --help" runs
            // the console line "--help" and does not set help.
            options.sources.push_back(BatchSource{kind, argv[++i]});
        } else {
            error = "spritefold: unknown option '" + arg + "'\n";
            return false;
        }
    }
    return true;
}

namespace {

struct FileCloser {
    // openBatchFile hands out standard input itself for "-", and this deleter leaves it open when
    // the run ends.
    void operator()(std::FILE* file) const {
        if (file != stdin) std::fclose(file);
    }
};
using BatchFile = std::unique_ptr<std::FILE, FileCloser>;

// Opens a batch file ("-" is standard input); nothing after a message on err.
BatchFile openBatchFile(const std::string& name, std::FILE* err) {
    if (name == "-") return BatchFile(stdin);
    BatchFile file(std::fopen(name.c_str(), "rb"));
    struct stat info {};
    // Opening a folder for reading can succeed, so fstat catches it. Returning nullptr lets the
    // deleter close the stream that was opened.
    if (file && ::fstat(fileno(file.get()), &info) == 0 && S_ISDIR(info.st_mode)) {
        std::fprintf(err, "spritefold: cannot read batch file '%s': it is a folder\n", name.c_str());
        return nullptr;
    }
    // errno here is still the one fopen left behind, because nothing has run between the failed
    // open and this message.
    if (!file) std::fprintf(err, "spritefold: cannot read batch file '%s': %s\n", name.c_str(), std::strerror(errno));
    return file;
}

enum class LineRead { Line, TooLong, End, Error };

// Reads one line without its line feed (and a carriage return before it). A line longer
// than BATCH_MAX_LINE is read to its end but not kept, so memory stays flat on any input.
LineRead readLine(std::FILE* file, std::string& line) {
    // Worked example with L = BATCH_MAX_LINE. L bytes followed by "\r\n" grow the buffer to L+1
    // (the CR) without tripping the limit; the CR is then removed and the result is Line. L+1
    // bytes with no CR stay in the buffer but give TooLong. At the (L+2)th byte the buffer is
    // freed and the rest of the line is skipped.
    line.clear();
    bool tooLong = false;
    bool any = false;
    int c;
    while ((c = std::getc(file)) != EOF) {
        // The line feed itself sets any, so an empty line returns Line with empty text, and only
        // end of file with nothing read returns End. A last line with no line feed is still
        // returned as Line.
        any = true;
        if (c == '\n') break;
        if (tooLong) continue;
        if (line.size() == BATCH_MAX_LINE + 1) {  // one byte past the limit, for a trailing CR
            tooLong = true;
            line.clear();
            line.shrink_to_fit();
            continue;
        }
        line.push_back(static_cast<char>(c));
    }
    // A read error overrides any bytes already read on this line; that partial line is not run.
    if (c == EOF && std::ferror(file)) return LineRead::Error;
    if (!any) return LineRead::End;
    // Only one carriage return, the one just before the line feed, is removed.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (tooLong || line.size() > BATCH_MAX_LINE) return LineRead::TooLong;
    return LineRead::Line;
}

class BatchRun {
public:
    BatchRun(MappingEditor& editor, const BatchOptions& options, std::FILE* out, std::FILE* err)
        : editor_(editor), options_(options), out_(out), err_(err) {}

    // Runs one line; false when the run must stop.
    bool runLine(const std::string& line) {
        Console& console = *editor_.console;
        // The counters are taken before the line runs, so only failures and warnings produced by
        // this line count.
        const uint64_t failuresBefore = console.failureCount();
        const uint64_t warningsBefore = console.warningCount();
        // A COMMAND_FAILED result from enterLine fails the line even when the failure counter does
        // not move; warnings count only with --strict.
        const bool unknown = console.enterLine(line) == COMMAND_FAILED;
        const bool warned = options_.strict && console.warningCount() != warningsBefore;
        return finishLine(unknown || console.failureCount() != failuresBefore || warned);
    }

    bool refuseLongLine(const std::string& source, uint64_t number) {
        // The number is the line's position in its source, counted from 1 and including lines that
        // were refused. BATCH_MAX_LINE / 1024 prints 64.
        std::fprintf(err_, "spritefold: line %llu of %s is longer than %zu KiB; it was not run\n",
                     static_cast<unsigned long long>(number), source.c_str(), BATCH_MAX_LINE / 1024);
        return finishLine(true);
    }

    // Sets the status but does not stop the run: runBatch leaves this source and goes on with the
    // next one.
    void readFailed(const std::string& source) {
        std::fprintf(err_, "spritefold: reading batch file '%s' failed: %s\n", source.c_str(), std::strerror(errno));
        status_ = 1;
    }

    int status() {
        // Flushes any output still waiting, so a write failure at the very end still changes the
        // status that is returned.
        checkOutput();
        return status_;
    }

private:
    bool finishLine(bool failed) {
        if (failed) status_ = 1;
        checkOutput();
        // The run stops only for a failed line with --stop-on-error; otherwise a failure just
        // leaves status 1 and the next line runs.
        return !(failed && options_.stopOnError);
    }

    // Output appears line by line; a failed write (a full disk, a closed pipe) fails the run.
    void checkOutput() {
        // The console listener ignores fwrite's result, so ferror is what catches an earlier
        // failed write; the message is printed once, and every later failure only keeps the status
        // at 1.
        if (std::fflush(out_) == 0 && !std::ferror(out_)) return;
        if (!outputFailed_) std::fprintf(err_, "spritefold: cannot write the output: %s\n", std::strerror(errno));
        outputFailed_ = true;
        status_ = 1;
    }

    MappingEditor& editor_;
    const BatchOptions& options_;
    std::FILE* out_;
    std::FILE* err_;
    // Only ever changes from 0 to 1 and never goes back to 0.
    int status_ = 0;
    bool outputFailed_ = false;
};

}  // namespace

int runBatch(const BatchOptions& options, std::FILE* out, std::FILE* err) {
    // Open every batch file first, so a bad name fails before anything runs.
    std::vector<BatchFile> files;
    for (const BatchSource& source : options.sources) {
        if (source.kind != BatchSource::Kind::File) continue;
        files.push_back(openBatchFile(source.text, err));
        // Returns 2 before any line runs; files that were already opened are closed as the vector
        // is destroyed.
        if (!files.back()) return 2;
    }

    HeadlessPlatform platform;
    auto editor = std::make_unique<MappingEditor>(platform);
    if (editor->init() != 0) {
        std::fprintf(err, "spritefold: start-up failed\n");
        return 2;
    }
    // No title screen shows, so its picture is not decoded: the grid's colour table, loaded
    // as the title is left, replaces every colour the title's would have set.
    BuiltinImageSet images = BuiltinImageSet::shipped();
    // The title picture is cleared before loadResources, so it is never decoded, in line with the
    // comment above.
    images.titlePicture = {};
    editor->loadResources(images);
    editor->enterEditor(false);
    // The console is checked only after enterEditor; every later step relies on editor->console.
    if (!editor->console) {
        std::fprintf(err, "spritefold: the console could not be created\n");
        return 2;
    }
    // `screenshot` composes the picture the window would show at that moment.
    editor->composeOnDemand = true;
    // Everything the console prints goes straight to out, and BatchRun's checkOutput flushes it
    // after each line.
    editor->console->setOutputListener([out](std::string_view text) { std::fwrite(text.data(), 1, text.size(), out); });

    BatchRun run(*editor, options, out, err);
    // Goes through files in step with the File sources, since both loops skip Line sources in the
    // same way.
    size_t nextFile = 0;
    for (const BatchSource& source : options.sources) {
        if (source.kind == BatchSource::Kind::Line) {
            if (!run.runLine(source.text)) return run.status();
            continue;
        }
        std::FILE* file = files[nextFile++].get();
        // A display name used only in messages.
        const std::string name = source.text == "-" ? "standard input" : source.text;
        std::string line;
        // Every line read counts, including lines refused as too long, so the numbers in messages
        // match the lines of the source.
        for (uint64_t number = 1;; ++number) {
            const LineRead read = readLine(file, line);
            if (read == LineRead::End) break;
            if (read == LineRead::Error) {
                run.readFailed(name);
                // A read error ends only this source; the remaining sources still run, and the
                // status is already 1.
                break;
            }
            const bool goOn = read == LineRead::TooLong ? run.refuseLongLine(name, number) : run.runLine(line);
            // An early stop still returns through status(), which flushes out.
            if (!goOn) return run.status();
        }
    }
    return run.status();
}
