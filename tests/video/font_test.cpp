#include "video/font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr uint8_t SHEET_KEY = 1;

// The small font's box of code 32 + i: 14 x 8 on a grid of nine a row.
GlyphBox smallBox(int i) { return {14 * (i % 9), 9 * (i / 9), 14 * (i % 9) + 14, 9 * (i / 9) + 8}; }

std::vector<uint8_t> smallGlyphTable() {
    std::vector<uint8_t> table;
    auto put = [&](int32_t v) {
        for (int b = 0; b < 4; ++b) table.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * b)));
    };
    for (int i = 0; i < 95; ++i) {
        const GlyphBox box = smallBox(i);
        put(box.left);
        put(box.top);
        put(box.right);
        put(box.bottom);
    }
    return table;
}

// Puts a glyph drawn as 8 rows of '#'/'.' into the drawn 8 x 8 part of its box (3 columns
// in from the left); '#' becomes `value`.
void putGlyph(IndexedImage& sheet, char code, const std::vector<std::string>& rows, uint8_t value = 0) {
    const GlyphBox box = smallBox(code - 32);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            if (rows[static_cast<size_t>(r)][static_cast<size_t>(c)] == '#') sheet.setPixel(box.left + 3 + c, box.top + r, value);
}

const std::vector<std::string> GLYPH_A = {
    "#......#",
    ".#....#.",
    "..#..#..",
    "...##...",
    "...##...",
    "..#..#..",
    ".#....#.",
    "#......#",
};
const std::vector<std::string> GLYPH_B = {
    "########",
    "#......#",
    "#......#",
    "#..##..#",
    "#..##..#",
    "#......#",
    "#......#",
    "########",
};

// A 128 x 128 sheet keyed on index 1 with glyphs for A and B, and stray pixels in the
// trimmed margins of A's box that drawing must never show.
IndexedImage testSheet() {
    IndexedImage sheet(128, 128);
    sheet.fill(SHEET_KEY);
    sheet.colorKey = SHEET_KEY;
    putGlyph(sheet, 'A', GLYPH_A);
    putGlyph(sheet, 'B', GLYPH_B);
    const GlyphBox a = smallBox('A' - 32);
    for (int r = 0; r < 8; ++r) {
        sheet.setPixel(a.left + 2, a.top + r, 0);
        sheet.setPixel(a.left + 11, a.top + r, 0);
    }
    return sheet;
}

std::unique_ptr<Font> testFont() { return Font::create(testSheet(), smallGlyphTable(), 6); }

// '.' for the background 0, '#' for the drawing colour, '?' for anything else.
std::vector<std::string> picture(const IndexedImage& image, uint8_t colour) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < image.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint8_t p = image.pixel(x, y);
            row += p == 0 ? '.' : p == colour ? '#' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Font, CreateReadsMetricsFromTheBlanksBox) {
    const auto font = testFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->spaceWidth, 14);
    EXPECT_EQ(font->lineHeight, 8);
    EXPECT_EQ(font->trim, 3);
    EXPECT_EQ(font->glyphs[94].left, 14 * (94 % 9));
    EXPECT_EQ(font->glyphs[94].bottom, 9 * (94 / 9) + 8);
    EXPECT_EQ(font->sheet.width, 128);
    EXPECT_EQ(font->sheet.colorKey, SHEET_KEY);
}

TEST(Font, CreateRefusesShortTablesEmptySheetsAndBrokenBoxes) {
    std::vector<uint8_t> table = smallGlyphTable();
    table.pop_back();
    EXPECT_EQ(Font::create(testSheet(), table, 6), nullptr);
    EXPECT_EQ(Font::create(IndexedImage{}, smallGlyphTable(), 6), nullptr);
    table = smallGlyphTable();
    table[16 * 5 + 8 + 3] = 0x80;  // right of code 37 becomes negative
    EXPECT_EQ(Font::create(testSheet(), table, 6), nullptr);
}

