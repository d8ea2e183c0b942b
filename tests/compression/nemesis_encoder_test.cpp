#include "compression/nemesis.h"
#include "compression/nemesis_internal.h"

#include <gtest/gtest.h>

#include "compression/nemesis_test_support.h"

using nemesis_test::hexBytes;
using nemesis_test::hexText;

namespace {

std::vector<uint8_t> filled(size_t size, uint8_t value) { return std::vector<uint8_t>(size, value); }

std::vector<uint8_t> concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<uint8_t> rowDifferences(std::vector<uint8_t> data) {
    toRowDifferences(data);
    return data;
}

}  // namespace

TEST(NemesisEncoder, ByteExactOutputs) {
    struct Case {
        const char* name;
        std::vector<uint8_t> input;
        const char* expected;
    };
    const Case cases[] = {
        // (0, 7) counted 7 times, shortened 8 -> 5 bits; the XOR form ties, so plain is kept.
        {"32 zero bytes", filled(32, 0x00), "00 01 80 75 00 FF 00 00 00 00 00"},
        // Ties go to the lower slot: (1,7) 000000, (2,7) 000001, (1,6) 0000100.
        {"two colours", concat(filled(16, 0x11), filled(16, 0x22)),
         "00 01 81 76 00 67 04 82 76 01 FF 00 00 00 04 10 41"},
        // Alternating 0 and 1: only the first row survives the row differences.
        {"alternating", filled(32, 0x01), "80 01 80 75 00 06 04 81 05 01 FF 10 22 04 40 88 10 00 00 00 00"},
        // 40 bytes: the header says one tile, the stream carries all 80 pixels; (0, 7)
        // counted 9 times goes down to 4 bits.
        {"40 zero bytes", filled(40, 0x00), "00 01 80 74 00 FF 00 00 00 00 00"},
        // Pixel 1 is never counted and pixel 2 is an open run: both are sent inline.
        {"one byte", filled(1, 0x12), "00 00 FF FC 0F E0 80"},
        {"nothing", {}, "00 00 FF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hexText(nemesisCompress(c.input)), c.expected) << c.name;
    }
}

TEST(NemesisEncoder, BothPassesOfTheExamples) {
    const std::vector<uint8_t> twoColours = concat(filled(16, 0x11), filled(16, 0x22));
    EXPECT_EQ(compressPass(rowDifferences(twoColours), true).size(), 19u);
    const std::vector<uint8_t> alternating = filled(32, 0x01);
    EXPECT_EQ(compressPass(alternating, false).size(), 33u);
    // The pass writes xorMode into bit 15 whatever the data is.
    EXPECT_EQ(hexText(compressPass(filled(32, 0x00), true)), "80 01 80 75 00 FF 00 00 00 00 00");
}

TEST(NemesisEncoder, RowDifferencesCombineOnlyWholeRows) {
    std::vector<uint8_t> data = hexBytes("01 02 03 04 01 02 03 05 FF FF FF FF AA BB");
    toRowDifferences(data);
    EXPECT_EQ(hexText(data), "01 02 03 04 00 00 00 01 FE FD FC FA AA BB");

    std::vector<uint8_t> tiny = hexBytes("12 34 56");
    toRowDifferences(tiny);
    EXPECT_EQ(hexText(tiny), "12 34 56");
}

TEST(NemesisEncoder, OddSizesKeepEveryPixelInTheStream) {
    // 37 bytes: one tile in the header; the last bytes short of a row pass through the
    // XOR step unchanged and the decoder gives back the whole first tile.
    std::vector<uint8_t> data = nemesis_test::makeArt(nemesis_test::Art::Mixed, 2, 7);
    data.resize(37);
    const std::vector<uint8_t> compressed = nemesisCompress(data);
    ASSERT_GE(compressed.size(), 3u);
    EXPECT_EQ(compressed[0] & 0x7F, 0);
    EXPECT_EQ(compressed[1], 1);
    const auto tiles = nemesisDecompress(compressed);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(*tiles, std::vector<uint8_t>(data.begin(), data.begin() + 32));
}

TEST(NemesisEncoder, TileCountsBeyondTheHeaderFieldAreRefused) {
    // 32767 tiles fit the 15-bit field; 32768 do not, and nothing is produced for them.
    const std::vector<uint8_t> most(32767u * 32, 0x00);
    const std::vector<uint8_t> compressed = nemesisCompress(most);
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(compressed[0], 0x7F);
    EXPECT_EQ(compressed[1], 0xFF);

    const std::vector<uint8_t> tooMany(32768u * 32, 0x00);
    EXPECT_TRUE(nemesisCompress(tooMany).empty());
    EXPECT_TRUE(compressPass(tooMany, false).empty());
    // A partial tile beyond 32767 whole ones still fits.
    const std::vector<uint8_t> partial(32767u * 32 + 31, 0x00);
    EXPECT_FALSE(nemesisCompress(partial).empty());
}
