/*
 * Reads Windows bitmaps into indices or RGBA, and writes 8-bit indexed bitmaps. readHeader checks
 * the file and info headers and settles what later steps need: width, positive height, row order,
 * bits, where the table and pixels start, and how many table entries count. parseBmp first checks
 * that every pixel row lies in the data. It then unpacks indexed rows or converts 24 and 32-bit
 * pixels, using ChannelMask for BITFIELDS. encodeBmp builds a bottom-up 8-bit file with a
 * 256-entry table, and readBmp and writeBmp tie these to files and the display palette.
 */
#include "imagefiles/bmp_file.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/bytes.h"
#include "common/file_reader.h"
#include "common/file_writer.h"

namespace {

// File header (little-endian): 0 "BM", 2 file size, 10 pixel-data offset, 14 info header
// size. Windows info header: 18 width, 22 height (negative: rows top-down), 26 planes,
// 28 bits a pixel, 30 compression, 46 colours used, 54 red/green/blue/alpha masks (in the
// 52 to 124-byte headers; a 40-byte header with BITFIELDS has red, green, blue after it).
// OS/2 info header (12 bytes): 18 width, 20 height (16 bits each), 22 planes, 24 bits.
// The colour table follows the info header: 4 bytes an entry (blue, green, red, 0), 3 for
// OS/2. Rows are padded to a multiple of 4 bytes; pixels of fewer than 8 bits fill a byte
// from its high bits.
constexpr int64_t OFFSET_PIXEL_DATA = 10;
constexpr int64_t OFFSET_INFO_SIZE = 14;
constexpr int64_t OFFSET_WIDTH = 18;
constexpr int64_t OFFSET_HEIGHT = 22;
constexpr int64_t OFFSET_PLANES = 26;
constexpr int64_t OFFSET_BITS = 28;
constexpr int64_t OFFSET_COMPRESSION = 30;
constexpr int64_t OFFSET_COLORS_USED = 46;
constexpr int64_t OFFSET_MASKS = 54;
constexpr int64_t OS2_OFFSET_WIDTH = 18;
constexpr int64_t OS2_OFFSET_HEIGHT = 20;
constexpr int64_t OS2_OFFSET_PLANES = 22;
constexpr int64_t OS2_OFFSET_BITS = 24;
constexpr uint32_t OS2_INFO_SIZE = 12;
constexpr uint32_t INFO_HEADER_SIZE = 40;
constexpr uint32_t COMPRESSION_NONE = 0;
constexpr uint32_t COMPRESSION_BITFIELDS = 3;
constexpr int GENESIS_TABLE_ENTRIES = 65;  // entries 0-64 kept by GenesisColours

// Rows are padded to a multiple of 4 bytes.
uint32_t rowPadding(int32_t width) { return static_cast<uint32_t>((4 - width % 4) % 4); }

// Gives a refused compression code a readable name for the failure text; unlisted codes show as
// their number.
std::string compressionName(uint32_t compression) {
    switch (compression) {
        case 1: return "rle8";
        case 2: return "rle4";
        case 3: return "bitfields";
        case 4: return "jpeg";
        case 5: return "png";
        case 6: return "alpha bitfields";
        default: return "type " + std::to_string(compression);
    }
}

// One channel of a 32-bit BITFIELDS pixel: a contiguous mask of any width, scaled to 8 bits.
struct ChannelMask {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // Returns nullopt when the set bits are not contiguous. 0xF0 has shift 4, 4 bits and top bit
    // 8, which agree; 0xF1 has shift 0, 5 bits and top bit 8, which do not. A zero mask is
    // accepted and reads as 0.
    static std::optional<ChannelMask> from(uint32_t mask) {
        ChannelMask channel;
        channel.mask = mask;
        if (mask == 0) return channel;
        channel.shift = std::countr_zero(mask);
        channel.bits = std::popcount(mask);
        if (channel.shift + channel.bits != 32 - std::countl_zero(mask)) return std::nullopt;  // holes
        return channel;
    }
    uint8_t read(uint32_t pixel) const {
        if (mask == 0) return 0;
        const uint32_t value = (pixel & mask) >> shift;
        // Wide channels keep their top 8 bits, and narrow ones are scaled so their maximum becomes
        // 255: a 5-bit value of 31 gives 255, and 16 gives 131.
        if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
        return static_cast<uint8_t>(value * 255 / ((1u << bits) - 1));
    }
};

// The header reduced to what parseBmp needs; entrySize is 4 for Windows table entries and 3 for
// OS/2 ones.
struct Header {
    bool os2 = false;
    uint32_t infoSize = 0;
    int64_t width = 0;
    int64_t height = 0;  // positive
    bool topDown = false;
    int bits = 0;
    uint32_t compression = COMPRESSION_NONE;
    // Offset of the colour table: right after the info header, or 12 bytes later for a 40-byte
    // BITFIELDS header.
    int64_t tableStart = 0;
    int entrySize = 4;
    int64_t pixelOffset = 0;
    // Entries the file claims, 0 for truecolour; parseBmp still reads a full table of 2^bits
    // entries.
    int32_t tableEntries = 0;
};

Result<Header> readHeader(std::span<const uint8_t> data) {
    if (!fits(data, 0, 2) || data[0] != 'B' || data[1] != 'M') return fail("not a bmp file");
    if (!fits(data, OFFSET_INFO_SIZE, 4)) return fail("truncated bmp header");
    Header h;
    h.infoSize = readLE32(data, OFFSET_INFO_SIZE);
    switch (h.infoSize) {
        case OS2_INFO_SIZE: h.os2 = true; break;
        case 40: case 52: case 56: case 108: case 124: break;
        default: return fail("bmp info headers of " + std::to_string(h.infoSize) + " bytes are not supported");
    }
    // Width, height and the other fields are read only after the declared info size is known to
    // lie in the data.
    if (!fits(data, OFFSET_INFO_SIZE, h.infoSize)) return fail("truncated bmp header");
    int planes = 0;
    if (h.os2) {
        h.width = readLE16(data, OS2_OFFSET_WIDTH);
        h.height = readLE16(data, OS2_OFFSET_HEIGHT);
        planes = readLE16(data, OS2_OFFSET_PLANES);
        h.bits = readLE16(data, OS2_OFFSET_BITS);
        h.entrySize = 3;
    } else {
        // Windows fields are signed 32-bit, so a negative height can mark top-down rows; the cast
        // keeps that sign.
        h.width = static_cast<int32_t>(readLE32(data, OFFSET_WIDTH));
        h.height = static_cast<int32_t>(readLE32(data, OFFSET_HEIGHT));
        planes = readLE16(data, OFFSET_PLANES);
        h.bits = readLE16(data, OFFSET_BITS);
        h.compression = readLE32(data, OFFSET_COMPRESSION);
    }
    if (h.height < 0) {
        h.topDown = true;
        h.height = -h.height;
    }
    if (planes != 1) return fail("bitmaps with " + std::to_string(planes) + " planes are not supported");
    const bool indexed = h.bits == 1 || h.bits == 4 || h.bits == 8;
    if (!indexed && h.bits != 24 && h.bits != 32) {
        return fail(std::to_string(h.bits) + "-bit bitmaps are not supported");
    }
    // BITFIELDS is accepted only with 32 bits; any other compression, including BITFIELDS at 24
    // bits, is refused.
    const bool bitfields = h.compression == COMPRESSION_BITFIELDS && h.bits == 32;
    if (h.compression != COMPRESSION_NONE && !bitfields) {
        return fail("compressed (" + compressionName(h.compression) + ") bitmaps are not supported");
    }
    if (h.width < 1 || h.width > BMP_MAX_DIMENSION || h.height < 1 || h.height > BMP_MAX_DIMENSION) {
        return fail("bitmap size " + std::to_string(h.width) + " x " + std::to_string(h.height) + " is out of range");
    }
    // Both sides are at most 65535 here, so the product fits easily in 64 bits.
    if (h.width * h.height > MAX_IMAGE_PIXELS) {
        return fail("bitmap of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                    " pixels is larger than " + std::to_string(MAX_IMAGE_PIXELS) + " pixels");
    }
    h.tableStart = OFFSET_INFO_SIZE + h.infoSize;
    // A 40-byte header has no mask fields, so the three masks sit at 54, in front of the table;
    // longer headers hold them inside.
    if (bitfields && h.infoSize == INFO_HEADER_SIZE) {
        h.tableStart += 12;  // red, green and blue masks after the header
        if (!fits(data, OFFSET_MASKS, 12)) return fail("truncated bmp header");
    }
    const int64_t fullTable = indexed ? (int64_t{1} << h.bits) : 0;
    h.pixelOffset = readLE16(data, OFFSET_PIXEL_DATA);  // only the low 16 bits count
    // For an 8-bit Windows file this gives 54 + 256 * 4 = 1078.
    if (h.pixelOffset == 0) h.pixelOffset = h.tableStart + fullTable * h.entrySize;
    if (indexed) {
        const uint32_t used = h.os2 ? 0 : readLE32(data, OFFSET_COLORS_USED);
        // A colours-used value of 0, or one beyond the full table, means the full table: 8 bits
        // with 300 gives 256.
        h.tableEntries = static_cast<int32_t>(used >= 1 && used <= fullTable ? used : fullTable);
    }
    return h;
}

// Unpacks one stored row of an indexed file.
void readIndexedRow(const uint8_t* stored, int bits, int64_t width, uint8_t* out) {
    if (bits == 8) {
        std::memcpy(out, stored, static_cast<size_t>(width));
        return;
    }
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int64_t x = 0; x < width; ++x) {
        // Pixels fill a byte from its high bits. At 4 bits, x 0 shifts by 4 and x 1 by 0; at 1
        // bit, x 0 shifts by 7.
        const int shift = 8 - bits * static_cast<int>(x % perByte + 1);
        out[x] = static_cast<uint8_t>((stored[x / perByte] >> shift) & mask);
    }
}

}  // namespace

