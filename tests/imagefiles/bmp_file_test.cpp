#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "imagefiles/bmp_file.h"
#include "patterns/scratch_directory.h"

namespace {

using scratch::readBytes;
using scratch::ScratchDirectory;
using scratch::writeBytes;

const std::string kData = std::string(SPRITEFOLD_TEST_DATA) + "/bmp/";

// Entry i of a palette that tells every entry apart.
Rgb testColor(int i) { return Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 7)}; }

void setTestPalette(DisplayFrame& display) {
    for (int i = 0; i < 256; ++i) display.setColor(i, testColor(i).red, testColor(i).green, testColor(i).blue);
}

IndexedImage numberedImage(int32_t w, int32_t h, int first = 0) {
    IndexedImage image(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.setPixel(x, y, first + y * w + x);
    return image;
}

std::vector<uint8_t> pixelsOf(const IndexedImage& image) { return image.pixels; }

void putU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The 10 x 3 picture with the numbered pixels 0-29 and every display colour.
std::vector<uint8_t> tenByThreeFile() {
    DisplayFrame display;
    setTestPalette(display);
    return encodeBmp(numberedImage(10, 3), display.palette, BmpPaletteMode::AllColours);
}

TEST(BmpWrite, TenByThreeIsByteExact) {
    const std::vector<uint8_t> bytes = tenByThreeFile();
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
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 30, bytes.begin() + 54), std::vector<uint8_t>(24, 0));
    for (int i = 0; i < 256; ++i) {
        const Rgb c = testColor(i);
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
        const size_t stride = static_cast<size_t>((width + 3) / 4 * 4);
        ASSERT_EQ(bytes.size(), 1078 + 2 * stride) << width;
        EXPECT_EQ(bytes[2] | bytes[3] << 8, static_cast<int>(bytes.size())) << width;
        for (size_t pad = static_cast<size_t>(width); pad < stride; ++pad) {
            EXPECT_EQ(bytes[1078 + pad], 0) << width;
            EXPECT_EQ(bytes[1078 + stride + pad], 0) << width;
        }
    }
}

TEST(BmpWrite, ImagesThatDoNotFitTheHeaderAreNotWritten) {
    ScratchDirectory dir;
    DisplayFrame display;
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
    EXPECT_EQ(readBytes("ten.bmp"), tenByThreeFile());

    DisplayFrame display;
    for (int i = 0; i < 256; ++i) display.setColor(i, 1, 2, 3);
    auto slot = std::make_unique<IndexedImage>(5, 5);
    ASSERT_TRUE(readBmp("ten.bmp", slot, display));
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->width, 10);
    EXPECT_EQ(slot->height, 3);
    EXPECT_EQ(pixelsOf(*slot), pixelsOf(numberedImage(10, 3)));
    for (int i = 0; i < 256; ++i) {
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
        b.resize(b.size() - 2);
        cases.push_back({"last padding missing", b});
    }
    {
        // Pixel rows somewhere past the table, with other bytes in between.
        std::vector<uint8_t> b(good.begin(), good.begin() + 1078);
        b.insert(b.end(), 22, 0xEE);
        b.insert(b.end(), good.begin() + 1078, good.end());
        putU32(b, 10, 1100);
        cases.push_back({"offset 1100", b});
    }
    for (const Case& c : cases) {
        std::optional<BmpContents> contents = parseBmp(c.bytes);
        ASSERT_TRUE(contents) << c.name;
        EXPECT_EQ(pixelsOf(contents->image), pixelsOf(numberedImage(10, 3))) << c.name;
        EXPECT_EQ(contents->colors[200], testColor(200)) << c.name;
    }
}

TEST(BmpRead, ShortColourTableStillReadsAll256EntriesFromOffset54) {
    // A 4 x 2 picture with a 2-entry table; the pixels start at 62 and the file is 70 bytes.
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    putU32(b, 10, 62);
    putU32(b, 14, 40);
    putU32(b, 18, 4);
    putU32(b, 22, 2);
    b[26] = 1;
    b[28] = 8;
    putU32(b, 46, 2);  // colours used
    b.insert(b.end(), {10, 20, 30, 0, 40, 50, 60, 0});
    b.insert(b.end(), {1, 0, 1, 0});  // bottom row
    b.insert(b.end(), {0, 1, 1, 7});  // top row
    std::optional<BmpContents> contents = parseBmp(b);
    ASSERT_TRUE(contents);
    EXPECT_EQ(pixelsOf(contents->image), (std::vector<uint8_t>{0, 1, 1, 7, 1, 0, 1, 0}));
    EXPECT_EQ(contents->colors[0], (Rgb{30, 20, 10}));
    EXPECT_EQ(contents->colors[1], (Rgb{60, 50, 40}));
    // Entries past the real table take the bytes after it (here the pixel rows)...
    EXPECT_EQ(contents->colors[2], (Rgb{1, 0, 1}));
    EXPECT_EQ(contents->colors[3], (Rgb{1, 1, 0}));
    // ...and bytes past the end of the file read as 0.
    EXPECT_EQ(contents->colors[4], (Rgb{0, 0, 0}));
    EXPECT_EQ(contents->colors[255], (Rgb{0, 0, 0}));
}

