#pragma once
// GIF87a/GIF89a decoding into an IndexedImage, from memory or from a file.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "video/display_frame.h"
#include "video/indexed_image.h"

class GifDecoder {
public:
    GifDecoder();
    ~GifDecoder();
    GifDecoder(const GifDecoder&) = delete;
    GifDecoder& operator=(const GifDecoder&) = delete;

    // The first image of the stream, or nothing. With a palette, entries 0-255 take the
    // image's colour table (built-in images come from memory).
    std::unique_ptr<IndexedImage> decode(std::span<const uint8_t> data, DisplayFrame* palette);
    // The same from a user's file; only entries 0-244 change, so interface colours survive.
    std::unique_ptr<IndexedImage> decodeFile(const std::string& fileName, DisplayFrame* palette);

private:
    struct LzwState;
    std::unique_ptr<LzwState> lzw_;
};
