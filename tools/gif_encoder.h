#pragma once
// A small GIF89a writer for the artwork generator: one image, one global colour table,
// an optional transparent index, LZW-compressed pixel data.

#include <array>
#include <cstdint>
#include <vector>

struct GifPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;                    // width * height colour indices, row after row
    std::vector<std::array<uint8_t, 3>> colours;    // 2 to 256 entries; padded to a power of two
    int transparentIndex = -1;                      // -1: no Graphic Control Extension
};

// The complete GIF stream, trailer included. Empty when the picture is inconsistent
// (size, pixel count, table size, or a pixel outside the table).
std::vector<uint8_t> encodeGif(const GifPicture& picture);
