// The best-ratio Nemesis encoder: its output decodes to the input, its table is sound,
// it is never longer than the default encoder's, and its stream is the cheapest split of
// the pixels for its own code table (checked against a plain shortest path per pixel).

#include "compression/nemesis_best.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "compression/nemesis.h"
#include "compression/nemesis_internal.h"
#include "compression/nemesis_test_support.h"

using nemesis_test::Art;
using nemesis_test::decodeAnySize;
using nemesis_test::hexText;
using nemesis_test::makeArt;
using nemesis_test::tableProblem;

namespace {

// Fewest stream bytes for the pixels of `data` with the code table of `compressed`: a
// shortest path over pixel positions, each step 1-8 equal pixels by their code or inline.
size_t cheapestStreamBytes(std::vector<uint8_t> data, const std::vector<uint8_t>& compressed, size_t& tableEnd) {
    std::array<std::array<unsigned, 9>, 16> bits;
    for (auto& index : bits) index.fill(13);
    size_t at = 2;
    unsigned index = 0;
    while (compressed[at] != 0xFF) {
        if (compressed[at] & 0x80) index = compressed[at++] & 0x0F;
        const unsigned description = compressed[at];
        bits[index][(description >> 4) + 1] = description & 0x0F;
        at += 2;
    }
    tableEnd = at + 1;
    if (compressed[0] & 0x80) toRowDifferences(data);
    std::vector<unsigned> pixels;
    for (const uint8_t byte : data) pixels.insert(pixels.end(), {unsigned{byte} >> 4, unsigned{byte} & 15u});
    std::vector<uint64_t> best(pixels.size() + 1, std::numeric_limits<uint64_t>::max());
    best[0] = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        for (size_t copies = 1; copies <= 8 && i + copies <= pixels.size(); ++copies) {
            if (pixels[i + copies - 1] != pixels[i]) break;
            best[i + copies] = std::min(best[i + copies], best[i] + bits[pixels[i]][copies]);
        }
    }
    return (best.back() + 7) / 8;
}

}  // namespace

TEST(NemesisBest, ByteExactOutputs) {
    // 64 zero pixels: eight pieces of eight under a one-bit code, one byte of stream.
    EXPECT_EQ(hexText(nemesisCompressBest(std::vector<uint8_t>(32, 0x00))), "00 01 80 71 00 FF 00");
    EXPECT_EQ(hexText(nemesisCompressBest(std::vector<uint8_t>{})), "00 00 FF");
    // One byte, two pixels: no code pays for a single use; both go inline.
    EXPECT_EQ(hexText(nemesisCompressBest(std::vector<uint8_t>{0x12})), "00 00 FF FC 0F E0 80");
}

TEST(NemesisBest, RoundTripsAndNeverLosesToTheDefault) {
    const Art kinds[] = {Art::Flat, Art::Gradient, Art::Sparse, Art::Dither, Art::Noise, Art::FewColourNoise, Art::Mixed};
    const int tileCounts[] = {1, 16, 300};
    uint32_t seed = 1;
    for (const Art kind : kinds) {
        for (const int tiles : tileCounts) {
            for (int variant = 0; variant < 2; ++variant, ++seed) {
                std::vector<uint8_t> data = makeArt(kind, tiles + 1, seed);
                // Whole tiles, or some bytes of a tile more: coded, but not announced.
                data.resize(static_cast<size_t>(tiles) * 32 + (variant == 0 ? 0 : 1 + seed % 31));
                SCOPED_TRACE(std::string(nemesis_test::artName(kind)) + " tiles=" + std::to_string(tiles) +
                             " bytes=" + std::to_string(data.size()));
                const std::vector<uint8_t> best = nemesisCompressBest(data);
                ASSERT_EQ(tableProblem(best), "");
                const auto tiles32 = nemesisDecompress(best);
                ASSERT_TRUE(tiles32);
                ASSERT_EQ(tiles32->size(), static_cast<size_t>(tiles) * 32);
                EXPECT_TRUE(std::equal(tiles32->begin(), tiles32->end(), data.begin()));
                EXPECT_LE(best.size(), nemesisCompress(data).size());
            }
        }
    }
}

TEST(NemesisBest, StreamIsTheCheapestSplitForItsTable) {
    // Small art with runs of every length, including runs far longer than 64 pixels.
    for (uint32_t seed = 0; seed < 48; ++seed) {
        const Art kind = seed % 3 == 0 ? Art::Mixed : seed % 3 == 1 ? Art::FewColourNoise : Art::Sparse;
        std::vector<uint8_t> data = makeArt(kind, 1 + static_cast<int>(seed % 9), seed);
        if (seed % 4 == 0) data.insert(data.end(), 32u * (seed % 7), 0x00);
        const std::vector<uint8_t> best = nemesisCompressBest(data);
        size_t tableEnd = 0;
        const size_t cheapest = cheapestStreamBytes(data, best, tableEnd);
        EXPECT_EQ(best.size() - tableEnd, cheapest) << "seed " << seed;
    }
}

TEST(NemesisBest, TileCountsBeyondTheHeaderFieldAreRefused) {
    const std::vector<uint8_t> most(32767u * 32, 0x00);
    const std::vector<uint8_t> compressed = nemesisCompressBest(most);
    ASSERT_GE(compressed.size(), 2u);
    EXPECT_EQ(hexText({compressed[0], compressed[1]}), "7F FF");
    EXPECT_EQ(decodeAnySize(compressed), most);
    EXPECT_TRUE(nemesisCompressBest(std::vector<uint8_t>(32768u * 32, 0x00)).empty());
}
