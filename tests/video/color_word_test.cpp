/*
 * Checks the conversion between a 16-bit colour word and 8-bit Rgb channels, with red in bits 0-3,
 * green in bits 4-7 and blue in bits 8-11. A nibble n becomes n * 16, and bits 12-15 are ignored.
 * The reverse conversion keeps the top three bits of each channel in bits 1-3 of its nibble, so
 * only words whose nibbles are all even survive a round trip.
 */
#include <gtest/gtest.h>

#include "video/color_word.h"

namespace {

TEST(ColorWord, WordToRgbScalesWholeNibbles) {
    struct Case {
        uint16_t word;
        Rgb rgb;
    };
    // For example, 0xF123 gives red 3 * 16 = 48, green 32 and blue 16, and the top nibble F is
    // dropped.
    const Case cases[] = {
        {0x0EEE, {224, 224, 224}}, {0x0FFF, {240, 240, 240}}, {0x000E, {224, 0, 0}},
        {0x00E0, {0, 224, 0}},     {0x0E00, {0, 0, 224}},     {0x0000, {0, 0, 0}},
        {0xF123, {48, 32, 16}},  // bits 12-15 ignored
        {0x0531, {16, 48, 80}},  // odd nibbles scaled as they are
    };
    for (const Case& c : cases) EXPECT_EQ(colorWordToRgb(c.word), c.rgb) << std::hex << c.word;
}

TEST(ColorWord, RgbToWordTruncatesToThreeBits) {
    struct Case {
        Rgb rgb;
        uint16_t word;
    };
    // Worked case: 63 / 32 = 1 gives red nibble 2, and 64 and 95 both give 2, so green and blue
    // nibbles are 4, giving 0x0442.
    const Case cases[] = {
        {{255, 255, 255}, 0x0EEE}, {{31, 32, 33}, 0x0220}, {{0, 0, 0}, 0x0000},
        {{240, 240, 240}, 0x0EEE}, {{63, 64, 95}, 0x0442}, {{224, 0, 0}, 0x000E},
        {{0, 224, 0}, 0x00E0},     {{0, 0, 224}, 0x0E00},
    };
    for (const Case& c : cases) EXPECT_EQ(rgbToColorWord(c.rgb), c.word);
    // Every channel value: the nibble is the top three bits in bits 1-3.
    for (int v = 0; v < 256; ++v) {
        const uint8_t c = static_cast<uint8_t>(v);
        // v / 32 keeps the top three bits, and doubling places them in bits 1-3; for v = 200 that
        // is 6 * 2 = 0xC.
        ASSERT_EQ(rgbToColorWord(c, 0, 0), (v / 32) * 2) << v;
        ASSERT_EQ(rgbToColorWord(0, c, 0), ((v / 32) * 2) << 4) << v;
        ASSERT_EQ(rgbToColorWord(0, 0, c), ((v / 32) * 2) << 8) << v;
    }
}

TEST(ColorWord, EvenNibbleWordsSurviveTheRoundTrip) {
    // Steps of two cover all 512 words whose nibbles are all even.
    for (int b = 0; b < 16; b += 2)
        for (int g = 0; g < 16; g += 2)
            for (int r = 0; r < 16; r += 2) {
                const uint16_t word = static_cast<uint16_t>(b << 8 | g << 4 | r);
                ASSERT_EQ(rgbToColorWord(colorWordToRgb(word)), word) << std::hex << word;
            }
    // An odd nibble loses its lowest bit.
    EXPECT_EQ(rgbToColorWord(colorWordToRgb(0x0FFF)), 0x0EEE);
    // Red 5 becomes 80, which maps back to 4; green 3 becomes 48, which maps back to 2; blue 1
    // becomes 16, which maps back to 0.
    EXPECT_EQ(rgbToColorWord(colorWordToRgb(0x0135)), 0x0024);
}

}  // namespace