TEST(BmpRead, RefusedFilesChangeNeitherSlotNorPalette) {
    ScratchDirectory dir;
    const std::vector<uint8_t> good = tenByThreeFile();
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    // Made by ImageMagick.
    for (const char* fixture : {"im_4bit.bmp", "im_24bit.bmp", "im_rle8.bmp", "im_v5.bmp", "im_os2.bmp"}) {
        cases.push_back({fixture, readBytes(kData + fixture)});
        ASSERT_FALSE(cases.back().bytes.empty()) << fixture;
    }
    auto changed = [&](const std::string& name, size_t at, uint32_t value) {
        std::vector<uint8_t> b = good;
        putU32(b, at, value);
        cases.push_back({name, b});
    };
    {
        std::vector<uint8_t> b = good;
        b[1] = 'A';
        cases.push_back({"signature BA", b});
    }
    changed("header size 12", 14, 12);
    changed("header size 124", 14, 124);
    changed("planes 2", 26, 0x00080002);
    changed("4 bits", 26, 0x00040001);
    changed("24 bits", 26, 0x00180001);
    changed("rle8", 30, 1);
    changed("top-down", 22, static_cast<uint32_t>(-3));
    changed("height 0", 22, 0);
    changed("width 0", 18, 0);
    changed("width past 16 bits", 18, 0x0001000A);
    changed("width 65535 in 1114 bytes", 18, 65535);
    {
        std::vector<uint8_t> b = good;
        putU32(b, 18, 65535);
        putU32(b, 22, 65535);
        cases.push_back({"65535 x 65535 in 1114 bytes", b});
    }
    cases.push_back({"last row cut", std::vector<uint8_t>(good.begin(), good.end() - 3)});
    cases.push_back({"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 53)});
    cases.push_back({"empty", {}});

    for (const Case& c : cases) {
        writeBytes("case.bmp", c.bytes);
        EXPECT_FALSE(parseBmp(c.bytes)) << c.name;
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
    EXPECT_FALSE(readBmp("no such file.bmp", slot, display));
    EXPECT_FALSE(readBmp(".", slot, display));
    EXPECT_FALSE(slot);
}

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
    for (int i = 0; i < ppm.width * ppm.height; ++i) {
        int r = 0, g = 0, b = 0;
        in >> r >> g >> b;
        ppm.pixels.push_back(Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
    }
    EXPECT_EQ(magic, "P3");
    EXPECT_EQ(maximum, 255);
    EXPECT_TRUE(in) << name;
    return ppm;
}

TEST(BmpCrossCheck, ImageMagickPaletteBmpReadsToTheSourceColours) {
    const Ppm source = readPlainPpm(kData + "im_source.ppm");
    ASSERT_EQ(source.width, 13);
    ASSERT_EQ(source.height, 5);
    DisplayFrame display;
    for (int i = 245; i < 256; ++i) display.setColor(i, 9, 9, 9);
    std::unique_ptr<IndexedImage> slot;
    ASSERT_TRUE(readBmp(kData + "im_8bit.bmp", slot, display));
    ASSERT_EQ(slot->width, 13);
    ASSERT_EQ(slot->height, 5);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x) {
            const int index = slot->pixel(x, y);
            ASSERT_LT(index, 245);
            EXPECT_EQ(display.getColor(index), source.pixels[static_cast<size_t>(y * 13 + x)]) << x << "," << y;
        }
    }
    for (int i = 245; i < 256; ++i) EXPECT_EQ(display.getColor(i), (Rgb{9, 9, 9}));
}

// Our file as ImageMagick sees it: raw RGB bytes, row after row from the top.
std::vector<uint8_t> rgbByImageMagick(const std::string& bmpName) {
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
                const bool shown = mode == BmpPaletteMode::AllColours || index <= 64;
                const Rgb expected = shown ? testColor(index) : Rgb{};
                const size_t at = static_cast<size_t>((y * 13 + x) * 3);
                EXPECT_EQ((Rgb{rgb[at], rgb[at + 1], rgb[at + 2]}), expected) << name << " " << x << "," << y;
            }
        }
    }
}

}  // namespace
