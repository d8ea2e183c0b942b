// The Kosinski encoder against an exhaustive search on small inputs, compress -> decompress
// over generated data of many kinds and sizes, and the layout of the moduled form.

#include "compression/kosinski.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>

#include "compression/nemesis_test_support.h"

using nemesis_test::hexText;

namespace {

// The fewest bytes of any valid stream for `data`, by trying every literal and every copy
// (each length, distance and form) at every position. best[i][bits] holds the fewest data
// bytes that give the first i bytes with `bits` descriptor bits; the fields are counted at
// the end: one to start, and one more each time 16 bits are used up, end marker included.
size_t exhaustiveSize(const std::vector<uint8_t>& data) {
    const size_t n = data.size();
    const size_t maxBits = 4 * n;
    constexpr size_t NONE = std::numeric_limits<size_t>::max();
    std::vector<std::vector<size_t>> best(n + 1, std::vector<size_t>(maxBits + 1, NONE));
    best[0][0] = 0;
    const auto relax = [&](size_t i, size_t bits, size_t bytes) {
        if (bits <= maxBits) best[i][bits] = std::min(best[i][bits], bytes);
    };
    for (size_t i = 0; i < n; ++i) {
        for (size_t bits = 0; bits <= maxBits; ++bits) {
            const size_t bytes = best[i][bits];
            if (bytes == NONE) continue;
            relax(i + 1, bits + 1, bytes + 1);  // literal
            for (size_t distance = 1; distance <= std::min<size_t>(i, 8192); ++distance) {
                size_t same = 0;
                while (i + same < n && data[i + same] == data[i + same - distance]) ++same;
                for (size_t length = 2; length <= std::min<size_t>(same, 256); ++length) {
                    if (distance <= 256 && length <= 5) relax(i + length, bits + 4, bytes + 1);
                    if (length >= 3 && length <= 9) relax(i + length, bits + 2, bytes + 2);
                    if (length >= 3) relax(i + length, bits + 2, bytes + 3);  // count in a third byte
                }
            }
        }
    }
    size_t fewest = NONE;
    for (size_t bits = 0; bits <= maxBits; ++bits) {
        if (best[n][bits] == NONE) continue;
        const size_t fields = (bits + 2) / 16 + 1;
        fewest = std::min(fewest, best[n][bits] + 3 + 2 * fields);
    }
    return fewest;
}

enum class Kind { Blank, Noise, FewSymbols, Gradient, RepeatedTiles, Art };

std::vector<uint8_t> makeData(Kind kind, size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(size);
    switch (kind) {
        case Kind::Blank: break;
        case Kind::Noise:
            for (uint8_t& b : data) b = static_cast<uint8_t>(random());
            break;
        case Kind::FewSymbols:
            for (uint8_t& b : data) b = static_cast<uint8_t>(random() % 3);
            break;
        case Kind::Gradient:
            for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i / 7 + (random() % 16 == 0));
            break;
        case Kind::RepeatedTiles: {
            // A few 32-byte tiles in random order, now and then with one byte changed.
            std::vector<uint8_t> tiles = nemesis_test::makeArt(nemesis_test::Art::Mixed, 6, seed);
            for (size_t i = 0; i < size; i += 32) {
                const size_t tile = random() % 6;
                for (size_t k = 0; k < 32 && i + k < size; ++k) data[i + k] = tiles[tile * 32 + k];
                if (random() % 4 == 0) data[i + random() % std::min<size_t>(32, size - i)] ^= 0x10;
            }
            break;
        }
        case Kind::Art: {
            data = nemesis_test::makeArt(nemesis_test::Art::Mixed, static_cast<int>(size / 32 + 1), seed);
            data.resize(size);
            break;
        }
    }
    return data;
}

const Kind KINDS[] = {Kind::Blank, Kind::Noise, Kind::FewSymbols, Kind::Gradient, Kind::RepeatedTiles, Kind::Art};
const size_t SIZES[] = {0, 1, 2, 31, 32, 255, 256, 257, 4095, 4096, 4097, 8193, 20000};

void expectRoundTrip(const std::vector<uint8_t>& data, const std::string& what) {
    const std::vector<uint8_t> packed = kosinskiCompress(data);
    size_t consumed = 0;
    const auto unpacked = kosinskiDecompress(packed, 0, KOSINSKI_MAX_OUTPUT, &consumed);
    ASSERT_TRUE(unpacked.ok()) << what << ": " << unpacked.reason();
    EXPECT_EQ(*unpacked, data) << what;
    EXPECT_EQ(consumed, packed.size()) << what;
}

// Walks a moduled stream by its layout and checks it byte by byte: the size word, each
// module the plain encoder's stream of its 4096 bytes on a 16-byte boundary after the
// word, zero pads, and an even length.
void expectModuledLayout(const std::vector<uint8_t>& data, const std::vector<uint8_t>& packed,
                         const std::string& what) {
    ASSERT_GE(packed.size(), 2u) << what;
    EXPECT_EQ(packed[0] * 256u + packed[1], data.size()) << what;
    EXPECT_EQ(packed.size() % 2, 0u) << what;
    size_t at = 2;
    size_t start = 0;
    do {
        EXPECT_EQ((at - 2) % 16, 0u) << what << " module at " << at;
        const size_t length = std::min<size_t>(4096, data.size() - start);
        const std::vector<uint8_t> module =
            kosinskiCompress(std::span(data).subspan(start, length));
        ASSERT_LE(at + module.size(), packed.size()) << what;
        EXPECT_TRUE(std::equal(module.begin(), module.end(), packed.begin() + static_cast<long>(at))) << what;
        at += module.size();
        start += length;
        // Zeros up to the next module, or the one byte that makes the length even.
        const size_t padEnd = start < data.size() ? 2 + (at - 2 + 15) / 16 * 16 : packed.size();
        ASSERT_LE(padEnd, packed.size()) << what;
        EXPECT_LE(padEnd - at, start < data.size() ? 15u : 1u) << what;
        for (; at < padEnd; ++at) EXPECT_EQ(packed[at], 0) << what << " pad at " << at;
    } while (start < data.size());
    EXPECT_EQ(at, packed.size()) << what;
}

}  // namespace

