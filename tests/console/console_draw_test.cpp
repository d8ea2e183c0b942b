// One drawn console frame compared pixel for pixel with a committed text-grid picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console_test_support.h"
#include "video/font.h"
#include "video/indexed_image.h"

namespace {

// Palette index the screen is filled with before each test; toGrid shows it as '.'.
constexpr int BACKGROUND = 7;

// A font laid out like the small font (14 x 8 boxes on a 9-column grid, trim 3) whose
// glyphs are bit patterns of their codes. The trimmed margins hold pixels that must never
// reach the screen.
Font syntheticFont() {
    Font font;
    font.sheet.create(128, 128);
    font.sheet.colorKey = 0;
    font.trim = 3;
    font.spaceWidth = 14;
    font.lineHeight = 8;
    // Glyph i (code 32 + i) sits in column i % 9 and row i / 9 of the sheet, 14 wide, 8 tall, with
    // rows 9 pixels apart; for example i = 10 gets the box from (14, 9) to (28, 17).
    for (int i = 0; i < 95; ++i) {
        const int code = 32 + i;
        GlyphBox& box = font.glyphs[static_cast<size_t>(i)];
        box = GlyphBox{14 * (i % 9), 9 * (i / 9), 14 * (i % 9) + 14, 9 * (i / 9) + 8};
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 14; ++x) {
                const int gx = x - 3;
                int value = 0;
                // Box columns 0 to 2 and 11 to 13 (gx outside 0 to 7) are the trimmed margins and
                // get index 9.
                if (gx < 0 || gx >= 8) {
                    value = 9;
                } else if (code != 32 && gx < 7 && y < 7 && ((code >> ((gx + y) % 7)) & 1)) {
                    value = 1 + (gx + y) % 15;
                }
                font.sheet.setPixel(box.left + x, box.top + y, value);
            }
        }
    }
    return font;
}

std::vector<std::string> toGrid(const IndexedImage& image) {
    std::vector<std::string> grid;
    for (int32_t y = 0; y < image.height; ++y) {
        std::string line;
        for (int32_t x = 0; x < image.width; ++x) {
            const int value = image.pixel(x, y);
            // Only the background, 254 and 255 get their own symbols; any other index, including
            // the glyph values 1 to 15 and the margin value 9, is drawn as '?'.
            line += value == BACKGROUND ? '.' : value == 254 ? '#' : value == 255 ? '@' : '?';
        }
        grid.push_back(line);
    }
    return grid;
}

// A file that cannot be opened gives an empty grid, and the size check in the test then reports
// that it could not be read.
std::vector<std::string> readGrid(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> grid;
    for (std::string line; std::getline(file, line);) grid.push_back(line);
    return grid;
}

void writeGrid(const std::string& path, const std::vector<std::string>& grid) {
    std::ofstream file(path);
    for (const auto& line : grid) file << line << '\n';
}

class ConsoleDraw : public ::testing::Test {
protected:
    Font font = syntheticFont();
    IndexedImage screen{320, 240};
    // Members are initialised in declaration order, so the font and screen exist before the
    // console stores their addresses.
    Console console{&font, &screen};

    void SetUp() override { screen.fill(BACKGROUND); }
};

TEST_F(ConsoleDraw, FrameMatchesPicture) {
    console.print("first line.\n");
    console.print("second line, a bit longer than the first one.\n");
    console.print("50%\rdone.\n");
    // The console starts hidden and draws nothing in that state, so it has to be toggled on before
    // the frame is drawn.
    console.typeKey(KeyCode::Toggle);
    console_test::typeText(console, "grid");
    console.drawFrame(1.3);  // 1.3 * 4 = 5: the caret shows
    EXPECT_EQ(console.height(), 240);

    const std::string expectedPath = std::string(SPRITEFOLD_TEST_DATA) + "/console/console_frame.txt";
    const auto expected = readGrid(expectedPath);
    const auto actual = toGrid(screen);
    // ASSERT ends the test here, so a missing or short picture is never compared row by row.
    ASSERT_EQ(expected.size(), 240u) << "cannot read " << expectedPath;
    if (actual != expected) {
        // The drawn picture is written to the working directory so it can be compared with the
        // committed one, or used in its place.
        const std::string actualPath = std::filesystem::absolute("console_frame.actual.txt").string();
        writeGrid(actualPath, actual);
        for (size_t y = 0; y < actual.size(); ++y) {
            if (actual[y] == expected[y]) continue;
            size_t x = 0;
            while (x < actual[y].size() && x < expected[y].size() && actual[y][x] == expected[y][x]) ++x;
            ADD_FAILURE() << "first differing pixel at x " << x << ", y " << y << ": expected '"
                          << (x < expected[y].size() ? expected[y][x] : ' ') << "', drawn '" << actual[y][x]
                          << "'. Actual picture written to " << actualPath << " beside " << expectedPath;
            break;
        }
    }
}

TEST_F(ConsoleDraw, CaretBlankOnEvenQuarter) {
    console.typeKey(KeyCode::Toggle);
    console.drawFrame(1.3);
    const auto withCaret = toGrid(screen);
    screen.fill(BACKGROUND);
    console.drawFrame(1.5);
    const auto withoutCaret = toGrid(screen);
    // The caret's cell (column 1, x 16 to 23, y 224 to 231) is all that differs.
    for (int32_t y = 0; y < 240; ++y) {
        for (int32_t x = 0; x < 320; ++x) {
            // The caret cell is 8 pixels wide and 8 tall: column 1 (x 16 to 23) on the row at y
            // 224 to 231.
            const bool caretCell = x >= 16 && x < 24 && y >= 224 && y < 232;
            const char a = withCaret[static_cast<size_t>(y)][static_cast<size_t>(x)];
            const char b = withoutCaret[static_cast<size_t>(y)][static_cast<size_t>(x)];
            if (caretCell) {
                ASSERT_EQ(b, '.') << x << "," << y;
            } else {
                ASSERT_EQ(a, b) << x << "," << y;
            }
        }
    }
    // Also proves that the caret drew at least one pixel, which the loop alone would accept as
    // blank.
    EXPECT_NE(withCaret, withoutCaret);
}

TEST_F(ConsoleDraw, HiddenConsoleDrawsNothing) {
    console.print("text that would show.\n");
    console.drawFrame(1.3);
    EXPECT_TRUE(std::all_of(screen.pixels.begin(), screen.pixels.end(), [](uint8_t p) { return p == BACKGROUND; }));
    // height() reports 240 when the console is shown and 0 when it is hidden.
    EXPECT_EQ(console.height(), 0);
}

}  // namespace