Result<BmpContents> parseBmp(std::span<const uint8_t> data) {
    Result<Header> read = readHeader(data);
    if (!read) return fail(read.reason());
    const Header& h = *read;

    // Every row's pixels must be in the data before anything is allocated; the last row's
    // padding may be missing.
    const int64_t rowBytes = (h.width * h.bits + 7) / 8;
    const int64_t stride = (h.width * h.bits + 31) / 32 * 4;
    // For width 10 at 4 bits, a row holds 5 bytes and the stride rounds up to 8. Every row but the
    // last needs a full stride, and the last needs only its 5 bytes.
    if (!fits(data, h.pixelOffset, stride * (h.height - 1) + rowBytes)) return fail("bitmap pixel rows end early");

    const int32_t width = static_cast<int32_t>(h.width);
    const int32_t height = static_cast<int32_t>(h.height);
    // Where image row y starts in the data.
    auto rowStart = [&](int32_t y) { return h.pixelOffset + stride * (h.topDown ? y : h.height - 1 - y); };

    BmpContents contents;
    if (h.bits <= 8) {
        contents.kind = "indexed bmp, " + std::to_string(h.bits) + (h.bits == 1 ? " bit" : " bits");
        contents.bits = h.bits;
        contents.tableEntries = h.tableEntries;
        if (!contents.image.create(width, height)) return fail("out of memory for the bitmap");
        for (int i = 0; i < (1 << h.bits); ++i) {
            uint8_t entry[3] = {0, 0, 0};
            const int64_t at = h.tableStart + int64_t{h.entrySize} * i;
            for (int k = 0; k < 3; ++k) {
                if (fits(data, at + k, 1)) entry[k] = byteAt(data, at + k);
            }
            // Table bytes come blue, green, red, so they are swapped into Rgb order here.
            contents.colors[static_cast<size_t>(i)] = Rgb{entry[2], entry[1], entry[0]};
        }
        for (int32_t y = 0; y < height; ++y) {
            readIndexedRow(data.data() + rowStart(y), h.bits, h.width, contents.image.row(y));
        }
        return contents;
    }

    contents.bits = h.bits;
    RgbaImage& rgba = contents.rgba.emplace();
    if (!rgba.create(width, height)) return fail("out of memory for the bitmap");
    // Reached by 24-bit files and by uncompressed 32-bit files, both stored blue, green, red
    // first; the fourth byte of a 32-bit pixel is skipped and alpha is set to 255.
    if (h.bits == 24 || h.compression == COMPRESSION_NONE) {
        contents.kind = "truecolour bmp, " + std::to_string(h.bits) + " bits";
        const int bytesPerPixel = h.bits / 8;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* in = data.data() + rowStart(y);
            for (int32_t x = 0; x < width; ++x, in += bytesPerPixel) {
                uint8_t* out = rgba.at(x, y);
                out[0] = in[2];
                out[1] = in[1];
                out[2] = in[0];
                out[3] = 255;
            }
        }
        return contents;
    }

    // 32 bits with BITFIELDS: masks in the header, or after a 40-byte one (no alpha mask there).
    const bool hasAlphaMask = h.infoSize >= 56;
    // A header without an alpha mask gives mask 0, which ChannelMask accepts and reads as 0.
    std::optional<ChannelMask> channels[4] = {
        ChannelMask::from(readLE32(data, OFFSET_MASKS)), ChannelMask::from(readLE32(data, OFFSET_MASKS + 4)),
        ChannelMask::from(readLE32(data, OFFSET_MASKS + 8)),
        ChannelMask::from(hasAlphaMask ? readLE32(data, OFFSET_MASKS + 12) : 0)};
    for (const auto& channel : channels) {
        if (!channel) return fail("bitmap colour masks with gaps are not supported");
    }
    const bool alpha = channels[3]->mask != 0;
    contents.kind = alpha ? "truecolour bmp with alpha, 32 bits" : "truecolour bmp, 32 bits";
    bool anyAlpha = false;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t pixel = readLE32(data, rowStart(y) + int64_t{4} * x);
            uint8_t* out = rgba.at(x, y);
            for (int c = 0; c < 3; ++c) out[c] = channels[c]->read(pixel);
            out[3] = alpha ? channels[3]->read(pixel) : 255;
            anyAlpha = anyAlpha || out[3] != 0;
        }
    }
    // A file whose alpha mask yields 0 for every pixel would be wholly invisible, so all alpha is
    // reset to 255 after the pass.
    if (!anyAlpha) {
        for (size_t i = 3; i < rgba.pixels.size(); i += 4) rgba.pixels[i] = 255;
    }
    return contents;
}

