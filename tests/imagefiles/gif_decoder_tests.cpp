// GIF decoder on hand-made streams: LZW edge cases, block kinds, palettes and damaged input.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gif_stream_builder.h"
#include "imagefiles/gif_decoder.h"

namespace {

using giftest::Code;
using giftest::GifBuilder;
using giftest::Rgb3;

const std::vector<Rgb3> kFourColours = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

std::vector<uint8_t> pixelsOf(const IndexedImage& image) { return image.pixels; }

std::vector<uint8_t> padded(std::vector<uint8_t> values, size_t size) {
    values.resize(size, 0);
    return values;
}

// A one-image GIF89a with a four-colour global table and the given codes (minimum size 2).
std::vector<uint8_t> oneImage(uint16_t width, uint16_t height, const std::vector<Code>& codes,
                              uint8_t minimumCodeSize = 2) {
    return GifBuilder("GIF89a", width, height, kFourColours)
        .image(width, height, 0, {}, minimumCodeSize, std::span<const Code>(codes))
        .trailer()
        .bytes();
}

struct LzwCase {
    const char* name;
    uint8_t minimumCodeSize;
    std::vector<Code> codes;
    uint16_t width;
    std::vector<uint8_t> expected;  // the first pixels; the rest of the image must be 0
};

class GifLzwCases : public ::testing::TestWithParam<LzwCase> {};

TEST_P(GifLzwCases, DecodesToTheExpectedPixels) {
    const LzwCase& c = GetParam();
    GifDecoder decoder;
    auto image = decoder.decode(oneImage(c.width, 1, c.codes, c.minimumCodeSize), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, 1);
    EXPECT_EQ(pixelsOf(*image), padded(c.expected, c.width));
}

// Minimum code size 2: clear 4, end 5, first free code 6, codes start 3 bits wide.
INSTANTIATE_TEST_SUITE_P(
    HandMade, GifLzwCases,
    ::testing::Values(
        LzwCase{"EndCodeOnly", 2, {{5, 3}}, 3, {}},
        LzwCase{"ClearThenEnd", 2, {{4, 3}, {5, 3}}, 3, {}},
        LzwCase{"RepeatedClearsThenEnd", 2, {{4, 3}, {4, 3}, {4, 3}, {5, 3}}, 3, {}},
        // oc = fc = 0 at the start: code 1 makes entry 6 = "0 1", so code 6 reads "0 1".
        LzwCase{"FirstCodeNotClear", 2, {{1, 3}, {6, 3}, {5, 4}}, 4, {1, 0, 1}},
        // A first code equal to the next free code is "0" plus its first character "0".
        LzwCase{"FirstCodeIsNextFree", 2, {{6, 3}, {5, 3}}, 3, {0, 0}},
        // 6 = "2 1" widens codes to 4 bits; 8 is the next free code: "2 1" + "2".
        LzwCase{"KwKwK", 2, {{4, 3}, {2, 3}, {1, 3}, {6, 3}, {8, 4}, {5, 4}}, 8, {2, 1, 2, 1, 2, 1, 2}},
        // A clear code resets the width to 3 bits and redefines entry 6.
        LzwCase{"ClearResetsWidthAndTable",
                2,
                {{4, 3}, {2, 3}, {1, 3}, {6, 3}, {4, 4}, {3, 3}, {6, 3}, {5, 3}},
                8,
                {2, 1, 2, 1, 3, 3, 3}},
        // Right after a clear, a code beyond the table becomes 0.
        LzwCase{"CodeAfterClearBeyondTableIsZero", 2, {{4, 3}, {7, 3}, {1, 3}, {5, 3}}, 3, {0, 1}},
        // Size 9: roots up to 511 arrive as their low byte (300 -> 44).
        LzwCase{"CodeSizeNine", 9, {{512, 10}, {300, 10}, {200, 10}, {514, 10}, {513, 10}}, 4, {44, 200, 44, 200}},
        // The data ends (terminator) before an end code: the pixels so far, zero elsewhere.
        LzwCase{"DataEndsBeforeEndCode", 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}}, 6, {1, 2, 3}},
        // Output past width x height is dropped.
        LzwCase{"OutputPastTheImageIsDropped", 2, {{4, 3}, {2, 3}, {1, 3}, {6, 3}, {8, 4}, {5, 4}}, 3, {2, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

// Codes for a table that fills up: after a clear, roots i % 4 for i = 0..4090 add entries
// 6..4095 (code k after the clear is read at the width that holds the next free code).
std::vector<Code> fillTableCodes(std::vector<uint8_t>& expected) {
    std::vector<Code> codes = {{4, 3}};
    int nextFree = 6;
    auto width = [&] {
        int w = 3;
        while (w < 12 && nextFree >= (1 << w)) ++w;
        return w;
    };
    for (int i = 0; i <= 4090; ++i) {
        codes.push_back({i % 4, width()});
        expected.push_back(uint8_t(i % 4));
        if (i > 0) ++nextFree;
    }
    EXPECT_EQ(nextFree, 4096);
    return codes;
}

TEST(GifLzw, TableFreezesAtTwelveBitsUntilAClearCode) {
    std::vector<uint8_t> expected;
    std::vector<Code> codes = fillTableCodes(expected);
    // Entry 4095 = root of code 4089 (1) + first of code 4090 (2); entry 6 = "0 1".
    // Frozen: codes stay 12 bits wide and no entry is replaced.
    for (Code c : {Code{4095, 12}, Code{4095, 12}, Code{3, 12}, Code{6, 12}, Code{4095, 12}}) codes.push_back(c);
    for (uint8_t v : {1, 2, 1, 2, 3, 0, 1, 1, 2}) expected.push_back(v);
    // After the clear: 3 bits again, and entry 6 is made anew (KwKwK: "3 3").
    for (Code c : {Code{4, 12}, Code{3, 3}, Code{6, 3}, Code{5, 3}}) codes.push_back(c);
    for (uint8_t v : {3, 3, 3}) expected.push_back(v);

    const uint16_t width = uint16_t(expected.size() + 5);
    GifDecoder decoder;
    auto image = decoder.decode(oneImage(width, 1, codes), nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(*image), padded(expected, width));
}

// Code 7 before it exists makes entry 7 point at itself; walking it must stop the decode
// rather than run past the string stack.
TEST(GifLzw, SelfReferencingEntryEndsTheDecodeWithThePixelsSoFar) {
    const std::vector<Code> codes = {{4, 3}, {1, 3}, {7, 3}, {7, 3}, {7, 4}, {2, 4}, {2, 4}, {5, 4}};
    const std::vector<uint8_t> corrupt = GifBuilder("GIF89a", 8, 1, kFourColours)
                                             .image(8, 1, 0, {}, 2, std::span<const Code>(codes))
                                             .gce(1, 3)  // still parsed after the broken image
                                             .trailer()
                                             .bytes();
    GifDecoder decoder;
    // A decode before it leaves table contents behind; they must not change the result.
    std::vector<Code> other;
    std::vector<uint8_t> ignored;
    other = fillTableCodes(ignored);
    other.push_back({5, 12});
    ASSERT_NE(decoder.decode(oneImage(4100, 1, other), nullptr), nullptr);

    for (int round = 0; round < 2; ++round) {
        auto image = decoder.decode(corrupt, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(pixelsOf(*image), (std::vector<uint8_t>{1, 1, 1, 0, 0, 1, 0, 0}));
        EXPECT_EQ(image->colorKey, 3);
    }
}

// Once the image is full the rest of the code stream is still read up to its end code:
// the sub-block after the one holding the end code is read as blocks (here an extension).
TEST(GifLzw, FullImageStillStopsAtTheEndCode) {
    std::vector<Code> codes = {{4, 3}, {1, 3}};
    std::vector<uint8_t> expected = {1};
    int nextFree = 6;
    auto width = [&] {
        int w = 3;
        while (w < 12 && nextFree >= (1 << w)) ++w;
        return w;
    };
    for (int i = 0; i < 40; ++i) {  // codes widen to 6 bits
        const int code = i % 3 == 0 ? nextFree : 2 + i % 2;  // KwKwK codes and roots
        codes.push_back({code, width()});
        ++nextFree;
    }
    codes.push_back({5, width()});
    ASSERT_EQ(width(), 6);
    std::vector<uint8_t> data = giftest::subBlocks(giftest::packCodes(codes), 1, false);  // one byte a sub-block
    const std::vector<uint8_t> extension = {8, 0x21, 0xF9, 4, 1, 0, 0, 7, 0, 0};
    data.insert(data.end(), extension.begin(), extension.end());
    for (uint16_t imageWidth : {1, 2, 500}) {
        SCOPED_TRACE(imageWidth);
        const auto gif = GifBuilder("GIF89a", imageWidth, 1, kFourColours)
                             .image(imageWidth, 1, 0, {}, 2, std::span<const uint8_t>(data))
                             .trailer()
                             .bytes();
        GifDecoder decoder;
        auto image = decoder.decode(gif, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->pixels[0], 1);
        EXPECT_EQ(image->colorKey, 7);
    }
}

TEST(GifLzw, MinimumCodeSizesTwoToNineAreAccepted) {
    const std::vector<uint8_t> pixels = {1, 0, 3, 2, 2, 1};
    for (int size = 0; size < 16; ++size) {
        SCOPED_TRACE(size);
        const bool valid = size >= 2 && size <= 9;
        // Roots must fit the code size; for the invalid sizes any data will do.
        const auto codes = giftest::literalCodes(pixels, valid ? size : 2);
        GifDecoder decoder;
        auto image = decoder.decode(oneImage(6, 1, codes, uint8_t(size)), nullptr);
        if (!valid) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(pixelsOf(*image), pixels);
    }
}

TEST(GifLzw, BadCodeSizeInALaterImageFailsTheFile) {
    const std::vector<uint8_t> pixels = {1, 2, 3, 0};
    const auto codes = giftest::literalCodes(pixels, 2);
    const auto good = GifBuilder("GIF89a", 4, 1, kFourColours)
                          .image(4, 1, 0, {}, 2, std::span<const Code>(codes))
                          .image(4, 1, 0, {}, 2, std::span<const Code>(codes))
                          .trailer()
                          .bytes();
    const auto bad = GifBuilder("GIF89a", 4, 1, kFourColours)
                         .image(4, 1, 0, {}, 2, std::span<const Code>(codes))
                         .image(4, 1, 0, {}, 10, std::span<const Code>(codes))
                         .trailer()
                         .bytes();
    GifDecoder decoder;
    EXPECT_NE(decoder.decode(good, nullptr), nullptr);
    EXPECT_EQ(decoder.decode(bad, nullptr), nullptr);
}

std::vector<uint8_t> withTransparency(const std::string& version, std::initializer_list<std::pair<uint8_t, uint8_t>> before,
                                      std::initializer_list<std::pair<uint8_t, uint8_t>> after) {
    const std::vector<uint8_t> pixels = {1, 2};
    const auto codes = giftest::literalCodes(pixels, 2);
    GifBuilder gif(version, 2, 1, kFourColours);
    for (auto [flags, index] : before) gif.gce(flags, index);
    gif.image(2, 1, 0, {}, 2, std::span<const Code>(codes));
    for (auto [flags, index] : after) gif.gce(flags, index);
    return gif.trailer().bytes();
}

TEST(GifStream, TransparentIndexIsTheLastGraphicControlExtensions) {
    struct Case {
        const char* name;
        std::vector<uint8_t> gif;
        int colorKey;
    };
    const std::vector<Case> cases = {
        {"Gif87aWithoutExtension", withTransparency("GIF87a", {}, {}), -1},
        {"FlagClear", withTransparency("GIF89a", {{0, 7}}, {}), -1},
        {"FlagSet", withTransparency("GIF89a", {{1, 7}}, {}), 7},
        {"LaterExtensionWith254", withTransparency("GIF89a", {{0, 7}, {1, 254}}, {}), 254},
        {"LaterExtensionClears", withTransparency("GIF89a", {{1, 9}, {0, 9}}, {}), -1},
        {"ExtensionAfterTheImage", withTransparency("GIF89a", {{1, 9}}, {{1, 3}}), 3},
        {"OtherFlagBitsIgnored", withTransparency("GIF89a", {{0xFE, 9}, {0x0D, 200}}, {}), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifDecoder decoder;
        auto image = decoder.decode(c.gif, nullptr);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->colorKey, c.colorKey);
        EXPECT_EQ(pixelsOf(*image), (std::vector<uint8_t>{1, 2}));
    }
}

TEST(GifStream, ShortGraphicControlSubBlockReadsMissingBytesAsZero) {
    const std::vector<uint8_t> pixels = {1, 2};
    const auto codes = giftest::literalCodes(pixels, 2);
    // Sub-block of two bytes: flags 1 and half a delay; the transparent index reads 0.
    const auto gif = GifBuilder("GIF89a", 2, 1, kFourColours)
                         .gce(1, 9)
                         .raw({0x21, 0xF9, 2, 0x01, 0x10, 0})
                         .image(2, 1, 0, {}, 2, std::span<const Code>(codes))
                         .trailer()
                         .bytes();
    GifDecoder decoder;
    auto image = decoder.decode(gif, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->colorKey, 0);
}

TEST(GifStream, SkipsOtherExtensionsUnknownLabelsAndStrayBytes) {
    const std::vector<uint8_t> pixels = {3, 1, 2, 0, 1, 3};
    const auto codes = giftest::literalCodes(pixels, 2);
    const auto gif =
        GifBuilder("GIF89a", 3, 2, kFourColours)
            .raw({0x21, 0xFE, 3, 0x2C, 0x3B, 0x21, 2, 0x2C, 0x2C, 0})       // comment holding introducers
            .raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0})
            .raw({0x21, 0x01, 12, 0, 0, 0, 0, 8, 0, 8, 0, 8, 8, 1, 0, 4, 'a', 0x2C, 0x3B, 'b', 0})  // plain text
            .raw({0x21, 0x77})                                                 // unknown label
            .raw({0x00, 0x13, 0xAA, 0x00})                                     // stray bytes
            .raw({0x21, 0xFE, 0})  // empty comment: its first length is the terminator
            .image(3, 2, 0, {}, 2, std::span<const Code>(codes))
            .raw({0x21, 0xFE, 1, 0x2C, 0})
            .trailer()
            .raw({0x2C, 0x01})  // after the trailer: never read
            .bytes();
    GifDecoder decoder;
    auto image = decoder.decode(gif, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(pixelsOf(*image), pixels);
    EXPECT_EQ(image->colorKey, -1);
}

TEST(GifStream, ByteAfterImageDataThatIsNoTerminatorIsReadAsAnIntroducer) {
    const std::vector<uint8_t> pixels = {1, 2};
    const auto packed = giftest::packCodes(giftest::literalCodes(pixels, 2));
    const auto data = giftest::subBlocks(packed, 255, /*terminator=*/false);
    const auto gif = GifBuilder("GIF89a", 2, 1, kFourColours)
                         .image(2, 1, 0, {}, 2, std::span<const uint8_t>(data))
                         .gce(1, 2)  // follows the last sub-block directly
                         .trailer()
                         .bytes();
    GifDecoder decoder;
    auto image = decoder.decode(gif, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(*image), pixels);
    EXPECT_EQ(image->colorKey, 2);
}

TEST(GifStream, CodesSpanManySubBlocks) {
    std::vector<uint8_t> pixels(500);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7 + i / 13) % 4);
    const auto packed = giftest::packCodes(giftest::literalCodes(pixels, 2));
    const auto data = giftest::subBlocks(packed, 5);  // 5-byte sub-blocks: codes straddle them
    GifDecoder decoder;
    auto image = decoder.decode(
        GifBuilder("GIF89a", 25, 20, kFourColours).image(25, 20, 0, {}, 2, std::span<const uint8_t>(data)).trailer().bytes(),
        nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(*image), pixels);
}

TEST(GifStream, InterlacedImageKeepsItsRowsInStreamOrder) {
    // Five rows as they arrive in the stream (an encoder would send rows 0, 4, 2, 1, 3).
    const std::vector<uint8_t> pixels = {0, 0, 1, 1, 2, 2, 3, 3, 1, 2};
    const auto codes = giftest::literalCodes(pixels, 2);
    const auto gif =
        GifBuilder("GIF89a", 2, 5, kFourColours).image(2, 5, 0x40, {}, 2, std::span<const Code>(codes)).trailer().bytes();
    GifDecoder decoder;
    auto image = decoder.decode(gif, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(*image), pixels);
}

std::vector<Rgb3> rampTable(int n, int salt) {
    return giftest::makeTable(n, [&](int i) { return Rgb3{uint8_t(i + salt), uint8_t(255 - i), uint8_t(i ^ salt)}; });
}

TEST(GifStream, AnimationGivesTheFirstFrameWithItsOwnColourTable) {
    const auto global = rampTable(4, 10);
    const auto local = rampTable(4, 100);
    const std::vector<uint8_t> first = {3, 2, 1, 0};
    const std::vector<uint8_t> second = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const auto firstCodes = giftest::literalCodes(first, 2);
    const auto secondCodes = giftest::literalCodes(second, 2);
    auto build = [&](const std::vector<Rgb3>& globalTable, const std::vector<Rgb3>& firstLocal) {
        return GifBuilder("GIF89a", 3, 3, globalTable)
            .raw({0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0})
            .gce(0x04, 0)
            .image(2, 2, 0, firstLocal, 2, std::span<const Code>(firstCodes))
            .gce(0x05, 1)
            .image(3, 3, 0, rampTable(4, 200), 2, std::span<const Code>(secondCodes))
            .trailer()
            .bytes();
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> gif;
        const std::vector<Rgb3>* table;  // null: no result
    };
    const std::vector<Case> cases = {
        {"LocalTable", build(global, local), &local},
        {"GlobalTable", build(global, {}), &global},
        {"LocalWithoutGlobal", build({}, local), &local},
        {"NoTable", build({}, {}), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayFrame frame;
        GifDecoder decoder;
        auto image = decoder.decode(c.gif, &frame);
        if (c.table == nullptr) {
            EXPECT_EQ(image, nullptr);
            EXPECT_EQ(frame.getColor(1), (Rgb{0, 0, 0}));
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(pixelsOf(*image), first);
        EXPECT_EQ(image->colorKey, 1);  // the second frame's extension is the last one
        for (int i = 0; i < 4; ++i) {
            const Rgb3 want = (*c.table)[size_t(i)];
            EXPECT_EQ(frame.getColor(i), (Rgb{want.r, want.g, want.b})) << i;
        }
        EXPECT_EQ(frame.getColor(4), (Rgb{0, 0, 0}));
    }
}

// Sets every palette entry to a colour no decode produces.
void markPalette(DisplayFrame& frame) {
    for (int i = 0; i < 256; ++i) frame.setColor(i, 1, 2, 3);
}

TEST(GifPalette, MemoryLoadsAll256EntriesAFileOnly245) {
    for (int tableSize : {256, 4}) {
        SCOPED_TRACE(tableSize);
        const auto table = giftest::makeTable(tableSize, [](int i) { return Rgb3{uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x5A)}; });
        const std::vector<uint8_t> pixels = {0, 1, 2, 3};
        const auto codes = giftest::literalCodes(pixels, 2);
        const auto gif = GifBuilder("GIF89a", 4, 1, table).image(4, 1, 0, {}, 2, std::span<const Code>(codes)).trailer().bytes();
        giftest::TempFile file("palette.gif", gif);

        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "file" : "memory");
            DisplayFrame frame;
            markPalette(frame);
            GifDecoder decoder;
            auto image = fromFile ? decoder.decodeFile(file.path(), &frame) : decoder.decode(gif, &frame);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(pixelsOf(*image), pixels);
            const int loaded = fromFile ? 245 : 256;
            for (int i = 0; i < 256; ++i) {
                Rgb want{1, 2, 3};  // untouched
                if (i < tableSize && i < loaded) {
                    want = Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i ^ 0x5A)};
                } else if (i < loaded) {
                    want = Rgb{0, 0, 0};  // past a short table
                }
                ASSERT_EQ(frame.getColor(i), want) << "entry " << i;
                ASSERT_EQ(frame.palette[size_t(i)].alpha, 255);
            }
        }
    }
}

