// PNG reader and the format-sniffing decodeImage on arbitrary bytes: whatever is accepted
// must be one whole picture within the limits, decodeImage must agree with parsePng, and an
// indexed picture must survive encodePng and a second parse unchanged.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "imagefiles/decoded_image.h"
#include "imagefiles/png_file.h"

namespace {

void checkWhole(const DecodedImage& image) {
    if (image.indexed.has_value() == image.rgba.has_value()) std::abort();
    if (image.kind.empty()) std::abort();
    if (image.indexed) {
        const IndexedImage& indexed = *image.indexed;
        if (indexed.width < 1 || indexed.height < 1 || indexed.width > PNG_MAX_DIMENSION ||
            indexed.height > PNG_MAX_DIMENSION || int64_t{indexed.width} * indexed.height > MAX_IMAGE_PIXELS) {
            std::abort();
        }
        if (indexed.pixels.size() != size_t(indexed.width) * size_t(indexed.height)) std::abort();
        if (image.colors.empty() || image.colors.size() > 256 || image.alpha.size() != image.colors.size()) std::abort();
        for (uint8_t p : indexed.pixels) {
            if (p >= image.colors.size()) std::abort();
        }
        return;
    }
    const RgbaImage& rgba = *image.rgba;
    if (rgba.width < 1 || rgba.height < 1 || int64_t{rgba.width} * rgba.height > MAX_IMAGE_PIXELS) std::abort();
    if (rgba.pixels.size() != size_t(rgba.width) * size_t(rgba.height) * 4) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const Result<DecodedImage> parsed = parsePng(bytes);
    const Result<DecodedImage> sniffed = decodeImage(bytes);
    if (!parsed) {
        if (parsed.reason().empty()) std::abort();
        if (hasPngSignature(bytes) && (sniffed || sniffed.reason() != parsed.reason())) std::abort();
        return 0;
    }
    checkWhole(*parsed);
    if (!sniffed || sniffed->kind != parsed->kind) std::abort();
    if (!parsed->indexed) {
        if (sniffed->rgba->pixels != parsed->rgba->pixels) std::abort();
        return 0;
    }
    if (sniffed->indexed->pixels != parsed->indexed->pixels || sniffed->colors != parsed->colors) std::abort();

    const IndexedImage& image = *parsed->indexed;
    const std::vector<uint8_t> written = encodePng(image, parsed->colors, image.colorKey);
    const Result<DecodedImage> back = parsePng(written);
    if (!back || !back->indexed) std::abort();
    if (back->indexed->width != image.width || back->indexed->pixels != image.pixels) std::abort();
    if (back->colors != parsed->colors || back->indexed->colorKey != image.colorKey) std::abort();
    return 0;
}
