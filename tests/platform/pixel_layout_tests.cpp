/*
 * Checks the conversion from palette entries and 8-bit indexed frames to the screen's pixel
 * layouts. convertPixel packs one palette entry, detectPixelLayout picks a layout from a screen's
 * bit depth and channel masks, and convertFrame writes a whole DisplayFrame into a caller's buffer
 * at a given pitch and integer scale. The frame tests compare convertFrame with convertPixel pixel
 * by pixel. They fill buffers with a sentinel byte to show that row padding past the picture is
 * left unwritten, and they check that pixels outside the frame's image show palette entry 0.
 */
#include "platform/pixel_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A palette entry, the layout to pack it into, and the expected packed value, with 16-bit layouts
// in the low half.
struct PixelCase {
    PaletteEntry entry;
    PixelLayout layout;
    uint32_t expected;
};

// The 565 layouts keep the top 5, 6 and 5 bits. For {0, 52, 76}, red is 0, green is 52 >> 2 = 13
// at bit 5 (0x1A0) and blue is 76 >> 3 = 9, so Rgb565 gives 0x01A9 and Bgr565, with blue on top,
// gives 0x4800 | 0x1A0 = 0x49A0.
TEST(PixelLayout, ConvertsPaletteEntriesExactly) {
    const PixelCase cases[] = {
        {{255, 0, 0, 255}, PixelLayout::Rgb565, 0xF800},
        {{255, 0, 0, 255}, PixelLayout::Bgr565, 0x001F},
        {{255, 0, 0, 255}, PixelLayout::Xrgb8888, 0xFFFF0000},
        {{255, 0, 0, 255}, PixelLayout::Xbgr8888, 0xFF0000FF},
        {{0, 52, 76, 255}, PixelLayout::Rgb565, 0x01A9},
        {{0, 52, 76, 255}, PixelLayout::Bgr565, 0x49A0},
        {{0, 52, 76, 255}, PixelLayout::Xrgb8888, 0xFF00344C},
        {{0, 52, 76, 255}, PixelLayout::Xbgr8888, 0xFF4C3400},
        {{8, 4, 8, 255}, PixelLayout::Rgb565, 0x0821},  // lowest bit of each channel
        {{7, 3, 7, 255}, PixelLayout::Rgb565, 0x0000},  // bits below the channel width drop
        {{255, 255, 255, 255}, PixelLayout::Bgr565, 0xFFFF},
        {{255, 255, 255, 0}, PixelLayout::Xrgb8888, 0xFFFFFFFF},  // the top byte is always 255
        {{1, 2, 3, 255}, PixelLayout::Xbgr8888, 0xFF030201},
        {{1, 2, 3, 255}, PixelLayout::Xrgb8888, 0xFF010203},
        {{255, 0, 0, 255}, PixelLayout::None, 0},
    };
    // The failure message names the layout by number and the input colour.
    for (const PixelCase& c : cases) {
        EXPECT_EQ(convertPixel(c.layout, c.entry), c.expected)
            << "layout " << static_cast<int>(c.layout) << " rgb " << int(c.entry.red) << "," << int(c.entry.green) << ","
            << int(c.entry.blue);
    }
    // These sizes give the pixel offsets used below; None has 0 bytes.
    EXPECT_EQ(bytesPerPixel(PixelLayout::Rgb565), 2);
    EXPECT_EQ(bytesPerPixel(PixelLayout::Bgr565), 2);
    EXPECT_EQ(bytesPerPixel(PixelLayout::Xrgb8888), 4);
    EXPECT_EQ(bytesPerPixel(PixelLayout::Xbgr8888), 4);
    EXPECT_EQ(bytesPerPixel(PixelLayout::None), 0);
}