TEST(Font, TextABAtTenAdvancesEightAndReturnsTwentySix) {
    const auto font = testFont();
    ASSERT_NE(font, nullptr);
    IndexedImage target(28, 10);
    const int32_t afterA = font->drawChar(target, 10, 1, 'A', 9);
    const int32_t afterB = font->drawChar(target, afterA, 1, 'B', 9);
    EXPECT_EQ(afterA, 18);
    EXPECT_EQ(afterB, 26);
    const std::vector<std::string> expected = {
        "............................",
        "..........#......#########..",
        "...........#....#.#......#..",
        "............#..#..#......#..",
        ".............##...#..##..#..",
        ".............##...#..##..#..",
        "............#..#..#......#..",
        "...........#....#.#......#..",
        "..........#......#########..",
        "............................",
    };
    EXPECT_EQ(picture(target, 9), expected);

    IndexedImage viaText(28, 10);
    font->drawText(viaText, 10, 1, "AB", 9);
    EXPECT_EQ(picture(viaText, 9), expected);
}

TEST(Font, PenMovesForBlanksReturnsAndLineFeeds) {
    const auto font = testFont();
    ASSERT_NE(font, nullptr);
    struct Case {
        const char* text;
        int32_t bx, by;  // where B's top-left corner lands, A drawn at (4, 2)
    };
    const Case cases[] = {
        {"A B", 20, 2},       // a blank moves the pen by spaceWidth - 2 * trim = 8
        {"A\r\nB", 4, 10},    // carriage return and line feed start the next line at x
        {"A\nB", 12, 10},     // a line feed alone keeps the pen's x
        {"A\rB", 4, 2},       // a carriage return alone goes back over A
        {"A\x01\x7f\xc8" "B", 12, 2},  // codes outside 32-126 draw nothing and keep the pen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        IndexedImage target(40, 20);
        font->drawText(target, 4, 2, c.text, 5);
        IndexedImage expected(40, 20);
        font->drawChar(expected, 4, 2, 'A', 5);
        font->drawChar(expected, c.bx, c.by, 'B', 5);
        EXPECT_EQ(picture(target, 5), picture(expected, 5));
    }
}

TEST(Font, OtherCodesDrawNothingAndKeepThePen) {
    const auto font = testFont();
    ASSERT_NE(font, nullptr);
    IndexedImage target(16, 8);
    for (int code : {0, 9, 31, 127, 128, 255, -1, 1000}) EXPECT_EQ(font->drawChar(target, 3, 0, code, 7), 3) << code;
    font->drawText(target, 0, 0, std::string_view("\0A", 2), 7);  // stops at the terminator
    for (uint8_t p : target.pixels) EXPECT_EQ(p, 0);
}

TEST(Font, GlyphsAreClippedAtTheEdgesNotWrapped) {
    const auto font = testFont();
    ASSERT_NE(font, nullptr);
    IndexedImage target(10, 6);
    EXPECT_EQ(font->drawChar(target, -3, -2, 'B', 4), 5);
    EXPECT_EQ(font->drawChar(target, 7, 3, 'A', 4), 15);
    const std::vector<std::string> expected = {
        "....#.....",  // B's rows 2-7, columns 3-7
        "##..#.....",
        "##..#.....",
        "....#..#..",  // A's rows 0-2, columns 0-2
        "....#...#.",
        "#####....#",
    };
    EXPECT_EQ(picture(target, 4), expected);
}

TEST(Font, EveryGlyphPixelTakesTheColourWhateverTheSheetHolds) {
    IndexedImage sheet = testSheet();
    putGlyph(sheet, 'A', {"##......", "........", "........", "........", "........", "........", "........", "......##"}, 200);
    putGlyph(sheet, 'A', {"..#.....", "........", "........", "........", "........", "........", "........", "........"}, 5);
    const auto font = Font::create(std::move(sheet), smallGlyphTable(), 6);
    ASSERT_NE(font, nullptr);
    IndexedImage target(8, 8);
    target.fill(3);  // key pixels leave the target as it was
    font->drawChar(target, 0, 0, 'A', 247);
    std::vector<std::string> rows;
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 8; ++x) row += target.pixel(x, y) == 247 ? '#' : target.pixel(x, y) == 3 ? '.' : '?';
        rows.push_back(row);
    }
    const std::vector<std::string> expected = {
        "###....#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.", "#.....##",
    };
    EXPECT_EQ(rows, expected);
}

}  // namespace
