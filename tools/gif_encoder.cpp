#include "gif_encoder.h"

#include <cstddef>
#include <unordered_map>

namespace {

// Packs variable-width codes least significant bit first and cuts them into sub-blocks.
class CodeWriter {
public:
    explicit CodeWriter(std::vector<uint8_t>& out) : out_(out) {}

    void put(unsigned code, int width) {
        bits_ |= static_cast<uint32_t>(code) << bitCount_;
        bitCount_ += width;
        while (bitCount_ >= 8) {
            pushByte(static_cast<uint8_t>(bits_ & 0xFF));
            bits_ >>= 8;
            bitCount_ -= 8;
        }
    }

    void finish() {
        if (bitCount_ > 0) pushByte(static_cast<uint8_t>(bits_ & 0xFF));
        bits_ = 0;
        bitCount_ = 0;
        flushBlock();
        out_.push_back(0);  // block terminator
    }

private:
    void pushByte(uint8_t b) {
        block_.push_back(b);
        if (block_.size() == 255) flushBlock();
    }
    void flushBlock() {
        if (block_.empty()) return;
        out_.push_back(static_cast<uint8_t>(block_.size()));
        out_.insert(out_.end(), block_.begin(), block_.end());
        block_.clear();
    }

    std::vector<uint8_t>& out_;
    std::vector<uint8_t> block_;
    uint32_t bits_ = 0;
    int bitCount_ = 0;
};

void putU16(std::vector<uint8_t>& out, int value) {
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// Standard GIF LZW. The decoder adds its table entry one code later than the encoder, so
// the encoder widens its codes only once its next free code passes 1 << width, and sends
// a clear code instead of assigning code 4096.
void encodeLzw(const std::vector<uint8_t>& pixels, int minCodeSize, std::vector<uint8_t>& out) {
    const unsigned clear = 1u << minCodeSize;
    const unsigned end = clear + 1;
    out.push_back(static_cast<uint8_t>(minCodeSize));
    CodeWriter writer(out);

    std::unordered_map<uint32_t, unsigned> table;  // (prefix << 8 | next byte) -> code
    int width = minCodeSize + 1;
    unsigned nextCode = clear + 2;
    writer.put(clear, width);

    if (!pixels.empty()) {
        unsigned prefix = pixels[0];
        for (size_t i = 1; i < pixels.size(); ++i) {
            const uint8_t k = pixels[i];
            const uint32_t key = (static_cast<uint32_t>(prefix) << 8) | k;
            const auto found = table.find(key);
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            writer.put(prefix, width);
            if (nextCode < 4096) {
                table.emplace(key, nextCode++);
                if (nextCode > (1u << width) && width < 12) ++width;
            } else {
                writer.put(clear, width);
                table.clear();
                width = minCodeSize + 1;
                nextCode = clear + 2;
            }
            prefix = k;
        }
        writer.put(prefix, width);
        // The decoder adds one more entry for this last code; follow it so the end code
        // goes out at the width the decoder expects.
        if (nextCode < 4096) {
            ++nextCode;
            if (nextCode > (1u << width) && width < 12) ++width;
        }
    }
    writer.put(end, width);
    writer.finish();
}

}  // namespace

std::vector<uint8_t> encodeGif(const GifPicture& picture) {
    if (picture.width < 1 || picture.height < 1 || picture.width > 0xFFFF || picture.height > 0xFFFF) return {};
    if (picture.pixels.size() != static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) return {};
    if (picture.colours.size() < 2 || picture.colours.size() > 256) return {};
    if (picture.transparentIndex > 255) return {};
    for (uint8_t p : picture.pixels) {
        if (p >= picture.colours.size()) return {};
    }

    int tableBits = 1;
    while ((size_t{1} << tableBits) < picture.colours.size()) ++tableBits;
    const int minCodeSize = tableBits < 2 ? 2 : tableBits;

    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    putU16(out, picture.width);
    putU16(out, picture.height);
    out.push_back(static_cast<uint8_t>(0x80 | ((tableBits - 1) << 4) | (tableBits - 1)));
    out.push_back(0);  // background index
    out.push_back(0);  // pixel aspect
    for (size_t i = 0; i < (size_t{1} << tableBits); ++i) {
        const std::array<uint8_t, 3> rgb = i < picture.colours.size() ? picture.colours[i] : std::array<uint8_t, 3>{};
        out.insert(out.end(), rgb.begin(), rgb.end());
    }
    if (picture.transparentIndex >= 0) {
        // Graphic Control Extension: flags bit 0 = transparent index present, delay 0.
        out.insert(out.end(), {0x21, 0xF9, 4, 0x01, 0, 0, static_cast<uint8_t>(picture.transparentIndex), 0});
    }
    out.push_back(0x2C);
    putU16(out, 0);
    putU16(out, 0);
    putU16(out, picture.width);
    putU16(out, picture.height);
    out.push_back(0);  // no local table, not interlaced
    encodeLzw(picture.pixels, minCodeSize, out);
    out.push_back(0x3B);
    return out;
}
