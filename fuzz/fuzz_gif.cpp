// GIF decoder on arbitrary bytes from memory: no crash, no out-of-bounds access, and a
// result is always a whole image of the size its descriptor announced.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "imagefiles/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GifDecoder decoder;  // reused like the editor's, so state left by a decode shows
    static DisplayFrame display;
    const std::span<const uint8_t> bytes(data, size);

    const auto image = decoder.decode(bytes, &display);
    if (image) {
        if (image->width < 1 || image->height < 1) std::abort();
        if (image->pixels.size() != static_cast<size_t>(image->width) * static_cast<size_t>(image->height)) std::abort();
        if (image->rowOffsets.size() != static_cast<size_t>(image->height)) std::abort();
        if (image->colorKey < -1 || image->colorKey > 255) std::abort();
    }
    // The same bytes decode the same way a second time, whatever the decoder kept.
    const auto again = decoder.decode(bytes, nullptr);
    if ((image == nullptr) != (again == nullptr)) std::abort();
    if (image && (image->pixels != again->pixels || image->colorKey != again->colorKey)) std::abort();
    return 0;
}
