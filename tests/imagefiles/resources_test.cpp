/*
 * Checks the editor's start-up resources: loadResources decodes the built-in images into an
 * EditorResources and writes their colour tables into a DisplayFrame, decodeGrid adds the grid
 * later, and releaseResources frees everything again. Most tests go through StartedUp, which loads
 * on construction and releases on destruction. Order matters: the grid is absent until decodeGrid
 * runs, and the colours in force are those of the image decoded last, so after start-up the
 * title's palette holds. Images that fail to decode stay null without failing the whole load, and
 * the font sheet is compared pixel for pixel with the glyph art in the assets.
 */
#include "imagefiles/resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "imagefiles/builtin_images.h"

namespace {

// The interface colours the editor relies on once the title screen is left.
const Rgb INTERFACE_COLOURS[11] = {
    {0, 0, 0},     {224, 0, 0},  {224, 192, 0}, {224, 128, 0},   {192, 96, 0},   {128, 64, 0},
    {96, 32, 0},   {0, 52, 76},  {128, 128, 128}, {160, 160, 160}, {224, 224, 224},
};

// Members are initialised in declaration order, so resources and display exist before
// loadResources runs in result's initialiser; moving result above them would hand it unconstructed
// objects. The destructor releases even when an assertion ends a test early.
struct StartedUp {
    EditorResources resources;
    DisplayFrame display;
    int result = loadResources(resources, display);
    ~StartedUp() { releaseResources(resources); }
};

// Each pixel becomes the symbol of its value in the legend, or '?' when the value is not listed;
// with duplicate values the last legend entry wins.
std::vector<std::string> digitRows(const IndexedImage& image, const std::vector<std::pair<uint8_t, char>>& legend) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < image.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < image.width; ++x) {
            char ch = '?';
            for (const auto& [value, symbol] : legend)
                if (image.pixel(x, y) == value) ch = symbol;
            row += ch;
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(Resources, StartUpCreatesEveryImageInItsSize) {
    StartedUp s;
    EXPECT_EQ(s.result, 0);
    ASSERT_NE(s.resources.decoder, nullptr);
    ASSERT_NE(s.resources.font, nullptr);
    struct Case {
        const char* name;
        const IndexedImage* image;
        int32_t width, height;
    };
    const Case cases[] = {
        {"palette marker", s.resources.paletteMarker.get(), 4, 4},
        {"palette map", s.resources.paletteMap.get(), 64, 16},
        {"aim mark", s.resources.aimMark.get(), 320, 240},
        {"title picture", s.resources.titlePicture.get(), 312, 168},
        {"canvas", &s.resources.canvas, 320, 240},
        {"font sheet", &s.resources.font->sheet, 128, 128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.image, nullptr);
        EXPECT_EQ(c.image->width, c.width);
        EXPECT_EQ(c.image->height, c.height);
    }
    // The canvas starts with every pixel 0.
    for (uint8_t p : s.resources.canvas.pixels) ASSERT_EQ(p, 0);
    EXPECT_EQ(s.resources.grid, nullptr);  // only when the title screen is left
    // The title picture uses 255 as its transparent index.
    EXPECT_EQ(s.resources.titlePicture->colorKey, 255);
}

TEST(Resources, TitleColoursAreInForceAfterStartUp) {
    StartedUp s;
    // These are the title's colours; entry 245 holds a different colour from the one the interface
    // tables later put there.
    EXPECT_EQ(s.display.getColor(46), (Rgb{227, 255, 194}));
    EXPECT_EQ(s.display.getColor(245), (Rgb{5, 126, 176}));
    // The title's artwork colours are not black, so the picture shows; only colour 0 of each
    // palette line in its little palette strip is black on purpose.
    std::set<uint8_t> used(s.resources.titlePicture->pixels.begin(), s.resources.titlePicture->pixels.end());
    EXPECT_TRUE(used.count(255));
    EXPECT_GT(used.size(), 20u);
    // Index 255 is the colour key and 0, 16, 32 and 48 start each 16-entry line below 64; every
    // other index the picture uses must be non-black.
    for (uint8_t index : used) {
        if (index == 255 || (index < 64 && index % 16 == 0)) continue;
        const Rgb c = s.display.getColor(index);
        EXPECT_GT(c.red + c.green + c.blue, 0) << "index " << int{index};
    }
}

TEST(Resources, PaletteMarkerAndMapHoldTheirIndices) {
    StartedUp s;
    ASSERT_NE(s.resources.paletteMarker, nullptr);
    const std::vector<std::string> marker = {".##.", "####", "####", ".##."};
    // Index 0 is the background and 247 the marker.
    EXPECT_EQ(digitRows(*s.resources.paletteMarker, {{0, '.'}, {247, '#'}}), marker);
    ASSERT_NE(s.resources.paletteMap, nullptr);
    // The map is 64 x 16 made of 4 x 4 blocks, 16 to a row: pixel (10, 5) lies in block column 2
    // of block row 1 and holds 1 * 16 + 2 = 18.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(s.resources.paletteMap->pixel(x, y), (y / 4) * 16 + x / 4) << x << "," << y;
}

TEST(Resources, AimMarkCrossesAtTheCentreWithMarksInside) {
    StartedUp s;
    ASSERT_NE(s.resources.aimMark, nullptr);
    const IndexedImage& aim = *s.resources.aimMark;
    // Values 248 to 251 count as marks; 252 is the background.
    auto isMark = [](uint8_t p) { return p >= 248 && p <= 251; };
    int marksOffTheLines = 0;
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            const uint8_t p = aim.pixel(x, y);
            // Column 160 and row 120 are marks throughout; columns left of 40 and right of 279 are
            // pure background; between them marks may also appear off the two lines, and at least
            // one must.
            if (x == 160 || y == 120) {
                ASSERT_TRUE(isMark(p)) << x << "," << y;
            } else if (x < 40 || x > 279) {
                ASSERT_EQ(p, 252) << x << "," << y;
            } else {
                ASSERT_TRUE(p == 252 || isMark(p)) << x << "," << y;
                marksOffTheLines += isMark(p) ? 1 : 0;
            }
        }
    EXPECT_GT(marksOffTheLines, 0);
}

