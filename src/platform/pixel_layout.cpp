/*
 * Converts the palette-indexed display frame into 16- or 32-bit screen pixels. detectPixelLayout
 * names the layout from a format's masks, and convertPixel turns one palette entry into that
 * layout. convertFrame applies convertPixel once per palette entry into a 256-value table.
 * convertRows then expands each frame index through that table, scaled, into the caller's buffer.
 */
#include "platform/pixel_layout.h"

#include <array>
#include <cstring>

int bytesPerPixel(PixelLayout layout) {
    switch (layout) {
    case PixelLayout::Bgr565:
    case PixelLayout::Rgb565:
        return 2;
    case PixelLayout::Xbgr8888:
    case PixelLayout::Xrgb8888:
        return 4;
    case PixelLayout::None:
        break;
    }
    // None gives 0, which makes convertFrame write nothing.
    return 0;
}

uint32_t convertPixel(PixelLayout layout, const PaletteEntry& entry) {
    const uint32_t r = entry.red;
    const uint32_t g = entry.green;
    const uint32_t b = entry.blue;
    switch (layout) {
    case PixelLayout::Bgr565:
        return (b >> 3) << 11 | (g >> 2) << 5 | (r >> 3);
    case PixelLayout::Rgb565:
        // 565 keeps the top 5, 6 and 5 bits of each channel. Red 255, green 128, blue 0 gives 31
        // << 11 | 32 << 5 = 0xFC00.
        return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case PixelLayout::Xbgr8888:
        // The top byte is always 255, so formats that read it as alpha see an opaque pixel.
        return r | g << 8 | b << 16 | 255u << 24;
    case PixelLayout::Xrgb8888:
        return b | g << 8 | r << 16 | 255u << 24;
    case PixelLayout::None:
        break;
    }
    return 0;
}

namespace {

// Number of zero bits below the lowest set bit; 32 for an empty mask.
int maskShift(uint32_t mask) {
    if (mask == 0) return 32;
    int shift = 0;
    // For example, 0xF800 gives 11 and 0x07E0 gives 5.
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

int detectPixelLayout(int bitsPerPixel, uint32_t redMask, uint32_t greenMask, uint32_t blueMask,
                      PixelLayout& layout) {
    // Only the lowest set bit of each mask is compared, not its width. layout is left unchanged
    // whenever the result is non-zero.
    const int r = maskShift(redMask);
    const int g = maskShift(greenMask);
    const int b = maskShift(blueMask);
    if (bitsPerPixel == 16) {
        if (r == 0 && g == 5 && b == 11) {
            layout = PixelLayout::Bgr565;
            return 0;
        }
        if (r == 11 && g == 5 && b == 0) {
            layout = PixelLayout::Rgb565;
            return 0;
        }
        return 80;
    }
    if (bitsPerPixel == 32) {
        if (r == 0 && g == 8 && b == 16) {
            layout = PixelLayout::Xbgr8888;
            return 0;
        }
        if (r == 16 && g == 8 && b == 0) {
            layout = PixelLayout::Xrgb8888;
            return 0;
        }
        return 81;
    }
    return 82;
}

namespace {

template <typename Pixel>
void convertRows(const DisplayFrame& frame, const std::array<uint32_t, 256>& lookup, int scale, uint8_t* pixels,
                 int pitch) {
    const int32_t imageWidth = frame.image.width < SCREEN_WIDTH ? frame.image.width : SCREEN_WIDTH;
    const int32_t imageHeight = frame.image.height < SCREEN_HEIGHT ? frame.image.height : SCREEN_HEIGHT;
    const size_t rowBytes = sizeof(Pixel) * static_cast<size_t>(SCREEN_WIDTH * scale);
    for (int32_t y = 0; y < SCREEN_HEIGHT; ++y) {
        // Each frame row becomes scale output rows starting here. pixels must hold SCREEN_HEIGHT *
        // scale rows, pitch bytes apart, each at least rowBytes long.
        uint8_t* out = pixels + static_cast<ptrdiff_t>(y) * scale * pitch;
        // Rows past a smaller image, or any row of an image with zero width, read as index 0.
        const uint8_t* in = y < imageHeight && imageWidth > 0 ? frame.image.row(y) : nullptr;
        for (int32_t x = 0; x < SCREEN_WIDTH; ++x) {
            const uint8_t index = in != nullptr && x < imageWidth ? in[x] : 0;
            const Pixel value = static_cast<Pixel>(lookup[index]);
            for (int k = 0; k < scale; ++k) {
                // memcpy also accepts pitches that leave rows unaligned. With scale 2, source x =
                // 3 fills output pixels 6 and 7.
                std::memcpy(out + sizeof(Pixel) * static_cast<size_t>(x * scale + k), &value, sizeof(Pixel));
            }
        }
        // The other rows of the block repeat the first.
        for (int k = 1; k < scale; ++k) std::memcpy(out + static_cast<ptrdiff_t>(k) * pitch, out, rowBytes);
    }
}

}  // namespace

void convertFrame(const DisplayFrame& frame, PixelLayout layout, int scale, uint8_t* pixels, int pitch) {
    if (pixels == nullptr || scale < 1) return;
    // One conversion per palette entry, then one table look-up per pixel.
    std::array<uint32_t, 256> lookup{};
    // Reads all 256 palette entries, so any 8-bit index has a value.
    for (size_t i = 0; i < lookup.size(); ++i) lookup[i] = convertPixel(layout, frame.palette[i]);
    if (bytesPerPixel(layout) == 2) {
        convertRows<uint16_t>(frame, lookup, scale, pixels, pitch);
    } else if (bytesPerPixel(layout) == 4) {
        convertRows<uint32_t>(frame, lookup, scale, pixels, pitch);
    }
}
