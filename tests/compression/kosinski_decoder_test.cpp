#include "compression/kosinski.h"

#include <gtest/gtest.h>

#include <string>

#include "compression/nemesis_test_support.h"

using nemesis_test::hexBytes;
using nemesis_test::hexText;

namespace {

std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Descriptor fields are written as the two bytes of the little-endian word; the comment
// of each case lists its bits in the order they are used.
struct StreamCase {
    const char* name;
    const char* stream;
    std::string output;
    size_t consumed;
};

const StreamCase STREAMS[] = {
    // 1 1 1, end 0 1: field 0b10111.
    {"literals", "17 00 41 42 43 00 F0 00", "ABC", 8},
    // 1, short copy 0 0 1 1 (5 bytes) from 1 back, end 0 1: the copy reads what it writes.
    {"short copy overlapping", "59 00 41 FF 00 F0 00", "AAAAAA", 7},
    // 1 1, short copy 0 0 0 0 (2 bytes) from 256 - 0xFE = 2 back, end.
    {"short copy of two", "83 00 41 42 FE 00 F0 00", "ABAB", 8},
    // 1 1, long copy 0 1 with count 7 + 2 from 0x2000 - 0x1FFE = 2 back, end.
    {"long copy", "2B 00 41 42 FE FF 00 F0 00", "ABABABABABA", 9},
    // 1, long copy 0 1 with hi & 7 = 0 and c = 0x13: 20 bytes from 1 back, end.
    {"extended copy", "15 00 5A FF F8 13 00 F0 00", std::string(21, 'Z'), 9},
    // 1 1 1, extended copy c = 0xFF (256 bytes) from 3 back, end.
    {"longest copy", "57 00 31 32 33 FD F8 FF 00 F0 00", [] {
         std::string s;
         for (int i = 0; i < 259; ++i) s += static_cast<char>('1' + i % 3);
         return s;
     }(), 11},
    // 1, no-op 0 1 with c = 1, 1, end: nothing is copied by the no-op.
    {"no-op", "2D 00 51 00 F0 01 52 00 F0 00", "QR", 10},
    // The end marker's distance bits are ignored.
    {"end marker distance", "17 00 41 42 43 12 30 00", "ABC", 8},
    {"empty", "02 00 00 F0 00", "", 5},
    // Sixteen literals: the 16th bit is used, then the next field is read before the 16th
    // data byte.
    {"field read before the data byte", "FF FF 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 02 00 50 00 F0 00",
     "ABCDEFGHIJKLMNOP", 23},
    // Fourteen literals, end marker in bits 15 and 16: a last field is read after it.
    {"field read after the end marker", "FF BF 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 00 00 00 F0 00",
     "ABCDEFGHIJKLMN", 21},
};

}  // namespace

TEST(KosinskiDecoder, HandMadeStreams) {
    for (const StreamCase& c : STREAMS) {
        const std::vector<uint8_t> stream = hexBytes(c.stream);
        size_t consumed = 0;
        const auto decoded = kosinskiDecompress(stream, 0, KOSINSKI_MAX_OUTPUT, &consumed);
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << decoded.reason();
        EXPECT_EQ(text(*decoded), c.output) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;

        // The same inside other bytes, at an offset.
        std::vector<uint8_t> rom = hexBytes("EE EE EE");
        rom.insert(rom.end(), stream.begin(), stream.end());
        rom.insert(rom.end(), {0x12, 0x34});
        const auto inside = kosinskiDecompress(rom, 3, KOSINSKI_MAX_OUTPUT, &consumed);
        ASSERT_TRUE(inside.ok()) << c.name;
        EXPECT_EQ(text(*inside), c.output) << c.name;
        EXPECT_EQ(consumed, c.consumed) << c.name;

        // Every shorter prefix ends early.
        for (size_t size = 0; size < c.consumed; ++size) {
            const auto cut = kosinskiDecompress(std::span(stream).first(size));
            EXPECT_EQ(cut.reason(), "the kosinski data ends early") << c.name << " cut to " << size;
        }
    }
}