// Each case gives a screen's depth and masks, the expected return value and the expected layout;
// every case with a nonzero result expects the layout to stay None.
TEST(PixelLayout, DetectsScreenFormatsFromTheirMasks) {
    struct DetectCase {
        int bits;
        uint32_t red, green, blue;
        int result;
        PixelLayout layout;
    };
    const DetectCase cases[] = {
        {16, 0xF800, 0x07E0, 0x001F, 0, PixelLayout::Rgb565},
        {16, 0x001F, 0x07E0, 0xF800, 0, PixelLayout::Bgr565},
        {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0, PixelLayout::Xrgb8888},
        {32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0, PixelLayout::Xbgr8888},
        {16, 0x7C00, 0x03E0, 0x001F, 80, PixelLayout::None},  // 5-5-5
        {16, 0x001F, 0x03E0, 0x7C00, 80, PixelLayout::None},
        {32, 0xFF000000, 0x00FF0000, 0x0000FF00, 81, PixelLayout::None},  // red on top
        {24, 0xFF0000, 0x00FF00, 0x0000FF, 82, PixelLayout::None},
        {8, 0, 0, 0, 82, PixelLayout::None},
    };
    for (const DetectCase& c : cases) {
        // Reset for each case, so one case's result cannot leak into the next.
        PixelLayout layout = PixelLayout::None;
        EXPECT_EQ(detectPixelLayout(c.bits, c.red, c.green, c.blue, layout), c.result) << c.bits << " bits";
        EXPECT_EQ(layout, c.layout) << c.bits << " bits";
    }
}

// A frame whose every pixel and palette entry differ from their neighbours.
DisplayFrame patternFrame() {
    DisplayFrame frame;
    // Red rises and blue falls with the index while green jumps by 37 per step, so neighbouring
    // indices differ in each 8-bit channel.
    for (int i = 0; i < 256; ++i) frame.setColor(i, i, (i * 37) & 255, 255 - i);
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        // The index (x*3 + y*7) & 255 changes by 3 along a row and by 7 down a column, so a pixel
        // written one place off reads a different index.
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) frame.image.setPixel(x, y, (x * 3 + y * 7) & 255);
    }
    return frame;
}

// Reads one 2- or 4-byte pixel at column x, row y of a pitched buffer; memcpy avoids an unaligned
// load.
uint32_t readPixel(const std::vector<uint8_t>& buffer, int pitch, int bytes, int x, int y) {
    const uint8_t* at = buffer.data() + static_cast<size_t>(y) * pitch + static_cast<size_t>(x) * bytes;
    if (bytes == 2) {
        uint16_t value = 0;
        std::memcpy(&value, at, 2);
        return value;
    }
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

// The four layouts that have pixels; None is left out because it has 0 bytes per pixel.
const PixelLayout AllLayouts[] = {PixelLayout::Bgr565, PixelLayout::Rgb565, PixelLayout::Xbgr8888,
                                  PixelLayout::Xrgb8888};

TEST(PixelLayout, ConvertFrameMatchesPerPixelConversionAndKeepsRowPadding) {
    const DisplayFrame frame = patternFrame();
    for (PixelLayout layout : AllLayouts) {
        const int bytes = bytesPerPixel(layout);
        const int pitch = SCREEN_WIDTH * bytes + 12;  // padded rows, as a locked texture may have
        // Rows are padded by 12 bytes, and 0xAB is written to every byte beforehand, so any byte
        // still 0xAB after conversion was not written.
        std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * SCREEN_HEIGHT, 0xAB);
        convertFrame(frame, layout, 1, buffer.data(), pitch);
        int mismatches = 0;
        // Stops after five mismatches to keep the output short.
        for (int y = 0; y < SCREEN_HEIGHT && mismatches < 5; ++y) {
            for (int x = 0; x < SCREEN_WIDTH && mismatches < 5; ++x) {
                const uint32_t expected = convertPixel(layout, frame.palette[frame.image.pixel(x, y)]);
                if (readPixel(buffer, pitch, bytes, x, y) != expected) {
                    ADD_FAILURE() << "layout " << static_cast<int>(layout) << " first difference at " << x << "," << y;
                    ++mismatches;
                }
            }
            // Padding from SCREEN_WIDTH * bytes up to the pitch must be untouched in every row
            // checked.
            for (int i = SCREEN_WIDTH * bytes; i < pitch; ++i) {
                ASSERT_EQ(buffer[static_cast<size_t>(y) * pitch + i], 0xAB) << "padding written in row " << y;
            }
        }
    }
}