TEST(KosinskiEncoder, ByteExactSmallStreams) {
    struct Case {
        std::vector<uint8_t> input;
        const char* expected;
    };
    const Case cases[] = {
        {{}, "02 00 00 F0 00"},
        {{'A'}, "05 00 41 00 F0 00"},
        // A literal and a short copy of 5 from 1 back (0 0 1 1).
        {std::vector<uint8_t>(6, 'A'), "59 00 41 FF 00 F0 00"},
        // 256 copied bytes need the third byte.
        {std::vector<uint8_t>(257, 'A'), "15 00 41 FF F8 FF 00 F0 00"},
    };
    for (const Case& c : cases) EXPECT_EQ(hexText(kosinskiCompress(c.input)), c.expected) << c.input.size();
}

TEST(KosinskiEncoder, SizeEqualsExhaustiveSearchOnSmallInputs) {
    std::mt19937 random(2024);
    for (int round = 0; round < 1500; ++round) {
        const size_t size = random() % 17;
        const unsigned alphabet = 1 + random() % 3;
        std::vector<uint8_t> data(size);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random() % alphabet);
        const std::vector<uint8_t> packed = kosinskiCompress(data);
        ASSERT_EQ(packed.size(), exhaustiveSize(data)) << hexText(data);
        ASSERT_EQ(*kosinskiDecompress(packed), data) << hexText(data);
    }
    // Longer inputs of repeated pieces, where copies of 10 bytes and more pay.
    for (int round = 0; round < 40; ++round) {
        std::vector<uint8_t> data;
        while (data.size() < 40) {
            if (random() % 3 == 0 || data.size() < 4) {
                data.push_back(static_cast<uint8_t>(random() % 4));
            } else {
                const size_t from = random() % data.size();
                const size_t length = 1 + random() % 14;
                for (size_t k = 0; k < length; ++k) data.push_back(data[from + k]);
            }
        }
        ASSERT_EQ(kosinskiCompress(data).size(), exhaustiveSize(data)) << hexText(data);
    }
}

TEST(KosinskiEncoder, RoundTripsGeneratedData) {
    uint32_t seed = 1;
    for (const Kind kind : KINDS) {
        for (const size_t size : SIZES) {
            expectRoundTrip(makeData(kind, size, seed++),
                            "kind " + std::to_string(static_cast<int>(kind)) + " size " + std::to_string(size));
        }
    }
}

TEST(KosinskiEncoder, CopiesReachExactly8192BytesBack) {
    // Random blocks repeated at a distance: 8192 is in reach and the repeat costs about two
    // bytes a copy of 256; at 8193 nothing of it can be copied.
    for (const size_t distance : {300u, 5000u, 8192u, 8193u}) {
        const std::vector<uint8_t> block = makeData(Kind::Noise, distance, 7);
        std::vector<uint8_t> data = block;
        data.insert(data.end(), block.begin(), block.end());
        const std::vector<uint8_t> packed = kosinskiCompress(data);
        ASSERT_EQ(*kosinskiDecompress(packed), data);
        const size_t literalsOnly = distance + distance / 8 + 2;
        if (distance <= 8192) {
            EXPECT_LT(packed.size(), literalsOnly + distance / 64 + 8) << distance;
        } else {
            EXPECT_GT(packed.size(), 2 * distance) << distance;
        }
    }
}

TEST(KosinskiModuledEncoder, LayoutAndRoundTrips) {
    uint32_t seed = 100;
    for (const Kind kind : KINDS) {
        for (const size_t size : SIZES) {
            const std::vector<uint8_t> data = makeData(kind, size, seed++);
            const std::string what = "kind " + std::to_string(static_cast<int>(kind)) + " size " + std::to_string(size);
            const std::vector<uint8_t> packed = kosinskiModuledCompress(data);
            expectModuledLayout(data, packed, what);
            size_t consumed = 0;
            const auto unpacked = kosinskiModuledDecompress(packed, 0, &consumed);
            ASSERT_TRUE(unpacked.ok()) << what << ": " << unpacked.reason();
            EXPECT_EQ(*unpacked, data) << what;
            EXPECT_GE(consumed + 1, packed.size()) << what;  // all but the even pad
        }
    }
}

TEST(KosinskiModuledEncoder, SizeLimitOfTheWord) {
    const std::vector<uint8_t> most = makeData(Kind::Art, 0xFFFF, 9);
    const std::vector<uint8_t> packed = kosinskiModuledCompress(most);
    expectModuledLayout(most, packed, "65535 bytes");
    EXPECT_EQ(*kosinskiModuledDecompress(packed), most);
    EXPECT_TRUE(kosinskiModuledCompress(std::vector<uint8_t>(0x10000)).empty());
}
