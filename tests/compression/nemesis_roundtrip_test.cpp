// Compress -> decompress over many generated inputs must give the tiles back exactly, and
// every code table the compressor writes must be sound on its own terms.

#include "compression/nemesis.h"
#include "compression/nemesis_internal.h"

#include <gtest/gtest.h>

#include "common/file_reader.h"
#include "compression/nemesis_test_support.h"

using nemesis_test::Art;
using nemesis_test::decodeAnySize;
using nemesis_test::makeArt;
using nemesis_test::tableProblem;

namespace {

// Checks the returned result and both passes on their own (only the shorter one is
// returned, and either must decode).
void expectRoundTrip(const std::vector<uint8_t>& input, const std::string& what) {
    SCOPED_TRACE(what);
    const size_t tileBytes = input.size() / 32 * 32;
    const std::vector<uint8_t> expected(input.begin(), input.begin() + static_cast<long>(tileBytes));

    std::vector<uint8_t> rows = input;
    toRowDifferences(rows);
    const std::vector<uint8_t> plain = compressPass(input, false);
    const std::vector<uint8_t> chained = compressPass(rows, true);
    const std::vector<uint8_t> best = nemesisCompress(input);
    EXPECT_EQ(best, chained.size() < plain.size() ? chained : plain);

    for (const auto* compressed : {&plain, &chained}) {
        ASSERT_EQ(tableProblem(*compressed), "");
        ASSERT_EQ(decodeAnySize(*compressed), expected);
    }
    if (tileBytes / 32 <= static_cast<size_t>(NEMESIS_MAX_TILES)) {
        const auto tiles = nemesisDecompress(best);
        ASSERT_TRUE(tiles);
        EXPECT_EQ(*tiles, expected);
    }
}

}  // namespace

TEST(NemesisRoundTrip, GeneratedArtOfManyKindsAndSizes) {
    const Art kinds[] = {Art::Flat, Art::Gradient, Art::Sparse, Art::Dither,
                         Art::Noise, Art::FewColourNoise, Art::Mixed};
    const int tileCounts[] = {1, 2, 3, 5, 16, 61, 128, 300};
    uint32_t seed = 1;
    for (const Art kind : kinds) {
        for (const int tiles : tileCounts) {
            for (int variant = 0; variant < 3; ++variant, ++seed) {
                std::vector<uint8_t> data = makeArt(kind, tiles + 1, seed);
                // Whole tiles, a size not a multiple of 32, and one not a multiple of 4.
                const size_t extra = variant == 0 ? 0 : variant == 1 ? 20 : 1 + seed % 31;
                data.resize(static_cast<size_t>(tiles) * 32 + extra);
                expectRoundTrip(data, std::string(nemesis_test::artName(kind)) + " tiles=" +
                                          std::to_string(tiles) + " extra=" + std::to_string(extra) +
                                          " seed=" + std::to_string(seed));
            }
        }
    }
}

TEST(NemesisRoundTrip, NoiseLikeTilesThatFillTheCodeSpace) {
    // Many symbols of similar frequency crowd the 252 code slots, so shortening one code
    // pushes others out of the table and can cut one in two.
    for (uint32_t seed = 1000; seed < 1400; ++seed) {
        const int tiles = 1 + static_cast<int>(seed % 23);
        expectRoundTrip(makeArt(seed % 2 ? Art::Noise : Art::FewColourNoise, tiles, seed),
                        "seed=" + std::to_string(seed));
    }
}

TEST(NemesisRoundTrip, FixtureWhereAShiftCutsACode) {
    // Random pixels whose plain pass shifts a code partly past the last usable slot; the
    // cut code must be dropped whole, or the output would not decode.
    const auto data = readFile(SPRITEFOLD_TEST_DATA "/compression/noise_cut_code.tlp");
    ASSERT_TRUE(data.has_value());
    expectRoundTrip(*data, "noise_cut_code.tlp");
}

TEST(NemesisRoundTrip, CountsAbove65535) {
    // 9000 tiles of one colour: (0, 7) occurs about 72000 times. The output must still
    // decode (the header allows it, beyond the import limit of 4096 tiles).
    expectRoundTrip(std::vector<uint8_t>(9000u * 32, 0x00), "9000 zero tiles");
    expectRoundTrip(makeArt(Art::Mixed, 9000, 77), "9000 mixed tiles");
}