TEST(Resources, GridComesWithTheInterfaceColours) {
    StartedUp s;
    EXPECT_TRUE(decodeGrid(s.resources, s.display));
    ASSERT_NE(s.resources.grid, nullptr);
    const IndexedImage& grid = *s.resources.grid;
    ASSERT_EQ(grid.width, 336);
    ASSERT_EQ(grid.height, 256);
    // Lines fall on every 16th column from 0 and on rows 8, 24, 40 and so on: (16, 3) and (3, 8)
    // are 245, while (3, 3) is 252.
    for (int32_t y = 0; y < 256; ++y)
        for (int32_t x = 0; x < 336; ++x)
            ASSERT_EQ(grid.pixel(x, y), (x % 16 == 0 || y % 16 == 8) ? 245 : 252) << x << "," << y;

    // What the title screen does on leaving: entries 64 and 252 set after the grid decode.
    s.display.setColor(64, 120, 180, 190);
    // Entry 252 is set to the value INTERFACE_COLOURS already expects there, so only entry 64
    // changes what the checks below see.
    s.display.setColor(252, 0, 52, 76);
    EXPECT_EQ(s.display.getColor(64), (Rgb{120, 180, 190}));
    // Every entry from 65 to 244 must be black.
    for (int i = 65; i < 245; ++i) ASSERT_EQ(s.display.getColor(i), (Rgb{0, 0, 0})) << i;
    for (int i = 245; i < 256; ++i) EXPECT_EQ(s.display.getColor(i), INTERFACE_COLOURS[i - 245]) << i;
}

// Each overlay brings the interface colours with it, so whichever was decoded last, the
// markers, aim mark and grid show in the colours the editor expects.
TEST(Resources, EveryOverlayCarriesTheInterfaceColours) {
    for (BuiltinImage image : {BuiltinImage::PaletteMarker, BuiltinImage::PaletteMap, BuiltinImage::AimMark, BuiltinImage::Grid}) {
        SCOPED_TRACE(static_cast<int>(image));
        DisplayFrame display;
        // Entry 250 is given a stray value first, so the check below shows that the decode
        // overwrote it.
        display.setColor(250, 1, 2, 3);
        GifDecoder decoder;
        ASSERT_NE(decoder.decode(builtinImageData(image), &display), nullptr);
        // Entry 64 must read (120, 180, 190) after each overlay, the same value the title screen
        // sets on leaving.
        EXPECT_EQ(display.getColor(64), (Rgb{120, 180, 190}));
        for (int i = 65; i < 245; ++i) ASSERT_EQ(display.getColor(i), (Rgb{0, 0, 0})) << i;
        for (int i = 245; i < 256; ++i) EXPECT_EQ(display.getColor(i), INTERFACE_COLOURS[i - 245]) << i;
    }
}

TEST(Resources, ImagesThatFailToDecodeAreLeftAbsent) {
    const std::vector<uint8_t> broken = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0};  // no colours, no image
    const std::vector<uint8_t> notGif = {'P', 'N', 'G'};
    BuiltinImageSet images = BuiltinImageSet::shipped();
    images.fontSheet = notGif;
    images.titlePicture = broken;
    // An empty span for the grid makes the later decodeGrid fail and leave grid null.
    images.grid = std::span<const uint8_t>();
    EditorResources resources;
    DisplayFrame display;
    // loadResources still returns 0 with three images broken; only the broken ones stay null.
    EXPECT_EQ(loadResources(resources, display, images), 0);
    EXPECT_EQ(resources.font, nullptr);
    EXPECT_EQ(resources.titlePicture, nullptr);
    EXPECT_NE(resources.paletteMarker, nullptr);
    EXPECT_NE(resources.paletteMap, nullptr);
    EXPECT_NE(resources.aimMark, nullptr);
    EXPECT_EQ(resources.canvas.width, 320);
    // The failed title changed no colour: the aim mark's table is still in force.
    EXPECT_EQ(display.getColor(245), INTERFACE_COLOURS[0]);
    EXPECT_FALSE(decodeGrid(resources, display));
    EXPECT_EQ(resources.grid, nullptr);
    releaseResources(resources);

    images = BuiltinImageSet::shipped();
    // A 100-byte glyph table loses the font but not the title; resources is reused after
    // releaseResources emptied it.
    images.glyphTable = images.glyphTable.first(100);  // a short glyph table
    EXPECT_EQ(loadResources(resources, display, images), 0);
    EXPECT_EQ(resources.font, nullptr);
    EXPECT_NE(resources.titlePicture, nullptr);
    releaseResources(resources);
}

