/*
 * Decodes the 8-byte palette pointer records kept in ROM and converts between palette entries and
 * big-endian colour words. The three functions share no state and may be called in any order.
 */
#include "formats/palette_records.h"

#include <algorithm>
#include <string>

#include "common/bytes.h"
#include "video/color_word.h"

Result<RomPaletteRecord> parseRomPaletteRecord(std::span<const uint8_t> data, int64_t offset) {
    if (!fits(data, offset, ROM_PALETTE_RECORD_SIZE)) {
        return fail("the palette record at " + std::to_string(offset) + " does not lie in the file (" +
                    std::to_string(data.size()) + " bytes)");
    }
    RomPaletteRecord record;
    record.source = readBE32(data, offset);
    // Only the low byte of the destination word is read. Halving turns its byte offset into an
    // entry, so 0x20 gives entry 16.
    record.begin = byteAt(data, offset + 5) / 2;
    if (record.begin > ROM_PALETTE_MAX_BEGIN) {
        return fail("the palette record starts at entry " + std::to_string(record.begin) + ", past entry 64");
    }
    // A size byte of n gives 2n + 2 colours: 7 gives 16, while 0x7F would give 256 and is cut to
    // 128.
    record.count = std::min(2 * byteAt(data, offset + 7) + 2, ROM_PALETTE_MAX_COLORS);
    return record;
}

std::vector<uint16_t> readColorWords(std::span<const uint8_t> data, int64_t offset, int count) {
    std::vector<uint16_t> words;
    words.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int k = 0; k < count; ++k) {
        const int64_t at = offset + 2 * int64_t{k};
        words.push_back(fits(data, at, 2) ? readBE16(data, at) : uint16_t{0});
    }
    return words;
}

std::vector<uint8_t> encodeColorWords(std::span<const PaletteEntry> palette, int begin, int count) {
    std::vector<uint8_t> bytes;
    Rgb color;
    // color carries over between steps, so positions past entry 63 or past the palette's end
    // repeat the last colour read. If begin already lies past them, every word comes from the
    // default-constructed Rgb.
    for (int k = 0; k < count; ++k) {
        if (begin + k < GENESIS_COLORS && begin + k < static_cast<int>(palette.size())) {
            const PaletteEntry& entry = palette[static_cast<size_t>(begin + k)];
            color = Rgb{entry.red, entry.green, entry.blue};
        }
        putBE16(bytes, rgbToColorWord(color));
    }
    return bytes;
}
