/*
 * Tests for the sprite renderer, built around Scene, which bundles a mappings table, a pattern
 * bank sized BANK_WIDTH x BANK_HEIGHT, a target image and render settings. Each test paints bank
 * tiles with fillTile or paintTile, fills frame 0's fragments with piece, draws, and reads the
 * target back pixel by pixel or as hexRows. Cases cover the flip table of multi-tile pieces,
 * palette line wrapping, tile number wrapping, drawing order, clipping, drawTile against blit,
 * fragmentBox, frames that draw nothing and per-fragment image links.
 */
#include "render/sprite_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Scene {
    std::unique_ptr<SpriteMappings> mappings = std::make_unique<SpriteMappings>();
    PatternBank bank;
    IndexedImage target;
    RenderSettings settings;

    // The bank image must be created before any tile is painted into it. Tests that expect 0 in
    // untouched target pixels rely on create leaving the target at 0.
    Scene(int32_t w, int32_t h, int32_t originX = 0, int32_t originY = 0) {
        bank.image.create(BANK_WIDTH, BANK_HEIGHT);
        target.create(w, h);
        settings.originX = originX;
        settings.originY = originY;
    }
    // Frame 0 with `count` fragments becomes the loaded mappings.
    MappingFrame& frame(uint8_t count) {
        // Setting frameCount to 1 is what makes frame 0 count as loaded. Only the first `count`
        // fragments are meant to be drawn.
        mappings->frameCount = 1;
        MappingFrame& f = mappings->frames[0];
        f.fragmentCount = count;
        return f;
    }
    // Always draws frame 0; the offsets are added on top of settings' origin.
    void draw(int32_t offsetX = 0, int32_t offsetY = 0) { drawMappingFrame(*mappings, bank, 0, target, offsetX, offsetY, settings); }
};

// tilePosition maps a tile number to its top-left pixel in the bank image, so tile r, c lands at
// pos plus (c, r).
void fillTile(PatternBank& bank, int32_t tile, uint8_t value) {
    const TilePosition pos = PatternBank::tilePosition(tile);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) bank.image.setPixel(pos.x + c, pos.y + r, value);
}

// Rows of hex digits, one a pixel.
void paintTile(PatternBank& bank, int32_t tile, const std::vector<std::string>& rows) {
    const TilePosition pos = PatternBank::tilePosition(tile);
    // Each row must hold at least 8 hex characters. Each character becomes one pixel value from 0
    // to 15.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            bank.image.setPixel(pos.x + c, pos.y + r, std::stoi(rows[static_cast<size_t>(r)].substr(static_cast<size_t>(c), 1), nullptr, 16));
}

std::vector<std::string> hexRows(const IndexedImage& image) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < image.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < image.width; ++x) row += "0123456789ABCDEF"[image.pixel(x, y) & 15];
        rows.push_back(row);
    }
    return rows;
}

// Fields other than position, shape and pattern keep their defaults.
MappingFragment piece(int16_t x, int8_t y, uint8_t shape, uint16_t pattern) {
    MappingFragment f;
    f.x = x;
    f.y = y;
    f.shape = shape;
    f.pattern = pattern;
    return f;
}

// Pattern word bits used by these tests: 0x0800 mirrors horizontally, 0x1000 vertically, and
// 0x8000 is the priority bit.
constexpr uint16_t HFLIP = 0x0800;
constexpr uint16_t VFLIP = 0x1000;
constexpr uint16_t PRIORITY = 0x8000;
// The palette line sits from bit 13 up: line(3) is 0x6000.
uint16_t line(int l) { return static_cast<uint16_t>(l << 13); }

