// BMP reader on arbitrary bytes; whatever it accepts must survive a write and a read back
// unchanged (pixels and the colour table entries the writer keeps).

#include <cstdint>
#include <cstdlib>
#include <span>

#include "imagefiles/bmp_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto contents = parseBmp(std::span<const uint8_t>(data, size));
    if (!contents) return 0;
    const IndexedImage& image = contents->image;
    if (image.width < 1 || image.height < 1 || image.width > BMP_MAX_DIMENSION || image.height > BMP_MAX_DIMENSION) {
        std::abort();
    }
    if (image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) std::abort();

    Palette palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
        palette[i] = PaletteEntry{contents->colors[i].red, contents->colors[i].green, contents->colors[i].blue, 255};
    }
    const std::vector<uint8_t> bytes = encodeBmp(image, palette, BmpPaletteMode::AllColours);
    const auto back = parseBmp(bytes);
    if (!back) std::abort();
    if (back->image.width != image.width || back->image.height != image.height) std::abort();
    if (back->image.pixels != image.pixels) std::abort();
    if (back->colors != contents->colors) std::abort();
    return 0;
}