TEST(KosinskiDecoder, LongDistancesUseTheHighBitsOfTheSecondByte) {
    // 8192 distinct-ish literals, then copies from 300 and from 8192 bytes back.
    std::vector<uint8_t> stream;
    std::string expected;
    unsigned field = 0, used = 0;
    size_t fieldAt = 0;
    const auto bit = [&](unsigned value) {
        field |= value << used;
        if (++used == 16) {
            stream[fieldAt] = static_cast<uint8_t>(field);
            stream[fieldAt + 1] = static_cast<uint8_t>(field >> 8);
            fieldAt = stream.size();
            stream.insert(stream.end(), {0, 0});
            field = used = 0;
        }
    };
    stream.insert(stream.end(), {0, 0});
    for (int i = 0; i < 8192; ++i) {
        bit(1);
        stream.push_back(static_cast<uint8_t>(i * 7 + i / 256));
        expected += static_cast<char>(i * 7 + i / 256);
    }
    // 0x2000 - 300 = 0x1ED4: lo 0xD4, hi 0xF0 | (4 - 2).
    bit(0);
    bit(1);
    stream.insert(stream.end(), {0xD4, 0xF2});
    expected += expected.substr(expected.size() - 300, 4);
    // Distance 8192 is the value 0: lo 0, hi 0 | (9 - 2).
    bit(0);
    bit(1);
    stream.insert(stream.end(), {0x00, 0x07});
    expected += expected.substr(expected.size() - 8192, 9);
    bit(0);
    bit(1);
    stream.insert(stream.end(), {0x00, 0xF0, 0x00});
    stream[fieldAt] = static_cast<uint8_t>(field);
    stream[fieldAt + 1] = static_cast<uint8_t>(field >> 8);

    const auto decoded = kosinskiDecompress(stream);
    ASSERT_TRUE(decoded.ok()) << decoded.reason();
    EXPECT_EQ(text(*decoded), expected);
}