// The flip table of a 2 x 3 piece starting at tile t: which tile lands in each screen cell,
// and each tile itself mirrored (its marker pixel, top-left in the bank, moves corner).
TEST(SpriteRenderer, TwoByThreePieceFollowsTheFlipTable) {
    struct Case {
        const char* name;
        uint16_t flips;
        std::vector<std::vector<int>> cells;  // [row][column] tile offsets from t
        int markerX, markerY;
    };
    // Tiles run down each column, so unflipped column 0 shows t, t+1, t+2 and column 1 shows t+3
    // to t+5. A horizontal flip swaps the columns, a vertical flip reverses the rows, and both do
    // both.
    const Case cases[] = {
        {"none", 0, {{0, 3}, {1, 4}, {2, 5}}, 0, 0},
        {"horizontal", HFLIP, {{3, 0}, {4, 1}, {5, 2}}, 7, 0},
        {"vertical", VFLIP, {{2, 5}, {1, 4}, {0, 3}}, 0, 7},
        {"both", HFLIP | VFLIP, {{5, 2}, {4, 1}, {3, 0}}, 7, 7},
    };
    constexpr int t = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(16, 24);
        for (int k = 0; k < 6; ++k) {
            // Tile k is filled with k + 1, so a cell's value names its tile. The 15 at its
            // top-left shows how that tile was mirrored.
            fillTile(scene.bank, t + k, static_cast<uint8_t>(k + 1));
            const TilePosition pos = PatternBank::tilePosition(t + k);
            scene.bank.image.setPixel(pos.x, pos.y, 15);
        }
        scene.frame(1).fragments[0] = piece(0, 0, 0x06, static_cast<uint16_t>(t | c.flips));
        scene.draw();
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col) {
                const int tileValue = c.cells[static_cast<size_t>(row)][static_cast<size_t>(col)] + 1;
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        // The marker moves inside every cell, not just across the piece, because
                        // each tile is mirrored as well as moved.
                        const int expected = (x == c.markerX && y == c.markerY) ? 15 : tileValue;
                        ASSERT_EQ(scene.target.pixel(col * 8 + x, row * 8 + y), expected)
                            << "cell row " << row << " column " << col << " pixel " << x << "," << y;
                    }
            }
    }
}

// Distinct values near each corner make every flip tell-tale; zeros are transparent.
const std::vector<std::string> ASYMMETRIC_TILE = {
    "12300000",
    "40000000",
    "50000000",
    "00000000",
    "00000000",
    "00000000",
    "00000006",
    "0000007F",
};

TEST(SpriteRenderer, OneTileWithBothFlipsIsTurnedHalfwayRound) {
    Scene scene(8, 8);
    paintTile(scene.bank, 9, ASYMMETRIC_TILE);
    scene.frame(1).fragments[0] = piece(0, 0, 0x00, 9 | HFLIP | VFLIP);
    scene.draw();
    // Both flips send pixel (x, y) to (7 - x, 7 - y): the bottom row "0000007F" becomes the top
    // row "F7000000".
    const std::vector<std::string> expected = {
        "F7000000",
        "60000000",
        "00000000",
        "00000000",
        "00000000",
        "00000005",
        "00000004",
        "00000321",
    };
    EXPECT_EQ(hexRows(scene.target), expected);

    // drawTile's flip modes: 0 none, 1 both, 2 horizontal, 3 vertical.
    IndexedImage tile(8, 8);
    // The three trailing arguments are an x offset, a y offset and a palette line, as the
    // comparison with blit further down shows.
    drawTile(scene.bank, 0, 0, 9, FLIP_BOTH, tile, 0, 0, 0);
    EXPECT_EQ(hexRows(tile), expected);
    IndexedImage horizontal(8, 8);
    drawTile(scene.bank, 0, 0, 9, FLIP_HORIZONTAL, horizontal, 0, 0, 0);
    // Mirroring left to right turns the top row "12300000" into "00000321". A vertical flip
    // instead brings the bottom row "0000007F" to the top.
    EXPECT_EQ(hexRows(horizontal)[0], "00000321");
    IndexedImage vertical(8, 8);
    drawTile(scene.bank, 0, 0, 9, FLIP_VERTICAL, vertical, 0, 0, 0);
    EXPECT_EQ(hexRows(vertical)[0], "0000007F");
}

TEST(SpriteRenderer, FourWidePieceWithHorizontalFlipRunsBackwards) {
    Scene scene(32, 8);
    for (int k = 0; k < 4; ++k) {
        fillTile(scene.bank, 40 + k, static_cast<uint8_t>(k + 1));
        scene.bank.image.setPixel(PatternBank::tilePosition(40 + k).x, PatternBank::tilePosition(40 + k).y, 15);
    }
    // Shape 0x0C is four tiles wide and one high. The flip puts tile 43 leftmost and moves each
    // tile's 15 marker to that tile's right edge.
    scene.frame(1).fragments[0] = piece(0, 0, 0x0C, 40 | HFLIP);
    scene.draw();
    EXPECT_EQ(hexRows(scene.target)[0], "4444444F3333333F2222222F1111111F");
    EXPECT_EQ(hexRows(scene.target)[1], "44444444333333332222222211111111");
}