std::vector<uint8_t> encodeBmp(const IndexedImage& image, const Palette& palette, BmpPaletteMode mode) {
    // Empty bytes are how writeBmp learns that the image cannot be written.
    if (image.empty() || image.width > BMP_MAX_DIMENSION || image.height > BMP_MAX_DIMENSION) return {};
    const uint32_t width = static_cast<uint32_t>(image.width);
    const uint32_t height = static_cast<uint32_t>(image.height);
    const uint32_t padding = rowPadding(image.width);
    // Every stored row is width plus padding bytes: width 5 and height 2 give 8 * 2 + 1078 = 1094.
    const uint64_t fileSize = uint64_t{width + padding} * height + BMP_PIXEL_OFFSET;

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(fileSize));
    putByte(out, 'B');
    putByte(out, 'M');
    putLE32(out, static_cast<uint32_t>(fileSize));
    putLE32(out, 0);  // reserved
    putLE32(out, BMP_PIXEL_OFFSET);
    putLE32(out, INFO_HEADER_SIZE);
    putLE32(out, width);
    putLE32(out, height);
    putLE16(out, 1);  // planes
    putLE16(out, 8);  // bits a pixel
    // Compression, image size, resolutions and colour counts are all 0.
    out.resize(BMP_HEADER_SIZE, 0);
    for (size_t i = 0; i < 256; ++i) {
        const bool kept = mode == BmpPaletteMode::AllColours || i < GENESIS_TABLE_ENTRIES;
        const PaletteEntry color = kept ? palette[i] : PaletteEntry{0, 0, 0, 0};
        // Entries go out blue, green, red, 0, the order parseBmp swaps back.
        putByte(out, color.blue);
        putByte(out, color.green);
        putByte(out, color.red);
        putByte(out, 0);
    }
    for (uint32_t stored = 0; stored < height; ++stored) {
        // Stored row 0 is the image's bottom row, which matches the positive height written above.
        const uint8_t* row = image.row(static_cast<int32_t>(height - 1 - stored));
        out.insert(out.end(), row, row + width);
        out.insert(out.end(), padding, 0);
    }
    return out;
}

