#include "common/bytes.h"
#include "compression/nemesis.h"
#include "compression/nemesis_internal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>

#include "compression/nemesis_test_support.h"

using nemesis_test::hexBytes;
using nemesis_test::rowTexts;
using ::testing::ElementsAre;
using ::testing::Each;

namespace {

struct Decoded {
    int result;
    std::vector<std::string> rows;
};

Decoded decode(std::string_view hex, size_t offset = 0) {
    const std::vector<uint8_t> data = hexBytes(hex);
    const auto tiles = nemesisDecompress(data, offset);
    if (!tiles) return {-1, {}};
    return {static_cast<int>(tiles->size() / 32), rowTexts(*tiles)};
}

std::vector<std::string> repeated(std::initializer_list<std::pair<int, const char*>> runs) {
    std::vector<std::string> rows;
    for (const auto& [count, row] : runs) rows.insert(rows.end(), static_cast<size_t>(count), row);
    return rows;
}

}  // namespace

TEST(NemesisDecoder, ElevenByteExampleGivesOneZeroTile) {
    const std::vector<uint8_t> data = hexBytes("00 01 80 75 00 FF 00 00 00 00 00");
    const auto tiles = nemesisDecompress(data);
    ASSERT_TRUE(tiles);
    EXPECT_EQ(*tiles, std::vector<uint8_t>(32, 0));

    size_t position = 2;
    NemesisCodeTable table;
    ASSERT_EQ(buildCodeTable(data, position, table), 0);
    EXPECT_EQ(position, 6u);
    // One 5-bit code 00000 for 8 copies of index 0: lookup values 0-7.
    for (int v = 0; v < 256; ++v) {
        const NemesisCodeEntry expected = v < 8 ? NemesisCodeEntry{5, 0x70} : NemesisCodeEntry{};
        EXPECT_EQ(table[v], expected) << "lookup value " << v;
    }
}

TEST(NemesisDecoder, HeaderBit15SelectsXorRows) {
    // The two-colour tile: four rows of 1s then four rows of 2s when plain.
    const char* body = "81 76 00 67 04 82 76 01 FF 00 00 00 04 10 41";
    EXPECT_EQ(decode(std::string("00 01 ") + body).rows,
              repeated({{4, "11111111"}, {4, "22222222"}}));
    // XOR mode: each output row is the previous output row XOR the decoded row.
    EXPECT_EQ(decode(std::string("80 01 ") + body).rows,
              (std::vector<std::string>{"11111111", "00000000", "11111111", "00000000", "22222222",
                                        "00000000", "22222222", "00000000"}));
}

TEST(NemesisDecoder, OneBitCodesGiveOnePixelPerStreamBit) {
    // 0x80 0x01 0x00 0xFF: index 0, length 1, one copy, code 0.
    Decoded zeros = decode("00 02 80 01 00 FF 00 00 00 00 00 00 00 00");
    EXPECT_EQ(zeros.result, 2);
    // Eight stream bytes make the first tile; the second is read from missing bits (0).
    EXPECT_EQ(zeros.rows, repeated({{16, "00000000"}}));

    // With a second 1-bit code for index 1, each stream byte is one row, bit for pixel.
    EXPECT_EQ(decode("00 01 80 01 00 81 01 01 FF AA AA AA AA 0F 0F 33 33").rows,
              (std::vector<std::string>{"10101010", "10101010", "10101010", "10101010", "00001111",
                                        "00001111", "00110011", "00110011"}));
}

TEST(NemesisDecoder, RunsContinueAcrossRowAndTileBoundaries) {
    // Codes: 00 = one 0, 01 = eight 3s, 10 = one 5. Stream: 10, 01 x8, 10, then zero bits.
    const Decoded decoded = decode("00 02 80 02 00 83 72 01 85 02 02 FF 95 55 60");
    EXPECT_EQ(decoded.result, 2);
    std::vector<std::string> expected = {"53333333"};
    expected.insert(expected.end(), 7, "33333333");
    expected.push_back("35000000");  // the last 3 of the run opens the second tile
    expected.insert(expected.end(), 7, "00000000");
    EXPECT_EQ(decoded.rows, expected);
}

