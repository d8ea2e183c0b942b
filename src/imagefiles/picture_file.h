#pragma once
// The bytes of a picture the editor saves: a PNG when the file name ends in ".png" (in any
// case), a BMP otherwise.

#include <cstdint>
#include <string_view>
#include <vector>

#include "imagefiles/bmp_file.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"

// Which colours the file carries.
struct PictureColours {
    BmpPaletteMode bmpMode = BmpPaletteMode::AllColours;  // a BMP's 256-entry table
    int pngEntries = 256;       // a PNG's palette: the first pngEntries entries as shown
    int transparentIndex = -1;  // a PNG entry made fully transparent (none when -1)
};

bool namesPng(std::string_view fileName);

// Empty when the picture cannot be encoded (empty, or larger than the format holds).
std::vector<uint8_t> encodePicture(std::string_view fileName, const IndexedImage& image, const Palette& palette,
                                   const PictureColours& colours);