TEST(KosinskiDecoder, Refusals) {
    struct Case {
        const char* name;
        const char* stream;
        size_t offset;
        size_t maxOutput;
        std::string reason;
    };
    const std::string early = "the kosinski data ends early";
    const std::string before = "a copy reaches before the start of the output";
    const Case cases[] = {
        {"nothing", "", 0, KOSINSKI_MAX_OUTPUT, early},
        {"half a field", "01", 0, KOSINSKI_MAX_OUTPUT, early},
        {"offset past the end", "02 00 00 F0 00", 6, KOSINSKI_MAX_OUTPUT, early},
        {"no end marker", "01 00 41", 0, KOSINSKI_MAX_OUTPUT, early},
        {"no next field", "FF FF 41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F", 0, KOSINSKI_MAX_OUTPUT, early},
        {"short copy into nothing", "00 00 FF", 0, KOSINSKI_MAX_OUTPUT, before},
        {"long copy one too far", "0B 00 41 42 FD FF", 0, KOSINSKI_MAX_OUTPUT, before},
        {"literal over the limit", "17 00 41 42 43 00 F0 00", 0, 2, "the output passes 2 bytes"},
        {"copy over the limit", "59 00 41 FF 00 F0 00", 0, 5, "the output passes 5 bytes"},
        {"nothing allowed", "17 00 41 42 43 00 F0 00", 0, 0, "the output passes 0 bytes"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> stream = hexBytes(c.stream);
        size_t consumed = 12345;
        const auto decoded = kosinskiDecompress(stream, c.offset, c.maxOutput, &consumed);
        EXPECT_FALSE(decoded.ok()) << c.name;
        EXPECT_EQ(decoded.reason(), c.reason) << c.name;
        EXPECT_EQ(consumed, 12345u) << c.name;
    }
    // Exactly at the limit is fine.
    EXPECT_EQ(text(*kosinskiDecompress(hexBytes("59 00 41 FF 00 F0 00"), 0, 6)), "AAAAAA");
}

TEST(KosinskiDecoder, EndlessNoOpsRunOutOfData) {
    // Fields of 0 1 0 1 ... and no-ops for ever: each takes three bytes, so the data ends.
    // The next field comes before the bytes of the no-op that uses up a field.
    std::vector<uint8_t> stream = {0xAA, 0xAA};
    for (int field = 0; field < 50; ++field) {
        for (int i = 0; i < 7; ++i) stream.insert(stream.end(), {0x00, 0xF0, 0x01});
        stream.insert(stream.end(), {0xAA, 0xAA, 0x00, 0xF0, 0x01});
    }
    EXPECT_EQ(kosinskiDecompress(stream).reason(), "the kosinski data ends early");
}

TEST(KosinskiModuledDecoder, SizeWordModulesAndPads) {
    // Three modules for 8195 bytes: 4096 zeros (0x2000 - 1: lo FF hi F8, c 0xFF: 256 at a
    // time), 4096 bytes of 0x11, then 3 bytes; each later module on a 16-byte boundary.
    const auto module = [](uint8_t value, int copies) {
        // 1, then `copies` extended copies of 256 from 1 back, end.
        std::vector<uint8_t> bytes;
        std::vector<unsigned> bits = {1};
        for (int i = 0; i < copies; ++i) bits.insert(bits.end(), {0, 1});
        bits.insert(bits.end(), {0, 1});
        // Data bytes after the bit that introduces them; fields every 16 bits.
        std::vector<std::vector<uint8_t>> data = {{value}};
        for (int i = 0; i < copies; ++i) data.push_back({0xFF, 0xF8, 0xFF});
        data.push_back({0x00, 0xF0, 0x00});
        size_t fieldAt = 0;
        unsigned field = 0, used = 0;
        bytes.insert(bytes.end(), {0, 0});
        size_t token = 0;
        for (size_t b = 0; b < bits.size(); ++b) {
            field |= bits[b] << used;
            if (++used == 16) {
                bytes[fieldAt] = static_cast<uint8_t>(field);
                bytes[fieldAt + 1] = static_cast<uint8_t>(field >> 8);
                fieldAt = bytes.size();
                bytes.insert(bytes.end(), {0, 0});
                field = used = 0;
            }
            // A token's data follows its last bit: the literal's one bit, a copy's second.
            const bool last = b == 0 || b % 2 == 0;
            if (last) {
                bytes.insert(bytes.end(), data[token].begin(), data[token].end());
                ++token;
            }
        }
        bytes[fieldAt] = static_cast<uint8_t>(field);
        bytes[fieldAt + 1] = static_cast<uint8_t>(field >> 8);
        return bytes;
    };
    const std::vector<uint8_t> zeros = module(0x00, 16);  // 1 + 4096 bytes: one too many
    const std::vector<uint8_t> ones = module(0x11, 16);
    const std::vector<uint8_t> last = hexBytes("17 00 41 42 43 00 F0 00");
    ASSERT_EQ(kosinskiDecompress(zeros)->size(), 4097u);

    std::vector<uint8_t> data = {0x20, 0x03};  // 8195
    for (const auto* part : {&zeros, &ones, &last}) {
        while ((data.size() - 2) % 16 != 0) data.push_back(0xEE);  // pads are never read
        data.insert(data.end(), part->begin(), part->end());
    }
    const size_t end = data.size();
    data.push_back(0x99);

    size_t consumed = 0;
    const auto decoded = kosinskiModuledDecompress(data, 0, &consumed);
    ASSERT_TRUE(decoded.ok()) << decoded.reason();
    std::vector<uint8_t> expected(4096, 0x00);
    expected.insert(expected.end(), 4096, 0x11);
    expected.insert(expected.end(), {'A', 'B', 'C'});
    EXPECT_EQ(*decoded, expected);  // each module cut to its share
    EXPECT_EQ(consumed, end);

    // A smaller size word keeps fewer bytes of the last module, and reads fewer modules.
    data[0] = 0x20;
    data[1] = 0x01;
    EXPECT_EQ(kosinskiModuledDecompress(data)->size(), 8193u);
    data[0] = 0x10;
    data[1] = 0x00;
    EXPECT_EQ(*kosinskiModuledDecompress(data, 0, &consumed), std::vector<uint8_t>(4096, 0x00));
    EXPECT_EQ(consumed, 2 + zeros.size());
    // A bigger one needs bytes the modules do not give.
    data[0] = 0x20;
    data[1] = 0x04;
    EXPECT_EQ(kosinskiModuledDecompress(data).reason(), "module 3 gives 3 bytes of its 4");
    data[0] = 0x30;
    data[1] = 0x00;
    EXPECT_EQ(kosinskiModuledDecompress(data).reason(), "module 3 gives 3 bytes of its 4096");
    // The second module would start past the end of the data.
    EXPECT_EQ(kosinskiModuledDecompress(std::span(data).first(2 + zeros.size())).reason(),
              "the kosinski data ends early");
    // Size 0 still has one module.
    EXPECT_EQ(kosinskiModuledDecompress(hexBytes("00 00 02 00 00 F0 00"), 0, &consumed)->size(), 0u);
    EXPECT_EQ(consumed, 7u);
}

TEST(KosinskiModuledDecoder, Refusals) {
    EXPECT_EQ(kosinskiModuledDecompress(hexBytes("")).reason(), "the kosinski data ends early");
    EXPECT_EQ(kosinskiModuledDecompress(hexBytes("00")).reason(), "the kosinski data ends early");
    EXPECT_EQ(kosinskiModuledDecompress(hexBytes("00 03 17 00 41 42 43 00 F0 00"), 9).reason(),
              "the kosinski data ends early");
    EXPECT_EQ(kosinskiModuledDecompress(hexBytes("00 03 17 00 41 42 43 00 F0")).reason(),
              "the kosinski data ends early");
    EXPECT_EQ(kosinskiModuledDecompress(hexBytes("00 03 00 00 FF")).reason(),
              "a copy reaches before the start of the output");
}