TEST(SpriteRenderer, PaletteLinePlusOffsetWrapsAndColourZeroStaysTransparent) {
    struct Case {
        uint16_t pattern;
        int32_t offset;
        int expectedLine;
    };
    // The drawn line is (line + offset) mod 4, and the priority bit plays no part. For example, 3
    // + 2 = 5 gives 1, and 3 + 1 = 4 gives 0.
    const Case cases[] = {
        {line(3), 2, 1},
        {line(0), 3, 3},
        {line(2), 1, 3},
        {static_cast<uint16_t>(PRIORITY | line(3)), 1, 0},  // priority bit, line 3, offset 1: line 0
        {line(1), 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Scene scene(8, 8);
        paintTile(scene.bank, 5, ASYMMETRIC_TILE);
        scene.target.fill(0xEE);
        scene.settings.paletteLineOffset = c.offset;
        scene.frame(1).fragments[0] = piece(0, 0, 0x00, static_cast<uint16_t>(c.pattern | 5));
        scene.draw();
        // The tile's 1 at (0, 0) and F at (7, 7) show up as base + 1 and base + 15. Its 0 at (4,
        // 4) leaves the 0xEE background.
        const uint8_t base = static_cast<uint8_t>(c.expectedLine * 16);
        EXPECT_EQ(scene.target.pixel(0, 0), base + 1);
        EXPECT_EQ(scene.target.pixel(7, 7), base + 15);
        EXPECT_EQ(scene.target.pixel(4, 4), 0xEE);
        // Drawing must not write the offset back into the settings.
        EXPECT_EQ(scene.settings.paletteLineOffset, c.offset);
    }
}

TEST(SpriteRenderer, TileNumbersWrapAt2048) {
    Scene scene(32, 32);
    // The value (t & 127) + 1 ranges from 1 to 128, so any tile number wrapped wrongly within that
    // range would show a different value. For example, tile 2040 holds 121 and tile 0 holds 1.
    for (int t = 0; t < BANK_TILES; ++t) fillTile(scene.bank, t, static_cast<uint8_t>((t & 127) + 1));
    // Shape 0x0F covers 4 x 4 tiles, that is 2040 to 2055, of which 2048 to 2055 must wrap to 0 to
    // 7.
    scene.frame(1).fragments[0] = piece(0, 0, 0x0F, 2040);
    scene.draw();
    // Column-major: column c, row r shows tile 2040 + 4c + r, and 2048 onwards is 0 onwards.
    const int expected[4][4] = {{2040, 2044, 0, 4}, {2041, 2045, 1, 5}, {2042, 2046, 2, 6}, {2043, 2047, 3, 7}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(scene.target.pixel(c * 8 + x, r * 8 + y), (expected[r][c] & 127) + 1) << r << "," << c;

    IndexedImage one(8, 8);
    // Tile 2049 wraps to tile 1, whose value is (1 & 127) + 1 = 2.
    drawTile(scene.bank, 0, 0, 2049, FLIP_NONE, one, 0, 0, 0);
    EXPECT_EQ(one.pixel(3, 3), 2);
}

TEST(SpriteRenderer, FragmentZeroIsDrawnInFront) {
    Scene scene(12, 8);
    // Tile 1 has a transparent 2 x 2 hole at columns 5-6, rows 3-4. Fragment 1, at x = 4, lies
    // beneath it and shows only through the hole.
    paintTile(scene.bank, 1, {"11111111", "11111111", "11111111", "11111001", "11111001", "11111111", "11111111", "11111111"});
    fillTile(scene.bank, 2, 2);
    MappingFrame& frame = scene.frame(2);
    frame.fragments[0] = piece(0, 0, 0x00, 1);
    frame.fragments[1] = piece(4, 0, 0x00, 2);
    scene.draw();
    const std::vector<std::string> expected = {
        "111111112222",
        "111111112222",
        "111111112222",
        "111112212222",
        "111112212222",
        "111111112222",
        "111111112222",
        "111111112222",
    };
    EXPECT_EQ(hexRows(scene.target), expected);
}

// The origin is at (160, 120), so x = -170 puts the piece's left edge at canvas x -10. Bank pixel
// column c of tile k holds 8k + c + 1.
TEST(SpriteRenderer, PieceAtMinus170IsClippedNotWrapped) {
    Scene scene(320, 240, 160, 120);
    for (int k = 0; k < 4; ++k) {
        const TilePosition pos = PatternBank::tilePosition(10 + k);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) scene.bank.image.setPixel(pos.x + c, pos.y + r, 8 * k + c + 1);
    }
    scene.frame(1).fragments[0] = piece(-170, 0, 0x0C, 10);
    scene.draw();
    // The piece spans canvas columns -10 to 21; column x shows piece column x + 10.
    for (int32_t y = 0; y < 240; ++y)
        for (int32_t x = 0; x < 320; ++x) {
            // Canvas column x shows piece column x + 10, whose value is x + 11. Columns 310-319
            // must stay 0, which shows the piece does not wrap around.
            const int expected = (y >= 120 && y < 128 && x <= 21) ? x + 11 : 0;
            ASSERT_EQ(scene.target.pixel(x, y), expected) << x << "," << y;
        }
}

// The direct path for tiles inside the target must match the clipping blit exactly, at every
// edge, with every flip and palette line.
TEST(SpriteRenderer, DrawTileMatchesTheClippingBlitEverywhere) {
    PatternBank bank;
    bank.image.create(BANK_WIDTH, BANK_HEIGHT);
    // Byte values beyond 0-15 too: high bits alone, and sums with the line offset that wrap.
    const uint8_t values[8] = {0x00, 0x80, 0xFF, 0x01, 0x7F, 0xF1, 0x10, 0xC3};
    const int32_t tile = 300;
    const TilePosition pos = PatternBank::tilePosition(tile);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) bank.image.setPixel(pos.x + c, pos.y + r, values[(r * 5 + c * 3 + r * c) % 8]);
    for (int flipMode = 0; flipMode < 4; ++flipMode)
        for (int paletteLine : {0, 1, 2, 3, 15})
            for (int32_t y = -9; y <= 14; ++y)
                for (int32_t x = -9; x <= 22; ++x) {
                    IndexedImage actual(20, 12), expected(20, 12);
                    actual.fill(0xAB);
                    expected.fill(0xAB);
                    drawTile(bank, x, y, tile, flipMode, actual, 2, -1, paletteLine);
                    // Flip modes map to blit's mirror flags: 1 is both, 2 is horizontal only, 3 is
                    // vertical only.
                    const bool h = flipMode == FLIP_BOTH || flipMode == FLIP_HORIZONTAL;
                    const bool v = flipMode == FLIP_BOTH || flipMode == FLIP_VERTICAL;
                    blit(bank.image, expected, x + 2, y - 1, pos.x, pos.y, 8, 8, 16 * paletteLine, NO_FILL, h, v,
                         static_cast<uint8_t>(paletteLine));
                    ASSERT_EQ(actual.pixels, expected.pixels) << x << "," << y << " flip " << flipMode << " line " << paletteLine;
                }
}

