/*
 * Tests the 8-bit indexed image: sizing, pixel writes clipped to its bounds, line and rectangle
 * drawing, and blit with its colour key, fill, flips, palette line and clipping. Images are built
 * and compared as strings of hex digits, one per pixel, through fromRows and toRows. The broadest
 * test runs blit and referenceBlit, a plain per-pixel loop, over a grid of positions with random
 * sizes, keys and fills and requires identical results. In those cases referenceBlit therefore
 * defines what blit must do.
 */
#include "video/indexed_image.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Builds an image from rows of hex digits, one character a pixel.
IndexedImage fromRows(const std::vector<std::string>& rows) {
    // The width comes from the first row, so there must be at least one row and all rows must have
    // equal length.
    IndexedImage image(static_cast<int32_t>(rows[0].size()), static_cast<int32_t>(rows.size()));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            image.setPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), std::stoi(std::string(1, rows[y][x]), nullptr, 16));
    return image;
}

std::vector<std::string> toRows(const IndexedImage& image) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < image.height; ++y) {
        std::string row;
        // Only the low nibble is printed, so a pixel of 0xFF shows as F.
        for (int32_t x = 0; x < image.width; ++x) row += "0123456789ABCDEF"[image.pixel(x, y) & 15];
        rows.push_back(row);
    }
    return rows;
}

// The obvious per-pixel blit, used to check the clipped fast path.
void referenceBlit(const IndexedImage& src, IndexedImage& dst, int dx, int dy, int sx, int sy, int w, int h, int key,
                   int fill, bool hflip, bool vflip, uint8_t line) {
    // KEY_FROM_SOURCE takes the source image's colorKey, and a width or height of -1 means the
    // whole source.
    if (key == KEY_FROM_SOURCE) key = src.colorKey;
    if (w == -1) w = src.width;
    if (h == -1) h = src.height;
    for (int j = 0; j < h; ++j) {
        for (int k = 0; k < w; ++k) {
            const int plainX = sx + k, plainY = sy + j;
            // With hflip the read column runs back from sx + w - 1 while the destination column
            // still advances, which mirrors the rectangle within itself.
            const int readX = hflip ? sx + w - 1 - k : plainX;
            const int readY = vflip ? sy + h - 1 - j : plainY;
            const int toX = dx + k, toY = dy + j;
            auto inside = [](const IndexedImage& im, int x, int y) { return x >= 0 && y >= 0 && x < im.width && y < im.height; };
            // A pixel is drawn only if its unflipped source position, its flipped read position
            // and its destination all lie inside their images.
            if (!inside(src, plainX, plainY) || !inside(src, readX, readY) || !inside(dst, toX, toY)) continue;
            const uint8_t value = static_cast<uint8_t>(src.pixel(readX, readY) + 16 * line);
            // KEY_NONE turns keying off, and only the key's low byte counts.
            if (key != KEY_NONE && value == static_cast<uint8_t>(key & 255)) continue;
            // A fill paints every unkeyed pixel one value, which draws a silhouette.
            dst.setPixel(toX, toY, fill == NO_FILL ? value : (fill & 255));
        }
    }
}

TEST(IndexedImage, CreateClearsAndSetsKey) {
    IndexedImage image(5, 3);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.colorKey, -1);
    ASSERT_EQ(image.rowOffsets.size(), 3u);
    // Each row offset is y * width, so row 2 of a width-5 image starts at 10.
    EXPECT_EQ(image.rowOffsets[2], 10u);
    for (uint8_t p : image.pixels) EXPECT_EQ(p, 0);
    image.destroy();
    EXPECT_EQ(image.width, 0);
    EXPECT_TRUE(image.empty());
}

TEST(IndexedImage, RefusesImpossibleSizes) {
    IndexedImage image;
    // Zero, negative and very large sizes all fail and leave the image empty.
    EXPECT_FALSE(image.create(0, 5));
    EXPECT_FALSE(image.create(-3, 5));
    EXPECT_FALSE(image.create(65535, 65535));
    EXPECT_TRUE(image.empty());
}

TEST(IndexedImage, SetPixelIgnoresOutside) {
    IndexedImage image(4, 2);
    image.setPixel(-1, 0, 9);
    image.setPixel(4, 0, 9);
    image.setPixel(0, 2, 9);
    // 0x1FF is stored as its low byte, 0xFF.
    image.setPixel(3, 1, 0x1FF);
    EXPECT_EQ(toRows(image), (std::vector<std::string>{"0000", "000F"}));
    EXPECT_EQ(image.pixel(3, 1), 0xFF);
    image.fill(0x103);
    EXPECT_EQ(image.pixel(0, 0), 3);
}

