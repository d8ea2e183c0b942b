#pragma once
// Windows bitmaps of one kind: uncompressed, 8 bits a pixel, a 256-entry colour table and
// rows stored bottom-up. Pure parse/encode functions on bytes, file wrappers on top.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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
    IndexedImage image;
    std::array<Rgb, 256> colors{};  // the 256 entries found from offset 54
};

// Parses an 8-bit uncompressed bottom-up bitmap. Nothing for anything else, including
// top-down, compressed, zero-sized or larger-than-65535 images, and for files whose pixel
// rows end early. Colour-table bytes past the end of the data read as 0 (a small file with
// a short table).
std::optional<BmpContents> parseBmp(std::span<const uint8_t> data);

// The file bytes for the image with the colour table of the mode. Empty when the image is
// empty or wider or taller than 65535 pixels.
std::vector<uint8_t> encodeBmp(const IndexedImage& image, const Palette& palette, BmpPaletteMode mode);

// Reads fileName; on success replaces the slot's image and sets display entries 0-244 from
// the colour table (245-255 never change). On failure slot and palette are left as they were.
bool readBmp(const std::string& fileName, std::unique_ptr<IndexedImage>& slot, DisplayFrame& display);

// Writes the whole file or nothing (temporary file, then rename). False when the image
// cannot be encoded or the file cannot be written.
bool writeBmp(const std::string& fileName, const IndexedImage& image, const DisplayFrame& display,
              BmpPaletteMode mode);
