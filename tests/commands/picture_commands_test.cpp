// Commands that save what the editor shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/picture_commands.h"
#include "imagefiles/bmp_file.h"
#include "support/patterns_test_support.h"

namespace {

using namespace patterns_test;

// The screenshot is the canvas saved with all 256 display colours; the name may contain a space.
TEST(PictureCommands, ScreenshotWritesTheCanvasWithAllColours) {
    ScratchDirectory dir;
    DisplayFrame display;
    for (int i = 0; i < 256; ++i) display.setColor(i, distinctColor(i).red, distinctColor(i).green, distinctColor(i).blue);
    IndexedImage canvas(SCREEN_WIDTH, SCREEN_HEIGHT);
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        for (int x = 0; x < SCREEN_WIDTH; ++x) canvas.setPixel(x, y, (x + 3 * y) & 255);
    CommandRunner runner;
    runner.add("screenshot", [&](CommandArgs& a, Console& c) { screenshotCommand(canvas, display, a, c); });

    EXPECT_EQ(runner.run("screenshot shot 1.bmp"), "\nscreenshot successfully saved into shot 1.bmp.\n\n");
    EXPECT_EQ(readBytes("shot 1.bmp"), encodeBmp(canvas, display.palette, BmpPaletteMode::AllColours));
    // 1078 bytes are 14 + 40 header bytes plus 256 × 4 table bytes, then one byte per pixel; 320
    // is a multiple of 4, so rows need no padding.
    EXPECT_EQ(readBytes("shot 1.bmp").size(), 1078u + 320u * 240u);

    std::filesystem::create_directory("taken.bmp");
    EXPECT_EQ(runner.run("screenshot taken.bmp"), "error:\ntaken.bmp is a folder.\n\n");
    // The folder is left in place, and no other file was created.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"shot 1.bmp", "taken.bmp"}));
}

}  // namespace
