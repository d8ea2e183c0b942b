/*
 * Tests the pattern command, which reads a BMP or GIF or says why it cannot, loads its colours
 * into the display and cuts it into 8 x 8 tiles in a PatternBank, and bmp_pattern_to_bitmap, which
 * writes the tiles back out as a sheet. Commands run through a CommandRunner, and
 * ObjectSync::around hands the bank and display to a SpriteObject before each command and reads
 * them back after. Tiles are compared as rows of hex digits, each the low four bits of a pixel
 * index, and an untouched tile reads as all 'f'. Helpers build tiled indexed images and a minimal
 * GIF by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagefiles/gif_decoder.h"
#include "commands/pattern_command.h"
#include "support/object_sync.h"
#include "support/patterns_test_support.h"
#include "commands/tile_file_commands.h"

namespace {

using namespace patterns_test;

// Printed before the conversion result, so failing conversions expect it followed by an error.
const std::string kLoaded = "loaded image t.bmp as pattern.\nconverting image to genesis tiles.\n\n";
const std::string kLineError = "error:\na tile inside the pattern used more\nthan one palette line!\npattern not loaded.\n\n";
const Rgb kUntouched{1, 2, 3};

// An image of tilesAcross x tilesDown tiles, each filled with the value the function gives.
template <typename ValueOf>
IndexedImage tiledImage(int tilesAcross, int tilesDown, ValueOf valueOf) {
    // Every pixel of tile (tx, ty) gets valueOf(tx, ty); the image is a whole number of tiles.
    IndexedImage image(tilesAcross * 8, tilesDown * 8);
    for (int ty = 0; ty < tilesDown; ++ty)
        for (int tx = 0; tx < tilesAcross; ++tx)
            for (int r = 0; r < 8; ++r)
                for (int c = 0; c < 8; ++c) image.setPixel(tx * 8 + c, ty * 8 + r, valueOf(tx, ty));
    return image;
}

// A GIF89a with a 128-colour table whose LZW codes are all 8 bits wide: a clear code
// before every 64 pixels keeps the code table from growing past 8 bits.
std::vector<uint8_t> plainGif(const IndexedImage& image, Rgb (*colorOf)(int)) {
    std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&gif](int v) {
        gif.push_back(static_cast<uint8_t>(v));
        gif.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Logical screen size, little-endian as GIF requires.
    u16(image.width);
    u16(image.height);
    gif.insert(gif.end(), {0xF6, 0, 0});  // global table of 2^(6+1) entries
    for (int i = 0; i < 128; ++i) gif.insert(gif.end(), {colorOf(i).red, colorOf(i).green, colorOf(i).blue});
    // Image descriptor: placed at 0, 0, full size, with no local table and no interlacing.
    gif.push_back(0x2C);
    u16(0);
    u16(0);
    u16(image.width);
    u16(image.height);
    gif.push_back(0);
    gif.push_back(7);  // minimum code size: clear 128, end 129
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        // Codes start 8 bits wide; after a clear, 64 pixels add at most 63 table entries, so the
        // next free code stays at or below 193, under 256, and every code is exactly one byte.
        // Pixel indices must therefore be below 128.
        if (i % 64 == 0) codes.push_back(128);
        codes.push_back(image.pixels[i]);
    }
    codes.push_back(129);
    // Data goes in sub-blocks of at most 255 bytes, each led by its length.
    for (size_t at = 0; at < codes.size(); at += 255) {
        const size_t n = std::min<size_t>(255, codes.size() - at);
        gif.push_back(static_cast<uint8_t>(n));
        gif.insert(gif.end(), codes.begin() + static_cast<long>(at), codes.begin() + static_cast<long>(at + n));
    }
    // A zero-length block ends the image data, and 0x3B ends the file.
    gif.push_back(0);
    gif.push_back(0x3B);
    return gif;
}

class PatternCommand : public ::testing::Test {
protected:
    // filledBank gives a bank whose unwritten tiles read as all 'f', as the expectations below
    // assume.
    PatternCommand() : bank(filledBank()) {
        for (int i = 0; i < 256; ++i) display.setColor(i, kUntouched.red, kUntouched.green, kUntouched.blue);
        runner.add("pattern", [this](CommandArgs& a, Console& c) {
            sync.around(bank, display, [&](SpriteObject& o) { patternCommand(o, display, a, c); });
        });
        runner.add("bmp_pattern_to_bitmap", [this](CommandArgs& a, Console& c) {
            sync.around(bank, display, [&](SpriteObject& o) { bmpPatternToBitmapCommand(o, display, a, c); });
        });
    }

    // Tiles first .. last of the bank, as text, to compare against expectations.
    void expectTile(int t, const std::vector<std::string>& rows) { EXPECT_EQ(tileRows(bank, t), rows) << "tile " << t; }

    ScratchDirectory dir;
    DisplayFrame display;
    PatternBank bank;
    ObjectSync sync;
    GifDecoder gif;
    CommandRunner runner;
};

TEST_F(PatternCommand, UsageWithoutAFileName) {
    // A non-zero count shows that the usage message leaves the bank alone.
    bank.tileCount = 4;
    EXPECT_EQ(runner.run("pattern"), "use:\npattern [filename.gif/bmp].\n\n");
    EXPECT_EQ(bank.tileCount, 4);
}

TEST_F(PatternCommand, SingleTilesTakeTheirPaletteLine) {
    struct Case {
        const char* name;
        std::vector<std::string> image;
        std::vector<std::string> tile;
    };
    const Case cases[] = {
        {"all zero", std::vector<std::string>(8, "00 00 00 00 00 00 00 00"), uniformTile('0')},
        {"17 and 30",
         {"11 1e 11 11 11 11 11 11", "11 11 11 11 11 11 11 11", "11 11 11 11 11 11 11 11", "11 11 11 11 11 11 11 11",
          "11 11 11 11 11 11 11 11", "11 11 11 11 11 11 11 11", "11 11 11 11 11 11 11 11", "11 11 11 11 11 11 11 1e"},
         {"1e111111", "11111111", "11111111", "11111111", "11111111", "11111111", "11111111", "1111111e"}},
        {"line 3",
         {"30 31 32 33 34 35 36 37", "38 39 3a 3b 3c 3d 3e 3f", "30 30 30 30 30 30 30 30", "30 30 30 30 30 30 30 30",
          "30 30 30 30 30 30 30 30", "30 30 30 30 30 30 30 30", "30 30 30 30 30 30 30 30", "30 30 30 30 30 30 30 30"},
         {"01234567", "89abcdef", "00000000", "00000000", "00000000", "00000000", "00000000", "00000000"}},
    };
    // Each digit is the index's low four bits (0x1e gives 'e', 0x3a gives 'a'); index / 16 is the
    // palette line, which one tile may not mix.
    for (const Case& c : cases) {
        writeImageBmp("t.bmp", imageFromRows(c.image));
        EXPECT_EQ(runner.run("pattern t.bmp"), kLoaded) << c.name;
        EXPECT_EQ(bank.tileCount, 1) << c.name;
        expectTile(0, c.tile);
        // Only one tile was made, so tile 1 keeps its filled value.
        expectTile(1, uniformTile('f'));
        ASSERT_TRUE(bank.sourceImage) << c.name;
        // The decoded image is kept in the bank as it was loaded.
        EXPECT_EQ(bank.sourceImage->pixels, imageFromRows(c.image).pixels) << c.name;
    }
}

TEST_F(PatternCommand, BadTilesStopTheConversion) {
    // Three tiles across: 5s, the case's tile, 6s. Tile 1 is otherwise filled with `fill`.
    struct Case {
        const char* name;
        int fill;
        std::vector<std::pair<int, int>> pixels;  // (position in the tile, index)
        std::string output;
        std::vector<std::string> tile1;
    };
    const std::vector<std::string> untouched = uniformTile('f');
    std::vector<std::string> lineErrorAt2 = untouched;
    lineErrorAt2[0] = "44ffffff";  // 20 - 16 stored twice, then 3 fails
    std::vector<std::string> highIndexAt2 = untouched;
    highIndexAt2[0] = "55ffffff";  // 5 stored twice, then 200 fails
    // Index 70 leaves tile 1 wholly untouched and prints no error, even when a 200 comes earlier
    // at position 2; 200 alone stops at its own pixel with the line error, after pixels 0 and 1
    // were stored.
    const Case cases[] = {
        {"indices 3 and 20", 20, {{2, 3}}, kLoaded + kLineError, lineErrorAt2},
        {"index 70", 5, {{27, 70}}, kLoaded, untouched},
        {"index 200", 5, {{2, 200}}, kLoaded + kLineError, highIndexAt2},
        {"indices 70 and 200", 5, {{2, 200}, {60, 70}}, kLoaded, untouched},
    };
    // In every case tile 0 is completed and tileCount stays 1, so conversion stops in tile 1 and
    // tile 2 is never written.
    for (const Case& c : cases) {
        // Refilled for each case, so tile 1 shows only what that case stored.
        bank.image.fill(15);
        IndexedImage image = tiledImage(3, 1, [&](int tx, int) { return tx == 0 ? 5 : tx == 1 ? c.fill : 6; });
        // Position at is column at % 8 and row at / 8 inside tile 1, whose columns start at x = 8.
        for (auto [at, index] : c.pixels) image.setPixel(8 + at % 8, at / 8, index);
        writeImageBmp("t.bmp", image);
        EXPECT_EQ(runner.run("pattern t.bmp"), c.output) << c.name;
        EXPECT_EQ(bank.tileCount, 1) << c.name;
        expectTile(0, uniformTile('5'));
        EXPECT_EQ(tileRows(bank, 1), c.tile1) << c.name;
        expectTile(2, untouched);
        EXPECT_TRUE(bank.sourceImage) << c.name;
    }
}

TEST_F(PatternCommand, TilesAreNumberedRowByRow) {
    // 16 x 32: two tiles across, four down; tile k holds k + 1.
    writeImageBmp("t.bmp", tiledImage(2, 4, [](int tx, int ty) { return 1 + ty * 2 + tx; }));
    EXPECT_EQ(runner.run("pattern t.bmp"), kLoaded);
    EXPECT_EQ(bank.tileCount, 8);
    for (int k = 0; k < 8; ++k) expectTile(k, uniformTile(static_cast<char>('1' + k)));
    expectTile(8, uniformTile('f'));

    // 24 wide: tiles 0-2 from the first row, tile 3 from (0, 8).
    writeImageBmp("t.bmp", tiledImage(3, 2, [](int tx, int ty) { return 10 + ty * 3 + tx; }));
    EXPECT_EQ(runner.run("pattern t.bmp"), kLoaded);
    // The count drops to 6, but tiles beyond it are not cleared.
    EXPECT_EQ(bank.tileCount, 6);
    // Values 10 to 15 print as 'a' to 'f'.
    for (int k = 0; k < 6; ++k) expectTile(k, uniformTile("abcdef"[k]));
    expectTile(6, uniformTile('7'));  // left from the previous image
}

TEST_F(PatternCommand, SizeNotAMultipleOf8KeepsImageAndColoursButNoTiles) {
    // Starting at 5 shows that the size error resets the count to 0.
    bank.tileCount = 5;
    writeImageBmp("t.bmp", IndexedImage(8, 7));
    EXPECT_EQ(runner.run("pattern t.bmp"),
              "error:\nthe image must be in a size dividable by 8 such as 8 x 8 or 16 x 32.\n\n");
    EXPECT_EQ(bank.tileCount, 0);
    ASSERT_TRUE(bank.sourceImage);
    EXPECT_EQ(bank.sourceImage->height, 7);
    // The image's colours were still loaded despite the error.
    EXPECT_EQ(display.getColor(10), distinctColor(10));
    expectTile(0, uniformTile('f'));
}

TEST_F(PatternCommand, AnUnreadableFileSaysWhyAndChangesNothing) {
    bank.tileCount = 5;
    // The bank's state is set first, so each failure can be seen to leave it as it was.
    bank.sourceImage = std::make_unique<IndexedImage>(8, 8);
    writeBytes("t.bmp", {'B', 'M', 0, 0});
    // A real RLE8 file from the test data, refused because it is compressed.
    writeBytes("rle.bmp", readBytes(std::string(SPRITEFOLD_TEST_DATA) + "/bmp/im_rle8.bmp"));
    writeBytes("text.gif", {'h', 'e', 'l', 'l', 'o'});
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"pattern t.bmp", "error:\nt.bmp: truncated bmp header.\n\n"},
        {"pattern rle.bmp", "error:\nrle.bmp: compressed (rle8) bitmaps are not supported.\n\n"},
        {"pattern text.gif", "error:\ntext.gif: not a png, bmp or gif file.\n\n"},
        {"pattern missing.gif", "error:\nmissing.gif: no such file or directory.\n\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runner.run(c.line), c.message);
        EXPECT_EQ(bank.tileCount, 5);
        EXPECT_TRUE(bank.sourceImage);
    }
    expectTile(0, uniformTile('f'));
    // No colours were loaded either.
    EXPECT_EQ(display.getColor(0), kUntouched);
}

TEST_F(PatternCommand, BmpColoursAreTakenAsTheyAre) {
    writeImageBmp("my tiles.bmp", tiledImage(1, 1, [](int, int) { return 3; }));
    // Unquoted, a name holding a space is taken whole by this command.
    EXPECT_EQ(runner.run("pattern my tiles.bmp"),
              "loaded image my tiles.bmp as pattern.\nconverting image to genesis tiles.\n\n");
    EXPECT_EQ(bank.tileCount, 1);
    // Entries 0 to 244 take the file's colours unchanged; 245 and up keep kUntouched.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(display.getColor(i), i < 245 ? distinctColor(i) : kUntouched) << i;
}

TEST_F(PatternCommand, GifIsRead) {
    // Tile 0 holds 17 and tile 1 holds 33, both with low digit 1; pixel (7, 7) holds 30, printed
    // as 'e'.
    IndexedImage image = tiledImage(2, 1, [](int tx, int) { return tx == 0 ? 17 : 33; });
    image.setPixel(7, 7, 30);
    writeBytes("t.gif", plainGif(image, distinctColor));
    EXPECT_EQ(runner.run("pattern t.gif"), "loaded image t.gif as pattern.\nconverting image to genesis tiles.\n\n");
    EXPECT_EQ(bank.tileCount, 2);
    std::vector<std::string> first = uniformTile('1');
    first[7] = "1111111e";
    expectTile(0, first);
    expectTile(1, uniformTile('1'));
    EXPECT_EQ(display.getColor(17), distinctColor(17));
    EXPECT_EQ(display.getColor(127), distinctColor(127));
    // Only the GIF's 128 table colours are loaded, so entry 250 keeps its fill.
    EXPECT_EQ(display.getColor(250), kUntouched);
}

TEST_F(PatternCommand, MoreThan2048TilesWrapRound) {
    // 2049 tiles down one column: tile k holds (k % 15) + 1, the last one 0.
    writeImageBmp("t.bmp", tiledImage(1, 2049, [](int, int ty) { return ty == 2048 ? 0 : ty % 15 + 1; }));
    EXPECT_EQ(runner.run("pattern t.bmp"), kLoaded);
    // All 2049 tiles are counted, but tile 2048 lands on tile 0, which ends up holding its 0.
    EXPECT_EQ(bank.tileCount, 2049);
    expectTile(0, uniformTile('0'));
    // Tile 1 holds 1 % 15 + 1 = 2, and tile 2047 holds 2047 % 15 + 1 = 8, printed as '8'.
    expectTile(1, uniformTile('2'));
    expectTile(2047, uniformTile("123456789abcdef"[2047 % 15]));
}

TEST_F(PatternCommand, SheetOfA24By8PatternIs128By8OnColour64) {
    writeImageBmp("t.bmp", tiledImage(3, 1, [](int tx, int) { return 16 + 1 + tx; }));
    ASSERT_EQ(runner.run("pattern t.bmp"), kLoaded);
    EXPECT_EQ(runner.run("bmp_pattern_to_bitmap sheet.bmp"), "\npatterns successfully saved into sheet.bmp.\n\n");
    const Result<BmpContents> sheet = parseBmp(readBytes("sheet.bmp"));
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->image.width, 128);
    ASSERT_EQ(sheet->image.height, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 128; ++x) ASSERT_EQ(sheet->image.pixel(x, y), x < 24 ? 1 + x / 8 : 64) << x << "," << y;
    ASSERT_TRUE(bank.sourceImage);
    // Saving the sheet also replaced the bank's source image with the sheet's pixels.
    EXPECT_EQ(bank.sourceImage->pixels, sheet->image.pixels);
}

}  // namespace
