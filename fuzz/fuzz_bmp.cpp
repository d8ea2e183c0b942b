// BMP reader on arbitrary bytes: a refusal says why; an indexed bitmap it accepts must
// survive a write and a read back unchanged (pixels and the colour table entries the writer
// keeps); a truecolour one must be one whole RGBA picture; decodeImage must agree.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "imagefiles/bmp_file.h"
#include "imagefiles/decoded_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    // Both readers take the same bytes so that their verdicts can be compared.
    const auto contents = parseBmp(bytes);
    const Result<DecodedImage> decoded = decodeImage(bytes);
    if (!contents) {
        if (contents.reason().empty()) std::abort();
        // Input starting with the BM signature must be refused by decodeImage for the same reason;
        // other bytes may still decode as another format.
        if (size >= 2 && data[0] == 'B' && data[1] == 'M' && (decoded || decoded.reason() != contents.reason())) {
            std::abort();
        }
        return 0;
    }
    // Once parseBmp accepts, decodeImage must accept too and report the same kind.
    if (!decoded || decoded->kind != contents->kind) std::abort();

    if (contents->rgba) {
        const RgbaImage& rgba = *contents->rgba;
        // A truecolour result carries no indexed image and only comes from a 24- or 32-bit file.
        if (!contents->image.empty() || (contents->bits != 24 && contents->bits != 32)) std::abort();
        if (rgba.width < 1 || rgba.height < 1 || rgba.width > BMP_MAX_DIMENSION || rgba.height > BMP_MAX_DIMENSION) {
            std::abort();
        }
        // Four bytes a pixel: a 3 x 2 picture holds 24 bytes.
        if (rgba.pixels.size() != size_t(rgba.width) * size_t(rgba.height) * 4) std::abort();
        if (!decoded->rgba || decoded->rgba->pixels != rgba.pixels) std::abort();
        return 0;
    }

    const IndexedImage& image = contents->image;
    if (image.width < 1 || image.height < 1 || image.width > BMP_MAX_DIMENSION || image.height > BMP_MAX_DIMENSION) {
        std::abort();
    }
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) std::abort();
    // The colour table holds 1 to 2^bits entries; a 4-bit file has 1 to 16.
    if (contents->tableEntries < 1 || contents->tableEntries > (1 << contents->bits)) std::abort();
    if (!decoded->indexed || decoded->indexed->pixels != image.pixels) std::abort();
    // Every index must fit both the bit depth and the colour list decodeImage returned.
    for (uint8_t p : image.pixels) {
        if (p >= (1 << contents->bits) || p >= decoded->colors.size()) std::abort();
    }

    // The palette copies every parsed colour with full alpha, so the writer sees the whole table.
    Palette palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = PaletteEntry{contents->colors[i].red, contents->colors[i].green, contents->colors[i].blue, 255};
    }
    // Written with all colours, the reread table must equal the parsed one entry for entry.
    const std::vector<uint8_t> written = encodeBmp(image, palette, BmpPaletteMode::AllColours);
    const auto back = parseBmp(written);
    if (!back) std::abort();
    if (back->image.width != image.width || back->image.height != image.height) std::abort();
    if (back->image.pixels != image.pixels) std::abort();
    if (back->colors != contents->colors) std::abort();
    return 0;
}
