// Entry point: start the editor on the window platform and run its loop.

#include <cstdio>

#include "app/headless_platform.h"
#include "app/mapping_editor.h"

int main() {
    HeadlessPlatform platform(true);
    std::fprintf(stderr, "spritefold: no window platform in this build; running one frame headless.\n");
    MappingEditor editor(platform);
    if (editor.init() != 0) return 0;
    editor.runFrame();
    return 0;
}