TEST(GifPalette, RefusedInputGivesNothingAndLeavesThePaletteAlone) {
    const std::vector<uint8_t> pixels = {1, 2, 3, 0};
    const auto codes = giftest::literalCodes(pixels, 2);
    auto withSize = [&](uint16_t w, uint16_t h) {
        return GifBuilder("GIF89a", 4, 1, kFourColours).image(w, h, 0, {}, 2, std::span<const Code>(codes)).trailer().bytes();
    };
    std::vector<uint8_t> badSignature = withSize(4, 1);
    badSignature[2] = 'X';
    struct Case {
        const char* name;
        std::vector<uint8_t> gif;
    };
    const std::vector<Case> cases = {
        {"Empty", {}},
        {"SignatureOnly", {'G', 'I', 'F'}},
        {"BadSignature", badSignature},
        {"NoImage", GifBuilder("GIF89a", 4, 1, kFourColours).gce(1, 2).trailer().bytes()},
        {"ZeroWidth", withSize(0, 1)},
        {"ZeroHeight", withSize(4, 0)},
        {"TooManyPixels", withSize(65535, 65535)},
        {"JustOverTheLimit", withSize(65535, uint16_t(MAX_IMAGE_PIXELS / 65535 + 1))},
        {"BadCodeSize", GifBuilder("GIF89a", 4, 1, kFourColours).image(4, 1, 0, {}, 1, std::span<const Code>(codes)).trailer().bytes()},
        {"NoColourTable", GifBuilder("GIF89a", 4, 1).image(4, 1, 0, {}, 2, std::span<const Code>(codes)).trailer().bytes()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayFrame frame;
        markPalette(frame);
        GifDecoder decoder;
        EXPECT_EQ(decoder.decode(c.gif, &frame), nullptr);
        giftest::TempFile file("refused.gif", c.gif);
        EXPECT_EQ(decoder.decodeFile(file.path(), &frame), nullptr);
        for (int i = 0; i < 256; ++i) ASSERT_EQ(frame.getColor(i), (Rgb{1, 2, 3})) << i;
    }
    GifDecoder decoder;
    EXPECT_EQ(decoder.decode(std::span<const uint8_t>(), nullptr), nullptr);
    EXPECT_EQ(decoder.decodeFile("/nonexistent/picture.gif", nullptr), nullptr);
    EXPECT_EQ(decoder.decodeFile(::testing::TempDir(), nullptr), nullptr);  // a directory
}

TEST(GifStream, ZeroSizedLaterFrameIsDecodedAndDropped) {
    const std::vector<uint8_t> pixels = {1, 2, 3, 0};
    const auto codes = giftest::literalCodes(pixels, 2);
    const auto gif = GifBuilder("GIF89a", 4, 1, kFourColours)
                         .image(4, 1, 0, {}, 2, std::span<const Code>(codes))
                         .image(0, 0, 0, {}, 2, std::span<const Code>(codes))
                         .gce(1, 2)
                         .trailer()
                         .bytes();
    GifDecoder decoder;
    auto image = decoder.decode(gif, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(pixelsOf(*image), pixels);
    EXPECT_EQ(image->colorKey, 2);
}

// A stream cut at any length never reads past its end. Once the first image's descriptor
// is complete, the result holds a prefix of the full image's pixels and zeros after it.
TEST(GifStream, EveryTruncationGivesNothingOrAPrefixOfThePixels) {
    std::vector<uint8_t> pixels(12 * 9);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * i + 3 * i) % 16);
    const auto table = rampTable(16, 0);
    std::vector<Code> codes = giftest::literalCodes(pixels, 4);
    const auto packed = giftest::packCodes(codes);
    const auto data = giftest::subBlocks(packed, 17);
    const auto gif = GifBuilder("GIF89a", 12, 9, table)
                         .gce(1, 5)
                         .image(12, 9, 0, table, 4, std::span<const uint8_t>(data))
                         .trailer()
                         .bytes();
    GifDecoder decoder;
    auto full = decoder.decode(gif, nullptr);
    ASSERT_NE(full, nullptr);
    ASSERT_EQ(pixelsOf(*full), pixels);

    // Header, global table, extension, and the descriptor up to the low byte of the height:
    // from there on the first image has its size (the missing bytes read as 0).
    const size_t descriptorEnd = 13 + 48 + 8 + 8;
    for (size_t length = 0; length < gif.size(); ++length) {
        SCOPED_TRACE(length);
        // A copy of exactly `length` bytes, so reading past it is caught by the sanitizers.
        std::vector<uint8_t> cut(gif.begin(), gif.begin() + long(length));
        auto image = decoder.decode(cut, nullptr);
        if (length < descriptorEnd) {
            EXPECT_EQ(image, nullptr);
            continue;
        }
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->pixels.size(), pixels.size());
        size_t decoded = 0;
        while (decoded < pixels.size() && image->pixels[decoded] == pixels[decoded]) ++decoded;
        for (size_t i = decoded; i < pixels.size(); ++i) ASSERT_EQ(image->pixels[i], 0) << "pixel " << i;
        EXPECT_EQ(image->colorKey, 5);
    }
}