// Tile 3 lands at origin (8, 4) plus piece (-8, 4) plus offset (5, 6), that is left 5 and top 14,
// spanning pixels 5-12 by 14-21.
TEST(SpriteRenderer, OffsetShiftsEveryFragmentButNotTheBox) {
    Scene scene(32, 24, 8, 4);
    fillTile(scene.bank, 3, 7);
    scene.frame(1).fragments[0] = piece(-8, 4, 0x00, 3);
    scene.draw(5, 6);
    EXPECT_EQ(scene.target.pixel(4, 13), 0);
    EXPECT_EQ(scene.target.pixel(5, 14), 7);
    EXPECT_EQ(scene.target.pixel(12, 21), 7);
    EXPECT_EQ(scene.target.pixel(13, 22), 0);
    // fragmentBox ignores the draw offset: 8 - 8 = 0 and 4 + 4 = 8, giving right 7 and bottom 15.
    EXPECT_EQ(fragmentBox(*scene.mappings, 0, 0, scene.settings), (FragmentBox{0, 8, 7, 15}));
}

TEST(SpriteRenderer, FragmentBoxSpansTheShapeAroundTheOrigin) {
    auto mappings = std::make_unique<SpriteMappings>();
    mappings->frameCount = 1;
    mappings->frames[0].fragmentCount = 1;
    mappings->frames[0].fragments[0] = piece(-8, 4, 0x05, HFLIP | VFLIP | 77);
    const RenderSettings settings{160, 120, 2};
    // Shape 0x05 is 2 x 2 tiles: left 160 - 8 = 152, top 120 + 4 = 124, right 152 + 16 - 1 = 167,
    // bottom 124 + 16 - 1 = 139. Flips do not change the box.
    EXPECT_EQ(fragmentBox(*mappings, 0, 0, settings), (FragmentBox{152, 124, 167, 139}));
    mappings->frames[0].fragments[0].shape = 0x0B;  // 3 wide, 4 high
    // Three tiles give right 152 + 24 - 1 = 175; four tiles give bottom 124 + 32 - 1 = 155.
    EXPECT_EQ(fragmentBox(*mappings, 0, 0, settings), (FragmentBox{152, 124, 175, 155}));
    // Frame indices -1 and 256 fall outside the slots; fragment 128 lies beyond the frame's single
    // fragment.
    EXPECT_EQ(fragmentBox(*mappings, -1, 0, settings), std::nullopt);
    EXPECT_EQ(fragmentBox(*mappings, 256, 0, settings), std::nullopt);
    EXPECT_EQ(fragmentBox(*mappings, 0, 128, settings), std::nullopt);
}

