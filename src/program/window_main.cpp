// The window program: the editor in an SDL window. `spritefold` with no arguments replaces
// itself with this program, so only a window run loads SDL and the libraries it pulls in.

#include <cstdio>
#include <memory>

#include "app/mapping_editor.h"
#include "platform/sdl_platform.h"

int main(int argc, char**) {
    if (argc > 1) {
        std::fputs("usage: spritefold-window (no arguments); batch runs: spritefold --help\n", stderr);
        return 2;
    }
    std::unique_ptr<Platform> platform = createSdlPlatform();
    auto editor = std::make_unique<MappingEditor>(*platform);
    const int result = editor->init();
    if (result != 0) {
        std::fprintf(stderr, "spritefold: start-up failed (code %d)\n", result);
        return result;
    }
    editor->loadResources();
    return editor->run();
}
