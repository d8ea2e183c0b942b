#include "video/indexed_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Copies a row skipping pixels equal to key (or, with a fill, writes the fill colour where the
// source is not key), eight pixels at a time: overlays, glyphs and sprites are mostly key or
// mostly opaque, so most words are skipped or written whole.
template <bool Filled>
void copyKeyedRow(uint8_t* dst, const uint8_t* src, size_t count, uint8_t key, uint8_t fill) {
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    const uint64_t keys = ones * key;
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, src + i, 8);
        const uint64_t diff = word ^ keys;  // zero bytes mark key pixels
        if (diff == 0) continue;
        if (((diff - ones) & ~diff & highs) == 0) {  // no zero byte: every pixel opaque
            if (Filled) {
                std::memset(dst + i, fill, 8);
            } else {
                std::memcpy(dst + i, &word, 8);
            }
            continue;
        }
        for (size_t k = i; k < i + 8; ++k) {
            if (src[k] != key) dst[k] = Filled ? fill : src[k];
        }
    }
    for (; i < count; ++i) {
        if (src[i] != key) dst[i] = Filled ? fill : src[i];
    }
}

}  // namespace

bool IndexedImage::create(int32_t w, int32_t h) {
    destroy();
    if (w < 1 || h < 1 || int64_t{w} * h > MAX_IMAGE_PIXELS) return false;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    rowOffsets.resize(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) rowOffsets[static_cast<size_t>(y)] = static_cast<uint32_t>(y) * static_cast<uint32_t>(w);
    width = w;
    height = h;
    colorKey = -1;
    return true;
}

void IndexedImage::destroy() {
    std::vector<uint32_t>().swap(rowOffsets);
    std::vector<uint8_t>().swap(pixels);
    width = 0;
    height = 0;
}

void IndexedImage::fill(int index) {
    if (!pixels.empty()) std::memset(pixels.data(), index & 255, pixels.size());
}

void IndexedImage::setPixel(int32_t x, int32_t y, int index) {
    if (empty() || x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[rowOffsets[static_cast<size_t>(y)] + static_cast<uint32_t>(x)] = static_cast<uint8_t>(index);
}

uint8_t IndexedImage::pixel(int32_t x, int32_t y) const {
    if (empty() || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[rowOffsets[static_cast<size_t>(y)] + static_cast<uint32_t>(x)];
}

void IndexedImage::drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int index) {
    const int64_t dx = std::llabs(int64_t{x1} - x0);
    const int64_t dy = std::llabs(int64_t{y1} - y0);
    const int32_t stepX = x0 <= x1 ? 1 : -1;
    const int32_t stepY = y0 <= y1 ? 1 : -1;
    const bool xMajor = dx >= dy;
    const int64_t major = xMajor ? dx : dy;
    const int64_t minor = xMajor ? dy : dx;
    if (major + 1 <= 1) return;
    int64_t error = 2 * minor - major;
    int64_t x = x0;
    int64_t y = y0;
    // Plot the current point, then step: max(dx, dy) points, the end point left out.
    for (int64_t i = 0; i < major; ++i) {
        if (x >= 0 && y >= 0 && x < width && y < height) setPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), index);
        if (error < 0) {
            error += 2 * minor;
        } else {
            error += 2 * (minor - major);
            if (xMajor) y += stepY; else x += stepX;
        }
        if (xMajor) x += stepX; else y += stepY;
    }
}

void IndexedImage::drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int index) {
    drawLine(left, top, right, top, index);
    drawLine(right, top, right, bottom, index);
    drawLine(right, bottom, left, bottom, index);
    drawLine(left, bottom, left, top, index);
}