TEST(SpriteRenderer, DisabledEmptyFreeOrUnloadedFramesDrawNothing) {
    struct Case {
        const char* name;
        uint8_t count;
        uint8_t disabled;
        int frameIndex;
    };
    // frame() sets frameCount to 1, so index 1 is a free slot even though its fragments exist.
    const Case cases[] = {
        {"disabled", 1, 1, 0}, {"empty", 0, 0, 0}, {"free slot", 1, 0, 1}, {"negative index", 1, 0, -1}, {"past the slots", 1, 0, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(16, 16);
        fillTile(scene.bank, 0, 3);
        MappingFrame& frame = scene.frame(c.count);
        frame.disabled = c.disabled;
        frame.fragments[0] = piece(0, 0, 0x05, 0);
        drawMappingFrame(*scene.mappings, scene.bank, c.frameIndex, scene.target, 0, 0, scene.settings);
        for (uint8_t p : scene.target.pixels) ASSERT_EQ(p, 0);
        EXPECT_EQ(frame.fragments[0].shape, 0x05);  // the fragments keep their data
    }
    Scene unloaded(16, 16);
    fillTile(unloaded.bank, 0, 3);
    // frameCount is left at 0, so slot 1 counts as free even with a fragment in it.
    unloaded.mappings->frames[1].fragmentCount = 1;  // slot 0 free: nothing is loaded
    drawMappingFrame(*unloaded.mappings, unloaded.bank, 1, unloaded.target, 0, 0, unloaded.settings);
    for (uint8_t p : unloaded.target.pixels) ASSERT_EQ(p, 0);
}

// The 9 at (7, 0) marks which side ends up where after a mirror.
std::unique_ptr<IndexedImage> privatePicture(uint8_t value) {
    auto image = std::make_unique<IndexedImage>(8, 8);
    image->fill(value);
    image->setPixel(0, 0, 0);  // colour 0 is transparent in every line
    image->setPixel(7, 0, 9);
    return image;
}

TEST(SpriteRenderer, ImageLinksChooseWherePixelsComeFrom) {
    Scene scene(40, 8);
    scene.target.fill(0xEE);
    fillTile(scene.bank, 0, 1);
    MappingFrame& frame = scene.frame(5);
    // 0: its own image with a horizontal flip in line 1.
    frame.fragments[0] = piece(0, 0, 0x00, static_cast<uint16_t>(line(1) | HFLIP));
    frame.fragments[0].privateImage = privatePicture(4);
    frame.fragments[0].imageLink = IMAGE_LINK_OWN;
    // 1: fragment 0's image, unflipped, line 2.
    frame.fragments[1] = piece(8, 0, 0x00, line(2));
    // A link of 0 points at fragment 0's private image and uses this fragment's own flips and
    // line.
    frame.fragments[1].imageLink = 0;
    // 2: names fragment 3, which has no image: skipped.
    frame.fragments[2] = piece(16, 0, 0x00, 0);
    frame.fragments[2].imageLink = 3;
    // 3: claims its own image but has none: skipped.
    frame.fragments[3] = piece(24, 0, 0x00, 0);
    frame.fragments[3].imageLink = IMAGE_LINK_OWN;
    // 4: a link of 200 draws bank tiles like 128.
    frame.fragments[4] = piece(32, 0, 0x00, 0);
    frame.fragments[4].imageLink = 200;
    scene.draw();
    auto at = [&](int x) { return static_cast<int>(scene.target.pixel(x, 0)); };
    EXPECT_EQ(at(0), 16 + 9);   // mirrored: the 9 from column 7 lands on column 0
    EXPECT_EQ(at(7), 0xEE);     // the transparent corner, mirrored
    EXPECT_EQ(at(3), 16 + 4);
    EXPECT_EQ(at(8), 0xEE);
    EXPECT_EQ(at(15), 32 + 9);
    EXPECT_EQ(at(12), 32 + 4);
    for (int x = 16; x < 32; ++x) EXPECT_EQ(at(x), 0xEE) << x;
    EXPECT_EQ(at(32), 1);
    EXPECT_EQ(at(39), 1);
}

}  // namespace
