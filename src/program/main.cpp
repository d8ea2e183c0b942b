// Entry point: with no arguments, the editor in a window; otherwise a batch run of console
// commands with no window at all.

#include <cstdio>
#include <memory>
#include <string>

#include "app/batch_runner.h"
#include "app/mapping_editor.h"
#include "common/version.h"

#ifdef SPRITEFOLD_HAVE_SDL
#include "platform/sdl_platform.h"
#endif

namespace {

int runInteractive() {
#ifndef SPRITEFOLD_HAVE_SDL
    std::fprintf(stderr, "spritefold: this build has no window platform; use --batch or -c.\n");
    return 2;
#else
    std::unique_ptr<Platform> platform = createSdlPlatform();
    auto editor = std::make_unique<MappingEditor>(*platform);
    const int result = editor->init();
    if (result != 0) {
        std::fprintf(stderr, "spritefold: start-up failed (code %d)\n", result);
        return result;
    }
    editor->loadResources();
    return editor->run();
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
