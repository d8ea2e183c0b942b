/*
 * Chooses the format of a saved picture from its file name. A name ending in .png, in any case,
 * gets an indexed PNG built from the first colours of the palette. Every other name goes to the
 * BMP encoder with the chosen palette mode.
 */
#include "imagefiles/picture_file.h"

#include <algorithm>
#include <cctype>

#include "imagefiles/png_file.h"

bool namesPng(std::string_view fileName) {
    constexpr std::string_view extension = ".png";
    if (fileName.size() < extension.size()) return false;
    const std::string_view tail = fileName.substr(fileName.size() - extension.size());
    // Only the letters of the name are folded to lower case, so ".PNG" and ".Png" both match the
    // lower-case extension.
    return std::equal(tail.begin(), tail.end(), extension.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::vector<uint8_t> encodePicture(std::string_view fileName, const IndexedImage& image, const Palette& palette,
                                   const PictureColours& colours) {
    if (!namesPng(fileName)) return encodeBmp(image, palette, colours.bmpMode);
    std::vector<Rgb> entries;
    // The entry count is clamped to between 1 and the palette size. With a 256-entry palette, a
    // pngEntries of 0 still writes one colour and 300 writes 256.
    const int count = std::clamp(colours.pngEntries, 1, static_cast<int>(palette.size()));
    for (int i = 0; i < count; ++i) {
        const PaletteEntry& e = palette[static_cast<size_t>(i)];
        entries.push_back(Rgb{e.red, e.green, e.blue});
    }
    return encodePng(image, entries, colours.transparentIndex);
}