TEST(IndexedImage, DrawLineLeavesOutEndPoint) {
    IndexedImage image(6, 4);
    // The end point is left out: (0,0) to (3,0) sets x 0-2, and a zero-length line sets nothing.
    image.drawLine(0, 0, 3, 0, 1);
    EXPECT_EQ(toRows(image), (std::vector<std::string>{"111000", "000000", "000000", "000000"}));
    image.fill(0);
    image.drawLine(2, 2, 2, 2, 1);
    EXPECT_EQ(toRows(image), (std::vector<std::string>{"000000", "000000", "000000", "000000"}));
    image.drawLine(5, 3, 0, 0, 2);  // x-major, backwards
    // Drawn from (5,3) toward (0,0), this sets five pixels at x 5 down to 1, stepping y every two
    // columns, and leaves out (0,0).
    EXPECT_EQ(toRows(image), (std::vector<std::string>{"000000", "022000", "000220", "000002"}));
    image.fill(0);
    image.drawLine(0, 0, 1, 3, 3);  // y-major
    // The line steps y from 0 to 2, and x changes at y 2; (1,3) is left out.
    EXPECT_EQ(toRows(image), (std::vector<std::string>{"300000", "300000", "030000", "000000"}));
}

TEST(IndexedImage, DrawRectIsClosedOutline) {
    IndexedImage image(5, 4);
    // Both corner coordinates are inclusive, so (0,0) to (3,2) outlines 4 x 3 pixels, 10 in all.
    image.drawRect(0, 0, 3, 2, 7);
    EXPECT_EQ(toRows(image), (std::vector<std::string>{"77770", "70070", "77770", "00000"}));
    int set = 0;
    for (uint8_t p : image.pixels) set += p == 7;
    EXPECT_EQ(set, 10);
    image.fill(0);
    // Only the in-bounds parts of the right edge (x 2, rows 0-1) and the bottom edge (row 1, x
    // 0-2) remain.
    image.drawRect(-2, -2, 2, 1, 1);  // clipped pixel by pixel
    EXPECT_EQ(toRows(image), (std::vector<std::string>{"00100", "11100", "00000", "00000"}));
}

TEST(Blit, NewImageKeysOutOnly255) {
    IndexedImage src(2, 1);
    src.setPixel(1, 0, 255);
    IndexedImage dst(2, 1);
    dst.fill(7);
    // A new image's key is -1, and its low byte is 255, so pixel 255 is skipped while pixel 0 is
    // copied.
    blit(src, dst, 0, 0, 0, 0, -1, -1, KEY_FROM_SOURCE, NO_FILL);
    EXPECT_EQ(dst.pixel(0, 0), 0);
    EXPECT_EQ(dst.pixel(1, 0), 7);
    blit(src, dst, 0, 0, 0, 0, -1, -1, KEY_NONE, NO_FILL);
    EXPECT_EQ(dst.pixel(1, 0), 255);
}

TEST(Blit, WholeSourceAtNegativePosition) {
    IndexedImage src(8, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) src.setPixel(x, y, y * 16 + x);
    IndexedImage dst(8, 8);
    // dx -5 and dy -3 put source (5,3) at (0,0), so only a 3 x 3 corner is written and (3,0) stays
    // 0.
    blit(src, dst, -5, -3, 0, 0, -1, -1, KEY_NONE, NO_FILL);
    EXPECT_EQ(dst.pixel(0, 0), src.pixel(5, 3));
    EXPECT_EQ(dst.pixel(2, 2), src.pixel(7, 5));
    EXPECT_EQ(dst.pixel(3, 0), 0);
}

TEST(Blit, FlippedTileClippedOnTheLeft) {
    // An 8 x 8 tile with hflip at dx = -3: columns 0-4 receive source columns 4 down to 0.
    IndexedImage src = fromRows({"01234567"});
    IndexedImage dst(8, 1);
    blit(src, dst, -3, 0, 0, 0, 8, 1, KEY_NONE, NO_FILL, true);
    EXPECT_EQ(toRows(dst), (std::vector<std::string>{"43210000"}));
}

TEST(Blit, PaletteLineAndKeyAfterOffset) {
    IndexedImage src = fromRows({"0F1"});
    IndexedImage dst(3, 1);
    dst.fill(200);
    blit(src, dst, 0, 0, 0, 0, -1, -1, 48, NO_FILL, false, false, 3);
    EXPECT_EQ(dst.pixel(0, 0), 200);  // 0 + 48 is the key
    EXPECT_EQ(dst.pixel(1, 0), 63);
    EXPECT_EQ(dst.pixel(2, 0), 49);
    dst.fill(200);
    blit(src, dst, 0, 0, 0, 0, -1, -1, 0, NO_FILL);
    EXPECT_EQ(dst.pixel(0, 0), 200);
    EXPECT_EQ(dst.pixel(1, 0), 15);
}

