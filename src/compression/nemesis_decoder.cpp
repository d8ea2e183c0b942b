// Nemesis decompression: code table, bit stream and the file-to-file wrapper.

#include <algorithm>

#include "common/bytes.h"
#include "common/file_reader.h"
#include "common/file_writer.h"
#include "compression/nemesis.h"
#include "compression/nemesis_internal.h"

namespace {

// Most-significant-bit-first reader over the stream. Bytes past the end of the data read
// as 0, so a cut-off stream decodes to zero pixels instead of reading out of bounds.
class StreamBits {
public:
    StreamBits(std::span<const uint8_t> data, size_t position)
        : data_(data), position_(std::min(position, data.size())) {}

    // Makes at least 13 bits valid: enough for any code, including the inline form.
    void ensure() {
        if (valid_ >= NEMESIS_INLINE_BITS) return;
        if (data_.size() - position_ >= 8) {
            uint64_t word = 0;
            for (int i = 0; i < 8; ++i) word = (word << 8) | data_[position_ + i];
            // Bits already in the buffer below `valid_` are the same stream bits again.
            bits_ |= word >> valid_;
            const int bytes = (63 - valid_) >> 3;
            position_ += static_cast<size_t>(bytes);
            valid_ += bytes * 8;
            return;
        }
        while (valid_ <= 56) {
            const uint64_t byte = position_ < data_.size() ? data_[position_++] : 0;
            bits_ |= byte << (56 - valid_);
            valid_ += 8;
        }
    }

    unsigned peek(int count) const { return static_cast<unsigned>(bits_ >> (64 - count)); }
    void drop(int count) {
        bits_ <<= count;
        valid_ -= count;
    }

private:
    std::span<const uint8_t> data_;
    size_t position_;
    uint64_t bits_ = 0;
    int valid_ = 0;
};

template <bool XorMode>
size_t decodeRows(std::span<const uint8_t> data, size_t position, const NemesisCodeTable& table,
                  std::span<uint32_t> out, size_t rowCount) {
    StreamBits bits(data, position);
    uint64_t row = 0;  // the low 32 bits hold the last 8 pixels placed
    unsigned filled = 0;
    uint32_t chain = 0;
    size_t rows = 0;
    while (rows < rowCount) {
        bits.ensure();
        unsigned copies;
        unsigned index;
        const unsigned top = bits.peek(8);
        if (top >= NEMESIS_CODE_SLOTS) {
            // Inline form: 111111, copies - 1 in 3 bits, palette index in 4 bits.
            const unsigned inlineCode = bits.peek(NEMESIS_INLINE_BITS);
            bits.drop(NEMESIS_INLINE_BITS);
            copies = ((inlineCode >> 4) & 7) + 1;
            index = inlineCode & 0x0F;
        } else {
            // A lookup miss holds length 0: nothing consumed, one pixel of index 0.
            const NemesisCodeEntry entry = table[top];
            bits.drop(entry.length);
            copies = (entry.repeatAndIndex >> 4) + 1u;
            index = entry.repeatAndIndex & 0x0Fu;
        }
        const uint64_t fill = index * uint64_t{0x11111111};
        // A run goes on across row and tile boundaries.
        for (;;) {
            const unsigned take = std::min(copies, 8 - filled);
            const unsigned shift = take * 4;
            row = (row << shift) | (fill & ((uint64_t{1} << shift) - 1));
            filled += take;
            copies -= take;
            if (filled < 8) break;
            uint32_t word = static_cast<uint32_t>(row);
            if constexpr (XorMode) {
                chain ^= word;
                word = chain;
            }
            out[rows++] = word;
            filled = 0;
            if (copies == 0 || rows == rowCount) break;
        }
    }
    return rows;
}

}  // namespace

int buildCodeTable(std::span<const uint8_t> data, size_t& position, NemesisCodeTable& table) {
    table.fill(NemesisCodeEntry{});
    size_t at = position;
    const auto next = [&](uint8_t& byte) {
        if (at >= data.size()) return false;
        byte = data[at++];
        return true;
    };
    uint8_t byte = 0;
    uint8_t index = 0;
    if (!next(byte)) return -1;
    while (byte != 0xFF) {
        // A pixel byte sets the palette index; the byte after it is always a description.
        if (byte & 0x80) {
            index = byte & 0x0F;
            if (!next(byte)) return -1;
        }
        const unsigned length = byte & 0x0Fu;
        const unsigned repeat = byte >> 4;
        uint8_t code = 0;
        if (!next(code)) return -1;
        // Lengths above 8 do not fit the 8-bit lookup and fill no entry.
        if (length <= 8) {
            const unsigned width = 1u << (8 - length);
            const unsigned first = code * width;
            if (first >= 256) return -1;  // the code has bits above its length
            const NemesisCodeEntry entry{static_cast<uint8_t>(length),
                                         static_cast<uint8_t>((repeat << 4) | index)};
            std::fill_n(table.begin() + first, width, entry);
        }
        if (!next(byte)) return -1;
    }
    position = at;
    return 0;
}

size_t decodeTiles(std::span<const uint8_t> data, size_t position, const NemesisCodeTable& table,
                   std::span<uint32_t> out, int count, bool xorMode) {
    if (count <= 0) return 0;
    const size_t rowCount = std::min(static_cast<size_t>(count) * 8, out.size());
    return xorMode ? decodeRows<true>(data, position, table, out, rowCount)
                   : decodeRows<false>(data, position, table, out, rowCount);
}

Result<std::vector<uint8_t>> nemesisDecompress(std::span<const uint8_t> data, size_t offset) {
    if (!fits(data, static_cast<int64_t>(offset), 2)) return fail("the nemesis data ends before its header");
    const unsigned header = readBE16(data, static_cast<int64_t>(offset));
    const bool xorMode = (header & 0x8000) != 0;
    const int count = static_cast<int>(header & 0x7FFF);
    // A header announcing more tiles than the output area holds is refused rather than
    // cut short: such a word almost always means the bytes are not compressed art, and a
    // refusal lets the import fall back to loading them as uncompressed tiles.
    if (count > NEMESIS_MAX_TILES) {
        return fail("the nemesis header announces " + std::to_string(count) + " tiles; at most " +
                    std::to_string(NEMESIS_MAX_TILES) + " are read");
    }

    size_t position = offset + 2;
    NemesisCodeTable table;
    if (buildCodeTable(data, position, table) != 0) return fail("the nemesis code table is damaged");

    const size_t rowCount = static_cast<size_t>(count) * 8;
    std::vector<uint32_t> rows(rowCount);
    const size_t decoded = decodeTiles(data, position, table, rows, count, xorMode);
    std::vector<uint8_t> tiles;
    tiles.reserve(decoded * 4);
    for (size_t i = 0; i < decoded; ++i) putBE32(tiles, rows[i]);
    return tiles;
}

int decompressPatternFile(const std::string& inputName, const std::string& outputName, long offset) {
    const auto input = readFile(inputName);
    if (!input || offset < 0) return -1;
    const Result<std::vector<uint8_t>> tiles = nemesisDecompress(*input, static_cast<size_t>(offset));
    if (!tiles) return -1;
    // An output that cannot be written is not reported; the caller then finds no new file.
    [[maybe_unused]] const auto written = writeFile(outputName, *tiles);
    return static_cast<int>(tiles->size() / 32);
}