bool readBmp(const std::string& fileName, std::unique_ptr<IndexedImage>& slot, DisplayFrame& display) {
    const Result<std::vector<uint8_t>> bytes = readFile(fileName);
    if (!bytes) return false;
    Result<BmpContents> contents = parseBmp(*bytes);
    // A truecolour file parses but leaves image empty, so it is refused here.
    if (!contents || contents->image.empty()) return false;
    // The colours a pixel of the file can name; an 8-bit file's reach 245 entries.
    const int entries = std::min(USER_PALETTE_ENTRIES, 1 << contents->bits);
    // From here on nothing can fail, so the slot and the display colours change together or not at
    // all.
    slot = std::make_unique<IndexedImage>(std::move(contents->image));
    for (int i = 0; i < entries; ++i) {
        const Rgb& c = contents->colors[static_cast<size_t>(i)];
        display.setColor(i, c.red, c.green, c.blue);
    }
    return true;
}

bool writeBmp(const std::string& fileName, const IndexedImage& image, const DisplayFrame& display,
              BmpPaletteMode mode) {
    const std::vector<uint8_t> bytes = encodeBmp(image, display.palette, mode);
    // An empty result means encodeBmp refused the image, and then nothing is written.
    if (bytes.empty()) return false;
    return writeFile(fileName, bytes).ok();
}
