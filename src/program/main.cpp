// Entry point: with no arguments, the editor in a window; otherwise a batch run of console
// commands with no window at all. This program links no window library: for the window it
// replaces itself with the window program built beside it, so batch runs start quickly.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/batch_runner.h"
#include "common/version.h"

namespace {

#ifdef SPRITEFOLD_WINDOW_PROGRAM
// The window program's path: the folder of this program's own file, never one taken from
// the environment, the working folder or the arguments. Empty when it cannot be read.
std::string windowProgramPath() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof self) return {};
    const std::string path(self, static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return path.substr(0, slash + 1) + SPRITEFOLD_WINDOW_PROGRAM;
}
#endif

int runInteractive() {
#ifndef SPRITEFOLD_WINDOW_PROGRAM
    std::fprintf(stderr, "spritefold: this build has no window platform; use --batch or -c.\n");
    return 2;
#else
    const std::string path = windowProgramPath();
    if (path.empty()) {
        std::fprintf(stderr, "spritefold: cannot find the window program: %s\n", std::strerror(errno));
        return 2;
    }
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execv(path.c_str(), arguments);
    std::fprintf(stderr, "spritefold: cannot start the window program '%s': %s\n", path.c_str(), std::strerror(errno));
    return 2;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    BatchOptions options;
    std::string error;
    if (!parseBatchArguments(argc, argv, options, error)) {
        std::fputs(error.c_str(), stderr);
        std::fputs(BATCH_USAGE, stderr);
        return 2;
    }
    if (options.help || options.version) {
        if (options.help) std::fputs(BATCH_USAGE, stdout);
        if (options.version) std::printf("spritefold %d.%02d cobalt edition\n", VERSION_MAJOR, VERSION_MINOR);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    if (options.interactive) return runInteractive();
    return runBatch(options, stdout, stderr);
}
