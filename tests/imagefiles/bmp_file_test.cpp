/*
 * Checks the BMP writer and reader three ways: against exact bytes, against files built by a
 * second plain encoder, and against ImageMagick. encodeBmp and writeBmp produce 8-bit bottom-up
 * files: a 54-byte header, a 256-entry colour table and rows padded to four bytes, so the pixels
 * start at 1078. parseBmp returns either an indexed image or an RGBA image, along with the colour
 * table, the bit depth and a kind string. readBmp goes through a file and replaces the image slot
 * and the display colours when it succeeds. A refused file must leave both the slot and the
 * palette as they were.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imagefiles/bmp_file.h"
#include "support/scratch_directory.h"

namespace {

using scratch::readBytes;
using scratch::ScratchDirectory;
using scratch::writeBytes;

// Directory of the BMP, PPM and raw RGBA data files, under the path the build passes in
// SPRITEFOLD_TEST_DATA.
const std::string kData = std::string(SPRITEFOLD_TEST_DATA) + "/bmp/";

// Entry i of a palette that tells every entry apart.
Rgb testColor(int i) { return Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)}; }

// Fills all 256 display entries with testColor; the red value alone equals the index, so no two
// entries are equal.
void setTestPalette(DisplayFrame& display) {
    for (int i = 0; i < 256; ++i) display.setColor(i, testColor(i).red, testColor(i).green, testColor(i).blue);
}

// Each pixel holds first plus its row-major position: in a 10 x 3 image, pixel (3, 2) is 23.
IndexedImage numberedImage(int32_t w, int32_t h, int first = 0) {
    IndexedImage image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.setPixel(x, y, first + y * w + x);
    return image;
}

// Copies the pixel vector so that two images compare by their pixels alone.
std::vector<uint8_t> pixelsOf(const IndexedImage& image) { return image.pixels; }

// Overwrites four bytes at the given offset, lowest byte first; the vector must already hold those
// four bytes.
void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 10 x 3 picture with the numbered pixels 0-29 and every display colour.
std::vector<uint8_t> tenByThreeFile() {
    DisplayFrame display;
    setTestPalette(display);
    // AllColours mode, so all 256 entries of the test palette reach the table.
    return encodeBmp(numberedImage(10, 3), display.palette, BmpPaletteMode::AllColours);
}

TEST(BmpWrite, TenByThreeIsByteExact) {
    const std::vector<uint8_t> bytes = tenByThreeFile();
    // 1114 is the 14-byte file header plus the 40-byte info header plus 256 four-byte entries
    // (1078 so far), plus 3 rows of 10 pixels, each padded to 12 bytes (36).
    ASSERT_EQ(bytes.size(), 1114u);
    const std::vector<uint8_t> header = {
        'B', 'M', 0x5A, 0x04, 0, 0,  // file size 1114
        0, 0, 0, 0,                  // reserved
        0x36, 0x04, 0, 0,            // pixel data at 1078
        40, 0, 0, 0,                 // info header size
        10, 0, 0, 0,                 // width
        3, 0, 0, 0,                  // height, bottom-up
        1, 0, 8, 0,                  // planes, bits a pixel
    };
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 30), header);
    // The rest of the 40-byte info header, from compression through important colours, is written
    // as zero.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 30, bytes.begin() + 54), std::vector<uint8_t>(24, 0));
    for (int i = 0; i < 256; ++i) {
        const Rgb c = testColor(i);
        // Entry i sits at 54 + 4i and holds blue, green, red and a zero byte.
        const std::vector<uint8_t> entry(bytes.begin() + 54 + 4 * i, bytes.begin() + 58 + 4 * i);
        ASSERT_EQ(entry, (std::vector<uint8_t>{c.blue, c.green, c.red, 0})) << "entry " << i;
    }
    // Bottom row first, two zero bytes of padding after each row.
    const std::vector<uint8_t> rows = {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 0, 0,  //
                                       10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0,  //
                                       0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1078, bytes.end()), rows);
}

TEST(BmpWrite, PaletteModesChooseTheColourTable) {
    DisplayFrame display;
    setTestPalette(display);
    const IndexedImage image = numberedImage(4, 1);
    const std::vector<uint8_t> all = encodeBmp(image, display.palette, BmpPaletteMode::AllColours);
    // GenesisColours keeps entries 0 to 64 and writes black for the rest. The size 1082 is 1078
    // plus one 4-byte row that needs no padding.
    const std::vector<uint8_t> genesis = encodeBmp(image, display.palette, BmpPaletteMode::GenesisColours);
    ASSERT_EQ(genesis.size(), 1082u);
    for (int i = 0; i < 256; ++i) {
        const Rgb c = testColor(i);
        const std::vector<uint8_t> shown = {c.blue, c.green, c.red, 0};
        const std::vector<uint8_t> black = {0, 0, 0, 0};
        EXPECT_EQ(std::vector<uint8_t>(all.begin() + 54 + 4 * i, all.begin() + 58 + 4 * i), shown) << i;
        EXPECT_EQ(std::vector<uint8_t>(genesis.begin() + 54 + 4 * i, genesis.begin() + 58 + 4 * i),
                  i <= 64 ? shown : black)
            << i;
    }
}

TEST(BmpWrite, PaddingFollowsTheWidth) {
    DisplayFrame display;
    for (int32_t width = 1; width <= 9; ++width) {
        const std::vector<uint8_t> bytes = encodeBmp(numberedImage(width, 2), display.palette, BmpPaletteMode::AllColours);
        // Rows round up to a multiple of four bytes: width 5 gives stride 8 and a file of 1078 +
        // 16 = 1094 bytes.
        const size_t stride = static_cast<size_t>((width + 3) / 4 * 4);
        ASSERT_EQ(bytes.size(), 1078 + 2 * stride) << width;
        // The low two bytes of the file-size field must match the real size; every file here is
        // under 65536 bytes.
        EXPECT_EQ(bytes[2] | bytes[3] << 8, static_cast<int>(bytes.size())) << width;
        // Every byte between a row's last pixel and the stride must be zero, in both rows.
        for (size_t pad = static_cast<size_t>(width); pad < stride; ++pad) {
            EXPECT_EQ(bytes[1078 + pad], 0) << width;
            EXPECT_EQ(bytes[1078 + stride + pad], 0) << width;
        }
    }
}

TEST(BmpWrite, ImagesThatDoNotFitTheHeaderAreNotWritten) {
    ScratchDirectory dir;
    DisplayFrame display;
    // The encoder refuses a height of 65536, and writeBmp creates no file for it or for an empty
    // image.
    IndexedImage tall(1, 65536);
    EXPECT_TRUE(encodeBmp(tall, display.palette, BmpPaletteMode::AllColours).empty());
    EXPECT_FALSE(writeBmp("tall.bmp", tall, display, BmpPaletteMode::AllColours));
    EXPECT_FALSE(writeBmp("empty.bmp", IndexedImage(), display, BmpPaletteMode::AllColours));
    EXPECT_TRUE(dir.entries().empty());
    // A target that cannot be written: a directory of that name stays as it was.
    std::filesystem::create_directory("taken.bmp");
    EXPECT_FALSE(writeBmp("taken.bmp", numberedImage(2, 2), display, BmpPaletteMode::AllColours));
    EXPECT_TRUE(std::filesystem::is_directory("taken.bmp"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken.bmp"});
}

TEST(BmpRead, WrittenFileReadsBackWithColoursAndInterfaceEntriesKept) {
    ScratchDirectory dir;
    DisplayFrame written;
    setTestPalette(written);
    ASSERT_TRUE(writeBmp("ten.bmp", numberedImage(10, 3), written, BmpPaletteMode::AllColours));
    // writeBmp writes exactly what encodeBmp produces.
    EXPECT_EQ(readBytes("ten.bmp"), tenByThreeFile());

    DisplayFrame display;
    // Every entry starts as 1, 2, 3 so that the check below can see which entries reading
    // replaced.
    for (int i = 0; i < 256; ++i) display.setColor(i, 1, 2, 3);
    auto slot = std::make_unique<IndexedImage>(5, 5);
    // The 5 x 5 image in the slot is replaced by the 10 x 3 picture.
    ASSERT_TRUE(readBmp("ten.bmp", slot, display));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->width, 10);
    EXPECT_EQ(slot->height, 3);
    EXPECT_EQ(pixelsOf(*slot), pixelsOf(numberedImage(10, 3)));
    for (int i = 0; i < 256; ++i) {
        // Entries 0 to 244 take the file's colours, while 245 to 255 keep what the display already
        // held.
        EXPECT_EQ(display.getColor(i), i < 245 ? testColor(i) : (Rgb{1, 2, 3})) << "entry " << i;
    }
}

TEST(BmpRead, OddButReadableFiles) {
    const std::vector<uint8_t> good = tenByThreeFile();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    {
        // A pixel-data offset of 0 means 1078.
        std::vector<uint8_t> b = good;
        putU32(b, 10, 0);
        cases.push_back({"offset 0", b});
    }
    {
        // Only the low 16 bits of the offset count.
        std::vector<uint8_t> b = good;
        putU32(b, 10, 0x00010436);
        cases.push_back({"offset high half", b});
    }
    {
        // The last row's padding may be missing.
        std::vector<uint8_t> b = good;
        // The last row stored is the top row, so cutting two bytes removes only its padding.
        b.resize(b.size() - 2);
        cases.push_back({"last padding missing", b});
    }
    {
        // Pixel rows somewhere past the table, with other bytes in between.
        std::vector<uint8_t> b(good.begin(), good.begin() + 1078);
        b.insert(b.end(), 22, 0xEE);
        b.insert(b.end(), good.begin() + 1078, good.end());
        // 1100 = 1078 + 22 filler bytes.
        putU32(b, 10, 1100);
        cases.push_back({"offset 1100", b});
    }
    for (const Case& c : cases) {
        // Each variant must still read to the same pixels, table colours and kind as the unaltered
        // file.
        Result<BmpContents> contents = parseBmp(c.bytes);
        ASSERT_TRUE(contents) << c.name << ": " << contents.reason();
        EXPECT_EQ(pixelsOf(contents->image), pixelsOf(numberedImage(10, 3))) << c.name;
        EXPECT_EQ(contents->colors[200], testColor(200)) << c.name;
        EXPECT_EQ(contents->kind, "indexed bmp, 8 bits") << c.name;
    }
}

TEST(BmpRead, ShortColourTableStillReadsAll256EntriesFromOffset54) {
    // A 4 x 2 picture with a 2-entry table; the pixels start at 62 and the file is 70 bytes.
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    // 62 = 54 + two 4-byte table entries.
    putU32(b, 10, 62);
    putU32(b, 14, 40);
    putU32(b, 18, 4);
    putU32(b, 22, 2);
    // Planes 1 at offset 26, and 8 bits a pixel at offset 28.
    b[26] = 1;
    b[28] = 8;
    putU32(b, 46, 2);  // colours used
    b.insert(b.end(), {10, 20, 30, 0, 40, 50, 60, 0});
    b.insert(b.end(), {1, 0, 1, 0});  // bottom row
    b.insert(b.end(), {0, 1, 1, 7});  // top row
    Result<BmpContents> contents = parseBmp(b);
    ASSERT_TRUE(contents) << contents.reason();
    // Rows are stored bottom first, so the top row, 0 1 1 7, leads the image.
    EXPECT_EQ(pixelsOf(contents->image), (std::vector<uint8_t>{0, 1, 1, 7, 1, 0, 1, 0}));
    EXPECT_EQ(contents->tableEntries, 2);
    // Entry bytes run blue, green, red: 10 20 30 reads as red 30, green 20, blue 10.
    EXPECT_EQ(contents->colors[0], (Rgb{30, 20, 10}));
    EXPECT_EQ(contents->colors[1], (Rgb{60, 50, 40}));
    // Entries past the real table take the bytes after it (here the pixel rows)...
    EXPECT_EQ(contents->colors[2], (Rgb{1, 0, 1}));
    // Entry 3 is bytes 66 to 69, the top row 0 1 1 7: blue 0, green 1, red 1, with the fourth byte
    // dropped.
    EXPECT_EQ(contents->colors[3], (Rgb{1, 1, 0}));
    // ...and bytes past the end of the file read as 0.
    EXPECT_EQ(contents->colors[4], (Rgb{0, 0, 0}));
    EXPECT_EQ(contents->colors[255], (Rgb{0, 0, 0}));
}

// A bitmap of any readable kind, written plainly from the picture below so that the parser
// is checked against a second, obvious encoder.
struct BmpKind {
    const char* name;
    uint32_t infoSize;  // 12 (OS/2), 40, 52, 56, 108 or 124
    // 1, 4 and 8 bits give a table of 1 << bits entries; 24 and 32 bits give none.
    int bits;
    // Stores the top row first; only headers of 40 bytes or more also write the height as negative
    // to say so.
    bool topDown;
    uint32_t compression;  // 0, or 3 (BITFIELDS) for 32 bits
    std::array<uint32_t, 4> masks;  // red, green, blue, alpha (BITFIELDS only)
    const char* kind;      // what parseBmp says it read
};

// At 13 pixels, a 1-bit row takes 2 bytes, a 4-bit row 7 and a 24-bit row 39, each padded to the
// next multiple of four.
constexpr int32_t kKindWidth = 13;  // odd, so that rows need padding and packed bytes end early
constexpr int32_t kKindHeight = 3;

// Wraps to the palette size: at 1 bit, pixel (2, 1) gives 13 % 2 = 1.
int kindIndex(int x, int y, int bits) { return (x * 5 + y * 3) % (1 << bits); }
// Red, green, blue and alpha for one pixel. Alpha is 0, 127 or 254, so files with alpha hold all
// three values.
std::array<uint8_t, 4> kindColour(int x, int y) {
    return {static_cast<uint8_t>(x * 19), static_cast<uint8_t>(y * 71 + 5), static_cast<uint8_t>((x * y * 13) % 256),
            static_cast<uint8_t>(((x + y) % 3) * 127)};
}

// A channel value placed under a mask, from its top bits.
uint32_t underMask(uint8_t value, uint32_t mask) {
    // A zero mask takes no bits, so a channel without a mask adds nothing to the pixel.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // A mask of 8 bits or more keeps the value in its top eight bits and fills the bits below with
    // ones. A 10-bit mask turns 0xAB into 0x2AF, whose top eight bits are 0xAB again. A narrower
    // mask keeps only the value's top bits.
    const uint32_t v = bits >= 8 ? uint32_t{value} << (bits - 8) | ((1u << (bits - 8)) - 1) : value >> (8 - bits);
    return v << shift;
}

// Builds the file in order: file header, info header, any masks after it, the colour table, then
// the padded rows.
std::vector<uint8_t> kindFile(const BmpKind& k) {
    std::vector<uint8_t> b;
    auto le16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
    const bool indexed = k.bits <= 8;
    const int entries = indexed ? 1 << k.bits : 0;
    // A 12-byte header takes three-byte table entries; the others take four-byte entries.
    const int entrySize = k.infoSize == 12 ? 3 : 4;
    // A 40-byte header has no room for masks, so BITFIELDS there places three masks right after
    // it.
    const bool masksAfterHeader = k.compression == 3 && k.infoSize == 40;
    // Pixels follow the table: a 40-byte 4-bit file has them at 14 + 40 + 16 * 4 = 118.
    const uint32_t pixelOffset = 14 + k.infoSize + (masksAfterHeader ? 12 : 0) + entries * entrySize;
    b.insert(b.end(), {'B', 'M'});
    le32(0);  // file size: not read
    le32(0);
    le32(pixelOffset);
    le32(k.infoSize);
    // The 12-byte header has a 16-bit width and height and no compression field.
    if (k.infoSize == 12) {
        le16(kKindWidth);
        le16(kKindHeight);
        le16(1);
        le16(static_cast<uint32_t>(k.bits));
    } else {
        le32(kKindWidth);
        le32(static_cast<uint32_t>(k.topDown ? -kKindHeight : kKindHeight));
        le16(1);
        le16(static_cast<uint32_t>(k.bits));
        le32(k.compression);
        // Zero-fills the rest of the first 40 header bytes after the compression field.
        b.resize(14 + 40, 0);
        for (uint32_t mask : k.masks) {
            // Masks go in only while the header has room: 52 bytes hold red, green and blue, 56
            // bytes or more hold all four, and 40 bytes hold none.
            if (b.size() < 14 + k.infoSize) le32(mask);
        }
        // The rest of a longer header stays zero.
        b.resize(14 + k.infoSize, 0);
        if (masksAfterHeader) {
            for (int c = 0; c < 3; ++c) le32(k.masks[static_cast<size_t>(c)]);
        }
    }
    for (int i = 0; i < entries; ++i) {
        // Table entries are blue, green, red, followed by a zero fourth byte unless the header is
        // 12 bytes.
        b.insert(b.end(), {testColor(i).blue, testColor(i).green, testColor(i).red});
        if (entrySize == 4) b.push_back(0);
    }
    for (int stored = 0; stored < kKindHeight; ++stored) {
        // When the file is top-down, stored row 0 is picture row 0; otherwise it is the bottom
        // row.
        const int y = k.topDown ? stored : kKindHeight - 1 - stored;
        std::vector<uint8_t> row;
        int bitCount = 0;
        for (int x = 0; x < kKindWidth; ++x) {
            if (indexed) {
                // Indices are packed from the high bits: at 4 bits, x = 0 fills the high nibble
                // and x = 1 the low one.
                if (bitCount % 8 == 0) row.push_back(0);
                row.back() = static_cast<uint8_t>(row.back() | kindIndex(x, y, k.bits) << (8 - k.bits - bitCount % 8));
                bitCount += k.bits;
                continue;
            }
            const std::array<uint8_t, 4> c = kindColour(x, y);
            if (k.compression == 3) {
                // Each channel sits under its mask, and the pixel is stored as one 32-bit
                // little-endian word.
                const uint32_t v = underMask(c[0], k.masks[0]) | underMask(c[1], k.masks[1]) |
                                   underMask(c[2], k.masks[2]) | underMask(c[3], k.masks[3]);
                for (int i = 0; i < 4; ++i) row.push_back(static_cast<uint8_t>(v >> (8 * i)));
            } else {
                // Plain pixels are blue, green, red; at 32 bits they get a fourth byte of 0x5A,
                // which the reader must not take as alpha.
                row.insert(row.end(), {c[2], c[1], c[0]});
                if (k.bits == 32) row.push_back(0x5A);  // unused byte
            }
        }
        while (row.size() % 4 != 0) row.push_back(0);
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

constexpr std::array<uint32_t, 4> kNoMasks{};
// Red in bits 16-23, green in 8-15, blue in 0-7, alpha in the top byte.
constexpr std::array<uint32_t, 4> kArgbMasks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

class BmpKinds : public ::testing::TestWithParam<BmpKind> {};

TEST_P(BmpKinds, ReadToThePictureTheyHold) {
    const BmpKind& k = GetParam();
    // Each parameter's file is built by kindFile and parsed from memory.
    const Result<BmpContents> contents = parseBmp(kindFile(k));
    ASSERT_TRUE(contents) << contents.reason();
    EXPECT_EQ(contents->kind, k.kind);
    EXPECT_EQ(contents->bits, k.bits);
    if (k.bits <= 8) {
        // Indexed kinds give no RGBA image; the index image and the table carry the picture
        // instead.
        ASSERT_FALSE(contents->rgba);
        ASSERT_EQ(contents->image.width, kKindWidth);
        ASSERT_EQ(contents->image.height, kKindHeight);
        EXPECT_EQ(contents->tableEntries, 1 << k.bits);
        for (int y = 0; y < kKindHeight; ++y)
            for (int x = 0; x < kKindWidth; ++x) ASSERT_EQ(contents->image.pixel(x, y), kindIndex(x, y, k.bits)) << x << "," << y;
        // Entries past the table's end read as Rgb{}.
        for (int i = 0; i < 256; ++i) EXPECT_EQ(contents->colors[static_cast<size_t>(i)], i < 1 << k.bits ? testColor(i) : Rgb{}) << i;
        return;
    }
    // Truecolour kinds leave the index image empty and fill rgba instead.
    ASSERT_TRUE(contents->image.empty());
    ASSERT_TRUE(contents->rgba);
    const RgbaImage& rgba = *contents->rgba;
    ASSERT_EQ(rgba.width, kKindWidth);
    ASSERT_EQ(rgba.height, kKindHeight);
    EXPECT_EQ(contents->tableEntries, 0);
    for (int y = 0; y < kKindHeight; ++y) {
        for (int x = 0; x < kKindWidth; ++x) {
            std::array<uint8_t, 4> want = kindColour(x, y);
            // Alpha is kept only from a BITFIELDS file with an alpha mask; in every other file
            // each pixel reads as 255.
            if (k.masks[3] == 0 || k.compression != 3) want[3] = 255;
            const uint8_t* got = rgba.at(x, y);
            ASSERT_EQ((std::array<uint8_t, 4>{got[0], got[1], got[2], got[3]}), want) << x << "," << y;
        }
    }
}

// Each case is named by its name field, so a failure points at its kind.
INSTANTIATE_TEST_SUITE_P(
    Bmp, BmpKinds,
    ::testing::Values(BmpKind{"os2_1bit", 12, 1, false, 0, kNoMasks, "indexed bmp, 1 bit"},
                      BmpKind{"os2_4bit", 12, 4, false, 0, kNoMasks, "indexed bmp, 4 bits"},
                      BmpKind{"os2_24bit", 12, 24, false, 0, kNoMasks, "truecolour bmp, 24 bits"},
                      BmpKind{"win_1bit", 40, 1, false, 0, kNoMasks, "indexed bmp, 1 bit"},
                      BmpKind{"win_4bit", 40, 4, false, 0, kNoMasks, "indexed bmp, 4 bits"},
                      BmpKind{"win_4bit_top_down", 40, 4, true, 0, kNoMasks, "indexed bmp, 4 bits"},
                      BmpKind{"win_8bit_top_down", 40, 8, true, 0, kNoMasks, "indexed bmp, 8 bits"},
                      BmpKind{"v4_8bit", 108, 8, false, 0, kNoMasks, "indexed bmp, 8 bits"},
                      BmpKind{"v5_8bit_top_down", 124, 8, true, 0, kNoMasks, "indexed bmp, 8 bits"},
                      BmpKind{"win_24bit", 40, 24, false, 0, kNoMasks, "truecolour bmp, 24 bits"},
                      BmpKind{"v5_24bit_top_down", 124, 24, true, 0, kNoMasks, "truecolour bmp, 24 bits"},
                      // The fourth byte of an uncompressed 32-bit pixel is not alpha.
                      BmpKind{"win_32bit", 40, 32, false, 0, kNoMasks, "truecolour bmp, 32 bits"},
                      BmpKind{"v5_32bit_no_bitfields", 124, 32, false, 0, kArgbMasks, "truecolour bmp, 32 bits"},
                      BmpKind{"v5_32bit_alpha", 124, 32, false, 3, kArgbMasks, "truecolour bmp with alpha, 32 bits"},
                      BmpKind{"v4_32bit_alpha_top_down", 108, 32, true, 3, kArgbMasks,
                              "truecolour bmp with alpha, 32 bits"},
                      BmpKind{"v3_32bit_alpha", 56, 32, false, 3, kArgbMasks, "truecolour bmp with alpha, 32 bits"},
                      // Masks after a 40-byte header (no alpha there); 10-bit channels keep their top 8 bits.
                      BmpKind{"win_32bit_10_bit_masks", 40, 32, false, 3, {0x3FF00000, 0x000FFC00, 0x000003FF, 0},
                              "truecolour bmp, 32 bits"},
                      BmpKind{"v2_32bit_bgr_masks", 52, 32, false, 3, {0x000000FF, 0x0000FF00, 0x00FF0000, 0},
                              "truecolour bmp, 32 bits"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpRead, AlphaOfZeroEverywhereMeansNoAlpha) {
    BmpKind k{"", 124, 32, false, 3, kArgbMasks, ""};
    std::vector<uint8_t> b = kindFile(k);
    // A 124-byte header and no table put the pixels at 138. Rows of 52 bytes keep every fourth
    // byte landing on an alpha byte.
    const size_t pixelOffset = 14 + 124;
    for (size_t at = pixelOffset + 3; at < b.size(); at += 4) b[at] = 0;
    const Result<BmpContents> contents = parseBmp(b);
    ASSERT_TRUE(contents) << contents.reason();
    // With every alpha byte zero, the reader treats the file as having no alpha and reads 255
    // throughout.
    for (size_t i = 3; i < contents->rgba->pixels.size(); i += 4) ASSERT_EQ(contents->rgba->pixels[i], 255) << i;
}

TEST(BmpRead, IndexedFilesSetOnlyTheColoursTheirPixelsCanName) {
    ScratchDirectory dir;
    for (int bits : {1, 4, 8}) {
        // Each depth is written with a 40-byte header and read through a file, so readBmp's
        // palette handling is checked.
        writeBytes("kind.bmp", kindFile(BmpKind{"", 40, bits, false, 0, kNoMasks, ""}));
        DisplayFrame display;
        for (int i = 0; i < 256; ++i) display.setColor(i, 1, 2, 3);
        std::unique_ptr<IndexedImage> slot;
        ASSERT_TRUE(readBmp("kind.bmp", slot, display)) << bits;
        ASSERT_TRUE(slot);
        EXPECT_EQ(slot->pixel(1, 0), kindIndex(1, 0, bits));
        for (int i = 0; i < 256; ++i) {
            // Only entries the pixels can name change, and never past 244: 1 bit sets 0-1, 4 bits
            // set 0-15, and 8 bits set 0-244.
            EXPECT_EQ(display.getColor(i), i < std::min(1 << bits, 245) ? testColor(i) : (Rgb{1, 2, 3})) << bits << " " << i;
        }
    }
}

TEST(BmpRead, RefusedFilesSayWhyAndChangeNeitherSlotNorPalette) {
    ScratchDirectory dir;
    const std::vector<uint8_t> good = tenByThreeFile();
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;  // empty: parsed, but not a file readBmp takes
    };
    std::vector<Case> cases;
    // Copies the good file with one 32-bit field replaced, and expects the given reason.
    auto changed = [&](const std::string& name, size_t at, uint32_t value, const std::string& reason) {
        std::vector<uint8_t> b = good;
        putU32(b, at, value);
        cases.push_back({name, b, reason});
    };
    {
        std::vector<uint8_t> b = good;
        b[1] = 'A';
        cases.push_back({"signature BA", b, "not a bmp file"});
    }
    cases.push_back({"empty", {}, "not a bmp file"});
    // 17 bytes end inside the info-size field, which spans bytes 14 to 17.
    cases.push_back({"info size cut", std::vector<uint8_t>(good.begin(), good.begin() + 17), "truncated bmp header"});
    // 53 bytes end one short of the 54 header bytes.
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 53), "truncated bmp header"});
    changed("header size 41", 14, 41, "bmp info headers of 41 bytes are not supported");
    changed("header size 64", 14, 64, "bmp info headers of 64 bytes are not supported");
    // 0x128 is 296; its low byte alone would read as 40, yet the whole field is refused.
    changed("header size past 8 bits", 14, 0x128, "bmp info headers of 296 bytes are not supported");
    // Offset 26 holds planes in the low half and bits in the high half, so 0x00080002 is 2 planes
    // at 8 bits.
    changed("planes 2", 26, 0x00080002, "bitmaps with 2 planes are not supported");
    changed("16 bits", 26, 0x00100001, "16-bit bitmaps are not supported");
    changed("2 bits", 26, 0x00020001, "2-bit bitmaps are not supported");
    changed("rle8", 30, 1, "compressed (rle8) bitmaps are not supported");
    changed("rle4", 30, 2, "compressed (rle4) bitmaps are not supported");
    changed("bitfields on 8 bits", 30, 3, "compressed (bitfields) bitmaps are not supported");
    changed("jpeg", 30, 4, "compressed (jpeg) bitmaps are not supported");
    // A compression code past 4 is reported by its number.
    changed("compression 99", 30, 99, "compressed (type 99) bitmaps are not supported");
    changed("height 0", 22, 0, "bitmap size 10 x 0 is out of range");
    changed("width 0", 18, 0, "bitmap size 0 x 3 is out of range");
    // 0x0001000A is 65546, whose low 16 bits alone would be 10.
    changed("width past 16 bits", 18, 0x0001000A, "bitmap size 65546 x 3 is out of range");
    // Read as signed, 0x80000000 is the most negative height, and the reason gives its magnitude.
    changed("height most negative", 22, 0x80000000, "bitmap size 10 x 2147483648 is out of range");
    {
        std::vector<uint8_t> b = good;
        putU32(b, 18, 65535);
        putU32(b, 22, 65535);
        // 65535 x 65535 is 4294836225 pixels, past the 67108864 the reason states.
        cases.push_back({"65535 x 65535", b, "bitmap of 65535 x 65535 pixels is larger than 67108864 pixels"});
    }
    // At 8 bits, a row 65535 pixels wide takes 65536 bytes, far more than the 36 bytes after
    // offset 1078.
    changed("width 65535 in 1114 bytes", 18, 65535, "bitmap pixel rows end early");
    // Ten 24-bit pixels take 30 bytes, padded to 32, so three rows need 96 bytes where only 36
    // remain.
    changed("24 bits in 1114 bytes", 26, 0x00180001, "bitmap pixel rows end early");
    // Cutting three bytes reaches past the padding into the top row's last pixel.
    cases.push_back({"last row cut", std::vector<uint8_t>(good.begin(), good.end() - 3), "bitmap pixel rows end early"});
    {
        std::vector<uint8_t> b = kindFile(BmpKind{"", 124, 32, false, 3, kArgbMasks, ""});
        // Offset 58 is the green mask in the 124-byte header; 0x0000F0F0 has zero bits between its
        // ones.
        putU32(b, 14 + 40 + 4, 0x0000F0F0);  // green mask with a gap
        cases.push_back({"mask with a gap", b, "bitmap colour masks with gaps are not supported"});
    }
    {
        std::vector<uint8_t> b = kindFile(BmpKind{"", 40, 32, false, 3, kArgbMasks, ""});
        // Cut to 62 bytes, the file keeps only the red and green masks that follow the 40-byte
        // header.
        b.resize(14 + 40 + 8);
        cases.push_back({"masks after the header cut", b, "truncated bmp header"});
    }
    cases.push_back({"rle8 by ImageMagick", readBytes(kData + "im_rle8.bmp"), "compressed (rle8) bitmaps are not supported"});
    // Truecolour: parsed, but readBmp needs indices.
    cases.push_back({"24-bit by ImageMagick", readBytes(kData + "im_24bit.bmp"), ""});

    for (const Case& c : cases) {
        // readBmp reads each case from a file and must fail, keeping the same slot object with its
        // 3 x 3 image and leaving the palette exactly as before.
        writeBytes("case.bmp", c.bytes);
        const Result<BmpContents> parsed = parseBmp(c.bytes);
        EXPECT_EQ(parsed.ok(), c.reason.empty()) << c.name;
        EXPECT_EQ(parsed.reason(), c.reason) << c.name;
        DisplayFrame display;
        setTestPalette(display);
        const Palette before = display.palette;
        auto slot = std::make_unique<IndexedImage>(3, 3);
        const IndexedImage* old = slot.get();
        EXPECT_FALSE(readBmp("case.bmp", slot, display)) << c.name;
        EXPECT_EQ(slot.get(), old) << c.name;
        EXPECT_EQ(slot->width, 3) << c.name;
        EXPECT_TRUE(display.palette == before) << c.name;
    }
    DisplayFrame display;
    std::unique_ptr<IndexedImage> slot;
    // A missing path and a directory both fail, and an empty slot stays empty.
    EXPECT_FALSE(readBmp("no such file.bmp", slot, display));
    EXPECT_FALSE(readBmp(".", slot, display));
    EXPECT_FALSE(slot);
}

// Width, height and pixels row by row from the top.
struct Ppm {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

// A plain-text (P3) PPM with maximum value 255.
Ppm readPlainPpm(const std::string& name) {
    std::ifstream in(name);
    std::string magic;
    int maximum = 0;
    Ppm ppm;
    in >> magic >> ppm.width >> ppm.height >> maximum;
    // Reads width x height red, green, blue triples, row by row from the top.
    for (int i = 0; i < ppm.width * ppm.height; ++i) {
        int r = 0, g = 0, b = 0;
        in >> r >> g >> b;
        ppm.pixels.push_back(Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
    }
    EXPECT_EQ(magic, "P3");
    EXPECT_EQ(maximum, 255);
    // The stream stays good only if every number was read.
    EXPECT_TRUE(in) << name;
    return ppm;
}

TEST(BmpCrossCheck, ImageMagickPaletteBmpReadsToTheSourceColours) {
    const Ppm source = readPlainPpm(kData + "im_source.ppm");
    ASSERT_EQ(source.width, 13);
    ASSERT_EQ(source.height, 5);
    DisplayFrame display;
    // Entries 245-255 are set apart so that the check below can see they are never written.
    for (int i = 245; i < 256; ++i) display.setColor(i, 9, 9, 9);
    std::unique_ptr<IndexedImage> slot;
    ASSERT_TRUE(readBmp(kData + "im_8bit.bmp", slot, display));
    ASSERT_EQ(slot->width, 13);
    ASSERT_EQ(slot->height, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x) {
            const int index = slot->pixel(x, y);
            // Every index the file uses must fall below 245, and its colour must equal the source
            // pixel's.
            ASSERT_LT(index, 245);
            EXPECT_EQ(display.getColor(index), source.pixels[static_cast<size_t>(y * 13 + x)]) << x << "," << y;
        }
    }
    for (int i = 245; i < 256; ++i) EXPECT_EQ(display.getColor(i), (Rgb{9, 9, 9}));
}

// Files ImageMagick wrote, each beside ImageMagick's own decoding of it as raw RGBA
// (tests/data/README.md): every pixel must come out the same, through the colour table for
// indexed kinds.
struct ImageMagickBmp {
    const char* name;
    const char* kind;
};

class ImageMagickBmps : public ::testing::TestWithParam<ImageMagickBmp> {};

// Truecolour kinds compare RGBA directly; indexed kinds go through the colour table with alpha
// 255.
TEST_P(ImageMagickBmps, ReadToImageMagicksOwnPixels) {
    const ImageMagickBmp& f = GetParam();
    const Result<BmpContents> contents = parseBmp(readBytes(kData + f.name + ".bmp"));
    const std::vector<uint8_t> rgba = readBytes(kData + f.name + ".rgba");
    ASSERT_TRUE(contents) << contents.reason();
    EXPECT_EQ(contents->kind, f.kind);
    // 13 x 5 pixels of four bytes each: 260 bytes.
    ASSERT_EQ(rgba.size(), 13u * 5u * 4u);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x) {
            const size_t at = static_cast<size_t>((y * 13 + x) * 4);
            const std::array<uint8_t, 4> want = {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
            std::array<uint8_t, 4> got{};
            if (contents->rgba) {
                const uint8_t* p = contents->rgba->at(x, y);
                got = {p[0], p[1], p[2], p[3]};
            } else {
                const int index = contents->image.pixel(x, y);
                ASSERT_LT(index, contents->tableEntries);
                const Rgb c = contents->colors[static_cast<size_t>(index)];
                got = {c.red, c.green, c.blue, 255};
            }
            ASSERT_EQ(got, want) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImageMagickBmps,
                         ::testing::Values(ImageMagickBmp{"im_1bit", "indexed bmp, 1 bit"},
                                           ImageMagickBmp{"im_4bit", "indexed bmp, 4 bits"},
                                           ImageMagickBmp{"im_8bit", "indexed bmp, 8 bits"},
                                           ImageMagickBmp{"im_v5", "indexed bmp, 8 bits"},
                                           ImageMagickBmp{"im_os2", "indexed bmp, 8 bits"},
                                           ImageMagickBmp{"im_24bit", "truecolour bmp, 24 bits"},
                                           ImageMagickBmp{"im_32bit_alpha", "truecolour bmp with alpha, 32 bits"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Our file as ImageMagick sees it: raw RGB bytes, row after row from the top.
std::vector<uint8_t> rgbByImageMagick(const std::string& bmpName) {
    // Runs ImageMagick's convert through the shell, so it must be installed; a non-zero exit fails
    // the test.
    const std::string command = "convert " + bmpName + " -depth 8 rgb:" + bmpName + ".rgb";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return readBytes(bmpName + ".rgb");
}

TEST(BmpCrossCheck, ImageMagickReadsOurFilesToTheSamePixels) {
    ScratchDirectory dir;
    DisplayFrame display;
    setTestPalette(display);
    // 13 wide for three padding bytes a row; indices on both sides of 64 and into 245-255.
    IndexedImage image(13, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 13; ++x) image.setPixel(x, y, (x * 37 + y * 53 + 11) % 256);
    for (BmpPaletteMode mode : {BmpPaletteMode::AllColours, BmpPaletteMode::GenesisColours}) {
        const std::string name = mode == BmpPaletteMode::AllColours ? "all.bmp" : "genesis.bmp";
        ASSERT_TRUE(writeBmp(name, image, display, mode));
        const std::vector<uint8_t> rgb = rgbByImageMagick(name);
        ASSERT_EQ(rgb.size(), 13u * 5u * 3u) << name;
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 13; ++x) {
                const int index = image.pixel(x, y);
                // In GenesisColours only indices 0 to 64 keep their colour, and the rest read
                // black.
                const bool shown = mode == BmpPaletteMode::AllColours || index <= 64;
                const Rgb expected = shown ? testColor(index) : Rgb{};
                const size_t at = static_cast<size_t>((y * 13 + x) * 3);
                EXPECT_EQ((Rgb{rgb[at], rgb[at + 1], rgb[at + 2]}), expected) << name << " " << x << "," << y;
            }
        }
    }
}

}  // namespace