TEST(PixelLayout, DoubledFrameDrawsEachPixelAsATwoByTwoBlock) {
    DisplayFrame frame;
    frame.setColor(1, 10, 0, 0);
    frame.setColor(2, 20, 0, 0);
    frame.setColor(3, 30, 0, 0);
    frame.image.setPixel(0, 0, 1);
    frame.image.setPixel(1, 0, 2);
    frame.image.setPixel(0, 1, 3);
    const int pitch = 640 * 4;
    std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * 480, 0);
    // Scale 2 into a 640 x 480 Xrgb8888 buffer.
    convertFrame(frame, PixelLayout::Xrgb8888, 2, buffer.data(), pitch);
    // Red channel of the top-left 5 x 3 output pixels, in tens.
    const char* expected[] = {"11220", "11220", "33000"};
    // Trace: output columns 0 and 1 come from source pixel 0 (red 10), columns 2 and 3 from pixel
    // 1 (red 20), and column 4 from pixel 2, still index 0. Rows 0 and 1 repeat source row 0, and
    // row 2 comes from source row 1, whose first pixel is index 3 (red 30).
    for (int y = 0; y < 3; ++y) {
        std::string row;
        // Red sits in bits 16 to 23 of Xrgb8888; dividing by 10 turns 10, 20 and 30 into one
        // digit.
        for (int x = 0; x < 5; ++x) row += static_cast<char>('0' + ((readPixel(buffer, pitch, 4, x, y) >> 16) & 255) / 10);
        EXPECT_EQ(row, expected[y]) << "row " << y;
    }
}

// Output pixel x, y must equal source pixel x / scale, y / scale; at scale 3, output columns 0 to
// 2 all show source column 0.
TEST(PixelLayout, ScaledFrameDrawsEveryPixelAsABlockAtEveryScale) {
    const DisplayFrame frame = patternFrame();
    for (int scale = 2; scale <= 4; ++scale) {
        for (PixelLayout layout : AllLayouts) {
            const int bytes = bytesPerPixel(layout);
            const int width = SCREEN_WIDTH * scale;
            const int height = SCREEN_HEIGHT * scale;
            // Eight bytes of row padding, sentinel 0xCD.
            const int pitch = width * bytes + 8;
            std::vector<uint8_t> buffer(static_cast<size_t>(pitch) * height, 0xCD);
            convertFrame(frame, layout, scale, buffer.data(), pitch);
            int mismatches = 0;
            for (int y = 0; y < height && mismatches < 5; ++y) {
                for (int x = 0; x < width && mismatches < 5; ++x) {
                    const uint32_t expected = convertPixel(layout, frame.palette[frame.image.pixel(x / scale, y / scale)]);
                    if (readPixel(buffer, pitch, bytes, x, y) != expected) {
                        ADD_FAILURE() << "scale " << scale << " layout " << static_cast<int>(layout) << " wrong at " << x
                                      << "," << y;
                        ++mismatches;
                    }
                }
            }
            // Padding is checked over all rows, even after the mismatch cap has stopped the pixel
            // loop.
            for (int y = 0; y < height; ++y) {
                for (int i = width * bytes; i < pitch; ++i) {
                    ASSERT_EQ(buffer[static_cast<size_t>(y) * pitch + i], 0xCD) << "padding written in row " << y;
                }
            }
        }
    }
}

// The image is smaller than the screen, so outside its 4 x 2 area convertFrame shows palette entry
// 0.
TEST(PixelLayout, MissingImageRowsAndColumnsShowPaletteEntryZero) {
    DisplayFrame frame;
    frame.setColor(0, 1, 2, 3);
    frame.setColor(9, 200, 100, 50);
    frame.image.create(4, 2);
    frame.image.fill(9);
    std::vector<uint8_t> buffer(static_cast<size_t>(320 * 4) * 240, 0);
    convertFrame(frame, PixelLayout::Xrgb8888, 1, buffer.data(), 320 * 4);
    // Column 3, row 1 is the last image pixel: entry 9, 200, 100, 50 = 0xC8, 0x64, 0x32. One
    // column right or one row down already shows entry 0, as does the far corner.
    EXPECT_EQ(readPixel(buffer, 320 * 4, 4, 3, 1), 0xFFC86432u);
    EXPECT_EQ(readPixel(buffer, 320 * 4, 4, 4, 1), 0xFF010203u);
    EXPECT_EQ(readPixel(buffer, 320 * 4, 4, 0, 2), 0xFF010203u);
    EXPECT_EQ(readPixel(buffer, 320 * 4, 4, 319, 239), 0xFF010203u);

    // With no image at all, the whole output is entry 0.
    frame.image.destroy();
    convertFrame(frame, PixelLayout::Xrgb8888, 1, buffer.data(), 320 * 4);
    EXPECT_EQ(readPixel(buffer, 320 * 4, 4, 0, 0), 0xFF010203u);
}

}  // namespace
