// GIF decoder on arbitrary bytes: no crash, no out-of-bounds access, a result is always a
// whole image of the size its descriptor announced, the same bytes decode the same way
// again, and reading them from a file gives what reading them from memory gives.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz_support.h"
#include "imagefiles/gif_decoder.h"

namespace {

void checkWhole(const IndexedImage& image) {
    if (image.width < 1 || image.height < 1) std::abort();
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) std::abort();
    if (image.rowOffsets.size() != static_cast<size_t>(image.height)) std::abort();
    if (image.colorKey < -1 || image.colorKey > 255) std::abort();
}

bool same(const IndexedImage* a, const IndexedImage* b) {
    if ((a == nullptr) != (b == nullptr)) return false;
    return a == nullptr || (a->width == b->width && a->height == b->height && a->colorKey == b->colorKey &&
                            a->pixels == b->pixels);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GifDecoder decoder;  // reused like the editor's, so state left by a decode shows
    static DisplayFrame fromMemory;
    static DisplayFrame fromFile;
    const std::span<const uint8_t> bytes(data, size);

    for (int i = 0; i < 256; ++i) fromMemory.setColor(i, i, i, i);
    const auto image = decoder.decode(bytes, &fromMemory);
    if (image) checkWhole(*image);
    const auto again = decoder.decode(bytes, nullptr);
    if (!same(image.get(), again.get())) std::abort();

    // The file reader loads only entries 0-244; 245-255 keep the interface colours.
    for (int i = 0; i < 256; ++i) fromFile.setColor(i, i, i, i);
    const fuzz::InScratchFolder inScratch;
    fuzz::writeFile("in.gif", bytes);
    const auto fromDisk = decoder.decodeFile("in.gif", &fromFile);
    if (!same(image.get(), fromDisk.get())) std::abort();
    if (!std::equal(fromMemory.palette.begin(), fromMemory.palette.begin() + GIF_FILE_PALETTE_ENTRIES,
                    fromFile.palette.begin())) {
        std::abort();
    }
    for (int i = GIF_FILE_PALETTE_ENTRIES; i < 256; ++i) {
        if (fromFile.getColor(i) != Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)}) {
            std::abort();
        }
    }
    return 0;
}
