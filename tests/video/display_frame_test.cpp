/*
 * Tests a 320 x 240 frame with a 256-entry palette, and the tile-position arithmetic of
 * PatternBank. Palette entries hold red, green, blue and alpha bytes in that order, and set
 * colours get alpha 255. Indices outside 0-255 are ignored. loadColors copies the first three
 * bytes of each four-byte record, for the number of entries given.
 */
#include "video/display_frame.h"
#include "video/pattern_bank.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(DisplayFrame, StartsBlackAndCleared) {
    DisplayFrame frame;
    EXPECT_EQ(frame.image.width, 320);
    EXPECT_EQ(frame.image.height, 240);
    for (const auto& e : frame.palette) EXPECT_EQ(e, (PaletteEntry{0, 0, 0, 255}));
    // Only the low byte of 0x1AB is stored, so the last pixel reads 0xAB.
    frame.clearFrame(0x1AB);
    EXPECT_EQ(frame.image.pixel(319, 239), 0xAB);
}

TEST(DisplayFrame, EntriesReadAsLittleEndianWords) {
    DisplayFrame frame;
    frame.setColor(7, 1, 2, 3);
    uint32_t word;
    // Read as a word on a little-endian host, red is the lowest byte and alpha the highest: (1, 2,
    // 3) gives 0xFF030201.
    std::memcpy(&word, &frame.palette[7], 4);
    EXPECT_EQ(word, 0xFF030201u);
    EXPECT_EQ(frame.getColor(7), (Rgb{1, 2, 3}));
    frame.setColor(256, 9, 9, 9);  // ignored
    frame.setColor(-1, 9, 9, 9);
    // Entry 255 is still black, so neither 256 nor -1 wrapped onto it.
    EXPECT_EQ(frame.getColor(255), (Rgb{0, 0, 0}));
}

TEST(DisplayFrame, LoadColorsTakesThreeOfFourBytes) {
    DisplayFrame frame;
    // Entry 245 is set beforehand so the test can show that loading 245 records fills entries
    // 0-244 and stops.
    frame.setColor(245, 5, 126, 176);
    std::vector<uint8_t> records(256 * 4);
    for (int i = 0; i < 256; ++i) {
        records[4 * i] = static_cast<uint8_t>(i);
        records[4 * i + 1] = 10;
        records[4 * i + 2] = 20;
        // The fourth byte, 99, is dropped, and alpha stays 255.
        records[4 * i + 3] = 99;
    }
    frame.loadColors(records.data(), 245);
    EXPECT_EQ(frame.getColor(244), (Rgb{244, 10, 20}));
    EXPECT_EQ(frame.palette[244].alpha, 255);
    EXPECT_EQ(frame.getColor(245), (Rgb{5, 126, 176}));
    frame.loadColors(records.data(), 256);
    EXPECT_EQ(frame.getColor(255), (Rgb{255, 10, 20}));
}

TEST(PatternBank, TilePositionWrapsAt2048) {
    // The tile number is reduced modulo 2048, so -1 becomes 2047. Then x = (tile % 16) * 8 and y =
    // (tile / 16) * 8; for 2047 that gives 15 * 8 = 120 and 127 * 8 = 1016.
    struct Case { int tile, reduced, x, y; } cases[] = {
        {0, 0, 0, 0}, {17, 17, 8, 8}, {2047, 2047, 120, 1016}, {2048, 0, 0, 0}, {2049, 1, 8, 0}, {-1, 2047, 120, 1016},
    };
    for (const auto& c : cases) {
        const TilePosition p = PatternBank::tilePosition(c.tile);
        EXPECT_EQ(p.tile, c.reduced) << c.tile;
        EXPECT_EQ(p.x, c.x) << c.tile;
        EXPECT_EQ(p.y, c.y) << c.tile;
    }
}