void blit(const IndexedImage& source, IndexedImage& destination, int32_t dx, int32_t dy,
          int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t key, int32_t fillIndex,
          bool hflip, bool vflip, uint8_t paletteLine) {
    if (source.empty() || destination.empty()) return;
    if (key == KEY_FROM_SOURCE) key = source.colorKey;
    if (w == -1) w = source.width;
    if (h == -1) h = source.height;
    if (w < 1 || h < 1) return;

    // All window arithmetic in 64 bits so that extreme coordinates cannot overflow.
    const int64_t reqDx = dx, reqDy = dy, reqSx = sx, reqSy = sy;
    int64_t srcX = sx, srcY = sy, dstX = dx, dstY = dy;
    int64_t right = reqSx + w, bottom = reqSy + h;
    if (srcX < 0) { dstX -= srcX; srcX = 0; }
    if (srcY < 0) { dstY -= srcY; srcY = 0; }
    right = std::min<int64_t>(right, source.width);
    bottom = std::min<int64_t>(bottom, source.height);
    if (right - srcX < 1 || bottom - srcY < 1) return;
    int64_t dstRight = dstX + (right - srcX);
    int64_t dstBottom = dstY + (bottom - srcY);
    if (dstX < 0) { srcX -= dstX; dstX = 0; }
    if (dstY < 0) { srcY -= dstY; dstY = 0; }
    if (dstRight > destination.width) { right -= dstRight - destination.width; dstRight = destination.width; }
    if (dstBottom > destination.height) { bottom -= dstBottom - destination.height; dstBottom = destination.height; }
    const int64_t runW = right - srcX;
    const int64_t runH = bottom - srcY;
    if (runW < 1 || runH < 1 || dstRight - dstX < 1 || dstBottom - dstY < 1) return;

    // With a flip, destination column k right of the requested dx reads source column
    // reqSx + w - 1 - k. Positions that mirror outside the source are skipped.
    int64_t colStart = srcX, colStep = 1;
    if (hflip) { colStart = reqSx + w - 1 - (dstX - reqDx); colStep = -1; }
    int64_t rowStart = srcY, rowStep = 1;
    if (vflip) { rowStart = reqSy + h - 1 - (dstY - reqDy); rowStep = -1; }

    // Restrict the run to columns and rows whose mirrored source lies inside the source.
    int64_t c0 = 0, c1 = runW, r0 = 0, r1 = runH;
    if (hflip) {
        // source column = colStart - c must lie in [0, source.width)
        c0 = std::max<int64_t>(c0, colStart - (source.width - 1));
        c1 = std::min<int64_t>(c1, colStart + 1);
    }
    if (vflip) {
        r0 = std::max<int64_t>(r0, rowStart - (source.height - 1));
        r1 = std::min<int64_t>(r1, rowStart + 1);
    }
    if (c0 >= c1 || r0 >= r1) return;

    const uint8_t offset = static_cast<uint8_t>(paletteLine * 16);
    const bool keyed = key != KEY_NONE;
    const uint8_t keyValue = static_cast<uint8_t>(key & 255);
    const bool filled = fillIndex != NO_FILL;
    const uint8_t fillValue = static_cast<uint8_t>(fillIndex & 255);

    // Rows are width pixels apart; computed here rather than per row through row(), which
    // costs more than a glyph's row copy.
    const uint8_t* const srcPixels = source.pixels.data();
    uint8_t* const dstPixels = destination.pixels.data();
    const auto srcWidth = static_cast<size_t>(source.width);
    const auto dstWidth = static_cast<size_t>(destination.width);
    for (int64_t r = r0; r < r1; ++r) {
        const uint8_t* src = srcPixels + static_cast<size_t>(rowStart + rowStep * r) * srcWidth;
        uint8_t* dst = dstPixels + static_cast<size_t>(dstY + r) * dstWidth + dstX;
        if (!keyed && !filled && offset == 0 && colStep == 1) {
            std::memcpy(dst + c0, src + colStart + c0, static_cast<size_t>(c1 - c0));
            continue;
        }
        if (keyed && offset == 0 && colStep == 1) {
            const size_t count = static_cast<size_t>(c1 - c0);
            if (filled) {
                copyKeyedRow<true>(dst + c0, src + colStart + c0, count, keyValue, fillValue);
            } else {
                copyKeyedRow<false>(dst + c0, src + colStart + c0, count, keyValue, 0);
            }
            continue;
        }
        for (int64_t c = c0; c < c1; ++c) {
            const uint8_t value = static_cast<uint8_t>(src[colStart + colStep * c] + offset);
            if (keyed && value == keyValue) continue;
            dst[c] = filled ? fillValue : value;
        }
    }
}
