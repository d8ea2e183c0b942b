#pragma once
// Windows bitmaps. Read: uncompressed 1, 4 and 8 bits a pixel with a colour table (kept as
// indices) and 24 and 32 bits a pixel (kept as RGBA), rows bottom-up or top-down, behind a
// 40, 52, 56, 108 or 124-byte Windows info header or a 12-byte OS/2 one. Written: 8 bits a
// pixel, a 256-entry colour table, rows bottom-up. Pure parse/encode functions on bytes,
// file wrappers on top.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "imagefiles/rgba_image.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"

// Which display colours a written bitmap carries in its colour table.
enum class BmpPaletteMode {
    GenesisColours = 0,  // entries 0-64 as shown, 65-255 black (tile sheets)
    AllColours = 1,      // all 256 entries (screenshots)
};

inline constexpr uint32_t BMP_HEADER_SIZE = 54;       // file header + 40-byte info header
inline constexpr uint32_t BMP_PIXEL_OFFSET = 1078;    // header + 256 colour-table entries
inline constexpr int32_t BMP_MAX_DIMENSION = 65535;   // width and height are written in 16 bits

struct BmpContents {
    IndexedImage image;              // the indices of a 1, 4 or 8-bit file; empty for truecolour
    std::array<Rgb, 256> colors{};   // the colour table of an indexed file (see parseBmp)
    int32_t tableEntries = 0;        // entries the file says its table holds; 0 for truecolour
    int32_t bits = 0;                // bits a pixel: 1, 4, 8, 24 or 32
    std::optional<RgbaImage> rgba;   // the pixels of a 24 or 32-bit file
    std::string kind;                // what was read, e.g. "indexed bmp, 4 bits"
};

// Parses a bitmap of the kinds above. Indexed files: entries 0 to 2^bits - 1 of colors are
// read from the table's start whatever its real length (bytes past the end of the data read
// as 0), the rest stay black; tableEntries is the file's colours-used field when it lies in
// 1..2^bits, else 2^bits. Alpha is 255 except in 32-bit BITFIELDS files whose header (56,
// 108 or 124 bytes) has an alpha mask, and there too when every pixel's alpha is 0 (writers
// that leave the byte unused).
// A Failure names what was refused: compressed (RLE4/RLE8/...) and 16-bit files, other
// header sizes, widths or heights of 0 or above 65535, more than MAX_IMAGE_PIXELS pixels,
// pixel rows that end early (the last row's padding may be missing). Quirks kept from the
// first reader: only the low 16 bits of the pixel-data offset count, and an offset of 0
// means "right after a full colour table".
Result<BmpContents> parseBmp(std::span<const uint8_t> data);

// The file bytes for the image with the colour table of the mode. Empty when the image is
// empty or wider or taller than 65535 pixels.
std::vector<uint8_t> encodeBmp(const IndexedImage& image, const Palette& palette, BmpPaletteMode mode);

// Reads an indexed bitmap from fileName; on success replaces the slot's image and sets the
// display entries the file's pixels can name (0-1, 0-15 or 0-244; 245-255 never change) from
// its colour table. Truecolour files are refused here (their colours need matching to the
// palette first). On failure slot and palette are left as they were.
bool readBmp(const std::string& fileName, std::unique_ptr<IndexedImage>& slot, DisplayFrame& display);

// Writes the whole file or nothing (temporary file, then rename). False when the image
// cannot be encoded or the file cannot be written.
bool writeBmp(const std::string& fileName, const IndexedImage& image, const DisplayFrame& display,
              BmpPaletteMode mode);
