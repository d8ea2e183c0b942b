#pragma once
// 8-bit palette-indexed images and the drawing operations everything on screen goes through.

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int KEY_FROM_SOURCE = -1;  // key argument: use the source image's colorKey
inline constexpr int KEY_NONE = -2;         // key argument: no transparency
inline constexpr int NO_FILL = -1;          // fill argument: write the source values

// Largest image we agree to allocate (64 Mi pixels); anything bigger comes from a broken file.
inline constexpr int64_t MAX_IMAGE_PIXELS = int64_t{1} << 26;

struct IndexedImage {
    std::vector<uint32_t> rowOffsets;  // rowOffsets[y] == y * width
    std::vector<uint8_t> pixels;       // row after row, no padding
    int32_t width = 0;
    int32_t height = 0;
    int32_t colorKey = -1;  // transparent index for KEY_FROM_SOURCE; -1 keys out index 255

    IndexedImage() = default;
    IndexedImage(int32_t w, int32_t h) { create(w, h); }

    // Allocates a cleared image. Returns false (and leaves the image empty) for sizes
    // below 1 or above MAX_IMAGE_PIXELS.
    bool create(int32_t w, int32_t h);
    void destroy();
    bool empty() const { return width < 1 || height < 1; }

    void fill(int index);
    void setPixel(int32_t x, int32_t y, int index);
    // The pixel at (x, y); 0 outside the image.
    uint8_t pixel(int32_t x, int32_t y) const;
    uint8_t* row(int32_t y) { return pixels.data() + rowOffsets[static_cast<size_t>(y)]; }
    const uint8_t* row(int32_t y) const { return pixels.data() + rowOffsets[static_cast<size_t>(y)]; }

    // Bresenham line that leaves out its end point.
    void drawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int index);
    // Closed outline with both corners included.
    void drawRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int index);
};

// Copies a w x h rectangle from (sx, sy) of source to (dx, dy) of destination, clipped to
// both images. w or h of -1 means the source's full size. The palette line is added to each
// value (mod 256) before the key test; flips mirror the requested rectangle.
void blit(const IndexedImage& source, IndexedImage& destination, int32_t dx, int32_t dy,
          int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t key, int32_t fillIndex,
          bool hflip = false, bool vflip = false, uint8_t paletteLine = 0);
