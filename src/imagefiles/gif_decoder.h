#pragma once
// GIF87a/GIF89a decoding into an IndexedImage, from memory or from a file.
//
// Every image of the stream is LZW-decoded (so a broken later frame still fails the file),
// but only the first one is kept. The image's colorKey is the transparent index of the
// last Graphic Control Extension in the stream (-1 when there is none or its flag is clear).
// Interlaced images keep their rows in stream order.
//
// Damaged input never reads or writes out of bounds, loops or allocates beyond one image:
// - LZW output past width x height is dropped; the image is still returned.
// - Data that ends early (end of the source, a zero-length sub-block before the end code,
//   a missing trailer) ends the decode; pixels not reached stay 0.
// - A first image of width or height 0, or larger than MAX_IMAGE_PIXELS, gives nothing;
//   later images of any size are decoded without being stored.
// - A colour table shorter than the palette range leaves the remaining entries black.
// - A code whose string chain loops (codes used before they were defined) ends the image's
//   decode with the pixels so far; its remaining sub-blocks are skipped.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "video/display_frame.h"
#include "video/indexed_image.h"

class ByteReader;

// Palette entries a decode loads: all of them for built-in (memory) images, and only
// 0-244 for a user's file so that the interface colours 245-255 survive.
inline constexpr int GIF_MEMORY_PALETTE_ENTRIES = 256;
inline constexpr int GIF_FILE_PALETTE_ENTRIES = 245;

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
    struct GifFile;

    std::unique_ptr<IndexedImage> decodeFrom(ByteReader& reader, DisplayFrame* palette, int paletteEntries);
    bool parseStream(ByteReader& reader, GifFile& gif);
    bool decodeImage(ByteReader& reader, GifFile& gif);

    std::unique_ptr<LzwState> lzw_;
};