TEST(NemesisDecoder, InlineFormGivesCopiesOfIndex) {
    // 111111 011 0101: four pixels of index 5, with an empty code table.
    EXPECT_EQ(decode("00 01 FF FD A8").rows, repeated({{1, "55550000"}, {7, "00000000"}}));
    // The inline prefix wins over a code that covers lookup values 252-255.
    EXPECT_EQ(decode("00 01 89 01 01 FF FD A8").rows, repeated({{1, "55550000"}, {7, "00000000"}}));
}

TEST(NemesisDecoder, XorChainRunsAcrossTiles) {
    // Codes: 0 = one 0, 10 = eight 7s, 11 = eight 2s. Decoded rows: 7s, six zero rows, 2s,
    // then a second tile of zero rows.
    const char* body = "80 01 00 87 72 02 82 72 03 FF 80 00 00 00 00 00 30";
    EXPECT_EQ(decode(std::string("00 02 ") + body).rows,
              repeated({{1, "77777777"}, {6, "00000000"}, {1, "22222222"}, {8, "00000000"}}));
    // XOR: the all-zero second tile repeats the first tile's last row eight times.
    EXPECT_EQ(decode(std::string("80 02 ") + body).rows,
              repeated({{7, "77777777"}, {1, "55555555"}, {8, "55555555"}}));
}

TEST(NemesisDecoder, LookupMissStopsConsumingAndGivesZeros) {
    // Only code 1 (index 4) exists. Stream 1011 1111: one 4, then 0 misses; nothing more
    // is consumed, so the later one-bits are never read.
    EXPECT_EQ(decode("00 01 84 01 01 FF BF").rows, repeated({{1, "40000000"}, {7, "00000000"}}));
}

TEST(NemesisDecoder, CodeTableGrammar) {
    struct Case {
        const char* table;
        int result;
        size_t endPosition;
    };
    const Case cases[] = {
        {"80 01 02 FF", -1, 0},        // code byte 2 has a bit above length 1
        {"80 00 01 FF", -1, 0},        // length 0 only takes code 0
        {"", -1, 0},                   // cut short before the first byte
        {"80", -1, 0},                 // pixel byte with no description
        {"80 01", -1, 0},              // description with no code byte
        {"80 01 00", -1, 0},           // no closing 0xFF
        {"85 FF", -1, 0},              // 0xFF after a pixel byte is a description, not the end
        {"85 FF 00", -1, 0},           // ... so this table is still open
        {"FF", 0, 1},                  // empty table
        {"80 01 00 FF 12 34", 0, 4},   // the stream after the table is not read here
        {"85 FF 00 01 00 FF", 0, 6},   // length 15 fills nothing; then code 0 for index 5
        {"09 00 FF", 0, 3},            // length 9 fills nothing
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> data = hexBytes(c.table);
        size_t position = 0;
        NemesisCodeTable table;
        EXPECT_EQ(buildCodeTable(data, position, table), c.result) << c.table;
        if (c.result == 0) {
            EXPECT_EQ(position, c.endPosition) << c.table;
        }

        // Through the whole decompressor a bad table is refused with its reason.
        const std::vector<uint8_t> whole = hexBytes(std::string("00 01 ") + c.table);
        const auto decoded = nemesisDecompress(whole);
        EXPECT_EQ(decoded.ok(), c.result == 0) << c.table;
        EXPECT_EQ(decoded ? decoded->size() : 0u, c.result == 0 ? 32u : 0u) << c.table;
        EXPECT_EQ(decoded.reason(), c.result == 0 ? "" : "the nemesis code table is damaged") << c.table;
    }
}

TEST(NemesisDecoder, DescriptionAfterPixelByteIsNeverTheEnd) {
    const std::vector<uint8_t> data = hexBytes("85 FF 00 01 00 FF");
    size_t position = 0;
    NemesisCodeTable table;
    ASSERT_EQ(buildCodeTable(data, position, table), 0);
    for (int v = 0; v < 256; ++v) {
        const NemesisCodeEntry expected = v < 128 ? NemesisCodeEntry{1, 0x05} : NemesisCodeEntry{};
        EXPECT_EQ(table[v], expected) << "lookup value " << v;
    }
}

TEST(NemesisDecoder, LengthZeroCodeFillsTheWholeLookup) {
    // Every pixel reads as index 3 and no stream bit is ever consumed.
    const Decoded decoded = decode("00 01 83 70 00 FF");
    EXPECT_EQ(decoded.result, 1);
    EXPECT_THAT(decoded.rows, Each(std::string("33333333")));
    EXPECT_EQ(decoded.rows.size(), 8u);
}