TEST(Blit, FillDrawsSilhouette) {
    IndexedImage src = fromRows({"1201"});
    IndexedImage dst(4, 1);
    // Key 1 skips both pixels of value 1; the 2 and the 0 are both painted 247.
    blit(src, dst, 0, 0, 0, 0, -1, -1, 1, 247);
    EXPECT_EQ(dst.pixel(0, 0), 0);
    EXPECT_EQ(dst.pixel(1, 0), 247);
    EXPECT_EQ(dst.pixel(2, 0), 247);
    EXPECT_EQ(dst.pixel(3, 0), 0);
}

TEST(Blit, FullyClippedRectanglesDrawNothing) {
    IndexedImage src(4, 4);
    src.fill(5);
    // No case overlaps: the destination lies beyond an edge, the source starts at or past an edge,
    // or the width or height is zero or negative.
    struct Case { int dx, dy, sx, sy, w, h; } cases[] = {
        {8, 0, 0, 0, 4, 4}, {0, 8, 0, 0, 4, 4}, {-4, 0, 0, 0, 4, 4}, {0, -4, 0, 0, 4, 4},
        {0, 0, 4, 0, 4, 4}, {0, 0, 0, 4, 4, 4}, {0, 0, -4, 0, 4, 4}, {0, 0, 0, 0, 0, 4}, {0, 0, 0, 0, 4, -3},
    };
    for (const auto& c : cases) {
        IndexedImage dst(8, 8);
        blit(src, dst, c.dx, c.dy, c.sx, c.sy, c.w, c.h, KEY_NONE, NO_FILL);
        for (uint8_t p : dst.pixels) ASSERT_EQ(p, 0) << c.dx << "," << c.dy << "," << c.sx << "," << c.sy;
    }
}

TEST(Blit, MatchesReferenceOverEveryClipFlipAndLine) {
    // The fixed seed makes the random sizes and choices repeat from run to run, so a failure can
    // be reproduced.
    std::mt19937 random(12345);
    IndexedImage src(11, 9);
    for (auto& p : src.pixels) p = static_cast<uint8_t>(random() % 20);
    src.colorKey = 3;
    const int keys[] = {KEY_NONE, KEY_FROM_SOURCE, 0, 17};
    const int fills[] = {NO_FILL, 247};
    // These strides cover rectangles fully outside, partly inside and fully inside the 10 x 8
    // targets while keeping the run short.
    for (int dx = -13; dx <= 13; dx += 2)
        for (int dy = -11; dy <= 11; dy += 3)
            for (int sx = -3; sx <= 9; sx += 3)
                for (int sy = 0; sy <= 6; sy += 3)
                    for (int flips = 0; flips < 4; ++flips)
                        for (uint8_t line = 0; line < 4; line += 3) {
                            const bool hflip = flips & 1, vflip = flips & 2;
                            if ((hflip || vflip) && sx < 0) continue;  // never asked for
                            const int w = 1 + static_cast<int>(random() % 12), h = 1 + static_cast<int>(random() % 10);
                            const int key = keys[random() % 4], fill = fills[random() % 2];
                            IndexedImage fast(10, 8), slow(10, 8);
                            // Both targets start at 9, so pixels that neither blit touches are
                            // compared as well.
                            fast.fill(9);
                            slow.fill(9);
                            blit(src, fast, dx, dy, sx, sy, w, h, key, fill, hflip, vflip, line);
                            referenceBlit(src, slow, dx, dy, sx, sy, w, h, key, fill, hflip, vflip, line);
                            ASSERT_EQ(fast.pixels, slow.pixels)
                                << "dx " << dx << " dy " << dy << " sx " << sx << " sy " << sy << " w " << w << " h "
                                << h << " flips " << flips << " line " << int(line);
                        }
}

TEST(Blit, ExtremeCoordinatesDoNotOverflow) {
    IndexedImage src(4, 4), dst(4, 4);
    src.fill(1);
    // Here sums such as dx + w go past the int32 range; nothing may land in the 4 x 4 target.
    blit(src, dst, INT32_MAX, INT32_MIN, 0, 0, INT32_MAX, INT32_MAX, KEY_NONE, NO_FILL);
    blit(src, dst, INT32_MIN, 0, INT32_MAX, 0, -1, -1, KEY_NONE, NO_FILL);
    for (uint8_t p : dst.pixels) EXPECT_EQ(p, 0);
}

}  // namespace