TEST(Resources, ReleaseEmptiesEverything) {
    EditorResources resources;
    DisplayFrame display;
    loadResources(resources, display);
    decodeGrid(resources, display);
    releaseResources(resources);
    // After release every pointer is null and the canvas empty, so a second call finds nothing to
    // free.
    EXPECT_TRUE(resources.canvas.empty());
    EXPECT_EQ(resources.paletteMarker, nullptr);
    EXPECT_EQ(resources.paletteMap, nullptr);
    EXPECT_EQ(resources.aimMark, nullptr);
    EXPECT_EQ(resources.grid, nullptr);
    EXPECT_EQ(resources.titlePicture, nullptr);
    EXPECT_EQ(resources.font, nullptr);
    EXPECT_EQ(resources.decoder, nullptr);
    releaseResources(resources);  // twice is harmless
}

// The small font: every glyph 8 x 8, advancing 8, and the sheet is exactly the glyph art of
// assets/small_font.txt, index 0 on index 1.
TEST(Resources, SmallFontIsTheGlyphArt) {
    StartedUp s;
    ASSERT_NE(s.resources.font, nullptr);
    const Font& font = *s.resources.font;
    EXPECT_EQ(font.spaceWidth, 14);
    EXPECT_EQ(font.lineHeight, 8);
    EXPECT_EQ(font.trim, 3);
    EXPECT_EQ(font.sheet.colorKey, 1);
    IndexedImage target(8, 8);
    // drawChar at x 50 returns 58 for every printable code from 33 to 126, a fixed advance of 8.
    for (int code = 33; code <= 126; ++code) EXPECT_EQ(font.drawChar(target, 50, 0, code, 1), 58) << code;

    // The asset path is taken relative to the test data directory.
    std::ifstream art(std::string(SPRITEFOLD_TEST_DATA) + "/../../assets/small_font.txt");
    ASSERT_TRUE(art) << "assets/small_font.txt not found";
    IndexedImage expected(128, 128);
    // The background is index 1, the sheet's colour key, and set glyph pixels are 0.
    expected.fill(1);
    std::string line;
    int glyphs = 0;
    while (std::getline(art, line)) {
        int code = 0;
        // Lines that are not "code N" headers are skipped; each header is followed by exactly 8
        // rows whose first 8 columns hold the art, '#' marking a set pixel.
        if (std::sscanf(line.c_str(), "code %d", &code) != 1) continue;
        // Glyph i = code - 32 sits in column i % 9 and row i / 9 of 14 x 9 cells, 3 pixels in from
        // the cell's left: code 65 gives i = 33, so its art starts at (14 * 6 + 3, 9 * 3) = (87,
        // 27).
        const int i = code - 32;
        for (int r = 0; r < 8; ++r) {
            ASSERT_TRUE(std::getline(art, line));
            for (int c = 0; c < 8; ++c)
                if (line[static_cast<size_t>(c)] == '#') expected.setPixel(14 * (i % 9) + 3 + c, 9 * (i / 9) + r, 0);
        }
        ++glyphs;
    }
    // Codes 32 to 126 make 95 glyphs.
    EXPECT_EQ(glyphs, 95);
    EXPECT_EQ(font.sheet.pixels, expected.pixels) << "the font sheet is out of date; regenerate it with tools/make_builtin_images";
}

TEST(Resources, TitleTextDrawsReadablyWithTheSmallFont) {
    StartedUp s;
    ASSERT_NE(s.resources.font, nullptr);
    IndexedImage frame(320, 240);
    // Background 252, with the text drawn in 245.
    frame.fill(252);
    s.resources.font->drawText(frame, 72, 24, "press space to begin...", 245);
    int drawn = 0;
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            if (frame.pixel(x, y) != 245) continue;
            ++drawn;
            // "press space to begin..." is 23 characters, so every drawn pixel must fall in the
            // box 23 * 8 wide and 8 high from (72, 24).
            ASSERT_TRUE(x >= 72 && x < 72 + 23 * 8 && y >= 24 && y < 32) << x << "," << y;
        }
    EXPECT_GT(drawn, 100);
}

}  // namespace