TEST(NemesisDecoder, HeaderAndOffsetLimits) {
    EXPECT_EQ(decode("00 01 80 75 00 FF 00 00 00 00 00", 11).result, -1);  // offset at the end
    EXPECT_EQ(decode("00 01 80 75 00 FF 00 00 00 00 00", 12).result, -1);  // past the end
    EXPECT_EQ(decode("00", 0).result, -1);                                  // half a header
    EXPECT_EQ(decode("12 34 56 00 01 80 75 00 FF", 3).rows, repeated({{8, "00000000"}}));

    // No tiles: 0 and no data, but a bad table is still refused.
    const Decoded empty = decode("00 00 FF");
    EXPECT_EQ(empty.result, 0);
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(decode("80 00 80 01 02 FF").result, -1);

    // Up to 4096 tiles are decoded; a header announcing more is refused.
    const Decoded most = decode("10 00 80 01 00 FF");
    EXPECT_EQ(most.result, 4096);
    EXPECT_EQ(most.rows.size(), 4096u * 8);
    EXPECT_EQ(decode("90 00 80 01 00 FF").result, 4096);
    EXPECT_EQ(decode("10 01 80 01 00 FF").result, -1);
    EXPECT_EQ(decode("90 01 80 01 00 FF").result, -1);
    EXPECT_EQ(decode("7F FF 80 01 00 FF").result, -1);
}

TEST(NemesisDecoder, DecodeTilesNeverWritesPastItsOutput) {
    const std::vector<uint8_t> stream = hexBytes("AA AA AA AA AA AA AA AA");
    NemesisCodeTable table;
    size_t position = 0;
    ASSERT_EQ(buildCodeTable(hexBytes("80 01 00 81 01 01 FF"), position, table), 0);

    std::vector<uint32_t> words(6, 0xDEADBEEF);
    const std::span<uint32_t> out(words.data() + 1, 4);
    EXPECT_EQ(decodeTiles(stream, 0, table, out, 1, false), 4u);
    EXPECT_THAT(words, ElementsAre(0xDEADBEEF, 0x10101010, 0x10101010, 0x10101010, 0x10101010, 0xDEADBEEF));

    EXPECT_EQ(decodeTiles(stream, 0, table, out, 0, false), 0u);
    EXPECT_EQ(decodeTiles(stream, 0, table, out, -3, true), 0u);
    // A stream position past the data reads as zero bits.
    std::vector<uint32_t> rows(8, 0xDEADBEEF);
    EXPECT_EQ(decodeTiles(stream, 100, table, rows, 1, true), 8u);
    EXPECT_THAT(rows, Each(0u));
}

TEST(NemesisDecoder, CutAndRandomDataStaysInBounds) {
    // Every prefix of real compressed data: -1 while the table is cut, else the header's
    // count of tiles, with missing stream bits read as 0. Exactly sized buffers let the
    // sanitizer build catch any read past the end.
    const std::vector<uint8_t> art = nemesis_test::makeArt(nemesis_test::Art::Mixed, 12, 3);
    const std::vector<uint8_t> compressed = nemesisCompress(art);
    size_t tableEnd = 2;
    NemesisCodeTable table;
    ASSERT_EQ(buildCodeTable(compressed, tableEnd, table), 0);
    for (size_t size = 0; size <= compressed.size(); ++size) {
        const std::vector<uint8_t> prefix(compressed.begin(), compressed.begin() + static_cast<long>(size));
        const auto tiles = nemesisDecompress(prefix);
        EXPECT_EQ(tiles.ok(), size >= tableEnd) << "size " << size;
        EXPECT_EQ(tiles ? tiles->size() : 0u, size >= tableEnd ? 12u * 32 : 0u) << "size " << size;
    }

    std::mt19937 random(99);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> data(random() % 64);
        for (uint8_t& byte : data) byte = static_cast<uint8_t>(random());
        if (data.size() >= 2) data[0] &= 0x80;  // keep the tile count small: 0-255 tiles
        const auto tiles = nemesisDecompress(data);
        if (tiles) {
            ASSERT_EQ(tiles->size(), size_t{readBE16(data, 0) & 0x7FFFu} * 32);
        }
    }
}