// Random damage to valid streams: whatever comes back must be a well-formed image. Run
// under the sanitizers this also shows that nothing is read or written out of bounds.
TEST(GifStream, DamagedStreamsDecodeSafely) {
    std::vector<uint8_t> pixels(40 * 30);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i / 40 + (i % 40) / 3) % 8);
    const auto table = rampTable(8, 3);
    std::vector<std::vector<uint8_t>> seeds = {
        GifBuilder("GIF89a", 40, 30, table)
            .gce(1, 2)
            .image(40, 30, 0, table, 3, std::span<const Code>(giftest::literalCodes(pixels, 3)))
            .trailer()
            .bytes(),
        oneImage(8, 1, {{4, 3}, {2, 3}, {1, 3}, {6, 3}, {8, 4}, {9, 4}, {10, 4}, {5, 4}}),
    };
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    GifDecoder decoder;
    int decoded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> gif = seeds[size_t(round) % seeds.size()];
        const int hits = 1 + int(next() % 4);
        for (int h = 0; h < hits; ++h) {
            const size_t at = 6 + next() % (gif.size() - 6);
            gif[at] = (next() & 1) != 0 ? uint8_t(next()) : uint8_t(gif[at] ^ (1u << (next() % 8)));
        }
        if (next() % 4 == 0) gif.resize(next() % gif.size());
        auto image = decoder.decode(gif, nullptr);
        if (image == nullptr) continue;
        ++decoded;
        ASSERT_GT(image->width, 0);
        ASSERT_GT(image->height, 0);
        ASSERT_EQ(image->pixels.size(), size_t(image->width) * size_t(image->height));
        ASSERT_GE(image->colorKey, -1);
        ASSERT_LE(image->colorKey, 255);
    }
    EXPECT_GT(decoded, 1000);  // most damage leaves a decodable image
}

TEST(GifDecoder, OneDecoderServesManyDecodes) {
    const std::vector<uint8_t> a = {1, 2, 3, 0};
    const std::vector<uint8_t> b = {3, 3, 3, 3};
    const auto gifA = oneImage(4, 1, giftest::literalCodes(a, 2));
    const auto gifB = oneImage(2, 2, {{4, 3}, {3, 3}, {6, 3}, {6, 3}, {5, 4}});
    GifDecoder decoder;
    for (int round = 0; round < 3; ++round) {
        auto imageA = decoder.decode(gifA, nullptr);
        auto imageB = decoder.decode(gifB, nullptr);
        ASSERT_NE(imageA, nullptr);
        ASSERT_NE(imageB, nullptr);
        EXPECT_EQ(pixelsOf(*imageA), a);
        EXPECT_EQ(pixelsOf(*imageB), b);
    }
}

}  // namespace
