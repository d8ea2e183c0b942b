#include "imagefiles/bmp_file.h"

#include <cstring>

#include "common/file_reader.h"
#include "common/file_writer.h"

namespace {

// File layout (little-endian): 0 "BM", 2 file size, 10 pixel-data offset, 14 info header
// size (40), 18 width, 22 height (positive: bottom-up), 26 planes, 28 bits a pixel,
// 30 compression, 54 colour table of 256 x (blue, green, red, 0), then the rows.
constexpr size_t OFFSET_FILE_SIZE = 2;
constexpr size_t OFFSET_PIXEL_DATA = 10;
constexpr size_t OFFSET_INFO_SIZE = 14;
constexpr size_t OFFSET_WIDTH = 18;
constexpr size_t OFFSET_HEIGHT = 22;
constexpr size_t OFFSET_PLANES = 26;
constexpr size_t OFFSET_BITS = 28;
constexpr size_t OFFSET_COMPRESSION = 30;
constexpr uint8_t INFO_HEADER_SIZE = 40;
constexpr int GENESIS_TABLE_ENTRIES = 65;  // entries 0-64 kept by GenesisColours
constexpr int USER_PALETTE_ENTRIES = 245;  // entries a user's file may change

uint16_t readU16(std::span<const uint8_t> data, size_t at) {
    return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}

uint32_t readU32(std::span<const uint8_t> data, size_t at) {
    return static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
           (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
}

void writeU16(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void writeU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Rows are padded to a multiple of 4 bytes.
uint32_t rowPadding(int32_t width) { return static_cast<uint32_t>((4 - width % 4) % 4); }

}  // namespace

std::optional<BmpContents> parseBmp(std::span<const uint8_t> data) {
    if (data.size() < BMP_HEADER_SIZE) return std::nullopt;
    if (data[0] != 'B' || data[1] != 'M') return std::nullopt;
    uint32_t pixelOffset = readU16(data, OFFSET_PIXEL_DATA);  // only the low 16 bits count
    if (pixelOffset == 0) pixelOffset = BMP_PIXEL_OFFSET;
    // Only the low bytes of these fields are tested, so odd high bytes pass.
    if (data[OFFSET_INFO_SIZE] != INFO_HEADER_SIZE) return std::nullopt;
    if (data[OFFSET_PLANES] != 1 || data[OFFSET_BITS] != 8) return std::nullopt;
    if (readU32(data, OFFSET_COMPRESSION) != 0) return std::nullopt;
    // A negative height means top-down rows; that and sizes past 16 bits are refused
    // rather than misread.
    const uint32_t width = readU32(data, OFFSET_WIDTH);
    const uint32_t height = readU32(data, OFFSET_HEIGHT);
    if (width < 1 || width > BMP_MAX_DIMENSION || height < 1 || height > BMP_MAX_DIMENSION) return std::nullopt;

    // Every row's pixels must be in the data before anything is allocated; the last row's
    // padding may be missing.
    const uint64_t stride = uint64_t{width} + rowPadding(static_cast<int32_t>(width));
    if (uint64_t{pixelOffset} + stride * (height - 1) + width > data.size()) return std::nullopt;

    BmpContents contents;
    if (!contents.image.create(static_cast<int32_t>(width), static_cast<int32_t>(height))) return std::nullopt;
    // All 256 entries are read from offset 54 whatever the table's real length; bytes past
    // the end of the data read as 0.
    for (size_t i = 0; i < 256; ++i) {
        uint8_t entry[4] = {0, 0, 0, 0};
        const size_t at = BMP_HEADER_SIZE + 4 * i;
        for (size_t k = 0; k < 3 && at + k < data.size(); ++k) entry[k] = data[at + k];
        contents.colors[i] = Rgb{entry[2], entry[1], entry[0]};
    }
    for (uint32_t stored = 0; stored < height; ++stored) {
        const int32_t y = static_cast<int32_t>(height - 1 - stored);
        std::memcpy(contents.image.row(y), data.data() + pixelOffset + stride * stored, width);
    }
    return contents;
}

std::vector<uint8_t> encodeBmp(const IndexedImage& image, const Palette& palette, BmpPaletteMode mode) {
    if (image.empty() || image.width > BMP_MAX_DIMENSION || image.height > BMP_MAX_DIMENSION) return {};
    const uint32_t width = static_cast<uint32_t>(image.width);
    const uint32_t height = static_cast<uint32_t>(image.height);
    const uint32_t stride = width + rowPadding(image.width);
    const uint64_t fileSize = uint64_t{stride} * height + BMP_PIXEL_OFFSET;

    // Fields written as 0 (reserved, compression, image size, resolutions, colour counts)
    // are left as the zero bytes of the buffer.
    std::vector<uint8_t> out(static_cast<size_t>(fileSize), 0);
    out[0] = 'B';
    out[1] = 'M';
    writeU32(out, OFFSET_FILE_SIZE, static_cast<uint32_t>(fileSize));
    writeU32(out, OFFSET_PIXEL_DATA, BMP_PIXEL_OFFSET);
    writeU32(out, OFFSET_INFO_SIZE, INFO_HEADER_SIZE);
    writeU32(out, OFFSET_WIDTH, width);
    writeU32(out, OFFSET_HEIGHT, height);
    writeU16(out, OFFSET_PLANES, 1);
    writeU16(out, OFFSET_BITS, 8);
    for (size_t i = 0; i < 256; ++i) {
        const bool kept = mode == BmpPaletteMode::AllColours || i < GENESIS_TABLE_ENTRIES;
        const PaletteEntry color = kept ? palette[i] : PaletteEntry{0, 0, 0, 0};
        const size_t at = BMP_HEADER_SIZE + 4 * i;
        out[at] = color.blue;
        out[at + 1] = color.green;
        out[at + 2] = color.red;
    }
    for (uint32_t stored = 0; stored < height; ++stored) {
        const int32_t y = static_cast<int32_t>(height - 1 - stored);
        std::memcpy(out.data() + BMP_PIXEL_OFFSET + size_t{stride} * stored, image.row(y), width);
    }
    return out;
}

bool readBmp(const std::string& fileName, std::unique_ptr<IndexedImage>& slot, DisplayFrame& display) {
    const Result<std::vector<uint8_t>> bytes = readFile(fileName);
    if (!bytes) return false;
    std::optional<BmpContents> contents = parseBmp(*bytes);
    if (!contents) return false;
    slot = std::make_unique<IndexedImage>(std::move(contents->image));
    for (int i = 0; i < USER_PALETTE_ENTRIES; ++i) {
        const Rgb& c = contents->colors[static_cast<size_t>(i)];
        display.setColor(i, c.red, c.green, c.blue);
    }
    return true;
}

bool writeBmp(const std::string& fileName, const IndexedImage& image, const DisplayFrame& display,
              BmpPaletteMode mode) {
    const std::vector<uint8_t> bytes = encodeBmp(image, display.palette, mode);
    if (bytes.empty()) return false;
    return writeFile(fileName, bytes).ok();
}
