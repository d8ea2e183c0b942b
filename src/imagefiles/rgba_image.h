#pragma once
// Truecolour pixels as the image readers deliver them: red, green, blue, alpha bytes, row
// after row from the top, no padding.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "video/indexed_image.h"

struct RgbaImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // 4 bytes a pixel

    // Allocates a cleared (transparent black) image. False, and the image left empty, for
    // sizes below 1 or above MAX_IMAGE_PIXELS.
    bool create(int32_t w, int32_t h) {
        width = 0;
        height = 0;
        pixels.clear();
        if (w < 1 || h < 1 || int64_t{w} * h > MAX_IMAGE_PIXELS) return false;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        width = w;
        height = h;
        return true;
    }
    bool empty() const { return width < 1 || height < 1; }

    // The four bytes of pixel (x, y); the caller keeps x and y inside the image.
    uint8_t* at(int32_t x, int32_t y) { return pixels.data() + offset(x, y); }
    const uint8_t* at(int32_t x, int32_t y) const { return pixels.data() + offset(x, y); }

private:
    size_t offset(int32_t x, int32_t y) const {
        return (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    }
};
