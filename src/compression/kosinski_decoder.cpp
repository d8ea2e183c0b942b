// Kosinski and Kosinski Moduled decompression with every read checked against the data.

#include <algorithm>
#include <string>

#include "common/bytes.h"
#include "compression/kosinski.h"

namespace {

const char* const ENDS_EARLY = "the kosinski data ends early";

// Data bytes and descriptor bits in stream order. A field of 16 bits is read as soon as
// the previous one is used up, before any data byte that follows in the stream.
class KosinskiReader {
public:
    KosinskiReader(std::span<const uint8_t> data, size_t position) : data_(data), position_(position) {}

    bool start() { return readField(); }

    bool bit(unsigned& value) {
        value = field_ & 1u;
        field_ >>= 1;
        return --bitsLeft_ > 0 || readField();
    }

    bool byte(unsigned& value) {
        if (!fits(data_, static_cast<int64_t>(position_), 1)) return false;
        value = data_[position_++];
        return true;
    }

    size_t position() const { return position_; }

private:
    bool readField() {
        if (!fits(data_, static_cast<int64_t>(position_), 2)) return false;
        field_ = readLE16(data_, static_cast<int64_t>(position_));
        position_ += 2;
        bitsLeft_ = 16;
        return true;
    }

    std::span<const uint8_t> data_;
    size_t position_;
    unsigned field_ = 0;
    unsigned bitsLeft_ = 0;
};

}  // namespace

Result<std::vector<uint8_t>> kosinskiDecompress(std::span<const uint8_t> data, size_t offset, size_t maxOutput,
                                                size_t* consumed) {
    if (offset > data.size()) return fail(ENDS_EARLY);
    KosinskiReader in(data, offset);
    if (!in.start()) return fail(ENDS_EARLY);
    std::vector<uint8_t> out;
    const auto tooLong = [&] { return fail("the output passes " + std::to_string(maxOutput) + " bytes"); };
    for (;;) {
        unsigned bit = 0;
        if (!in.bit(bit)) return fail(ENDS_EARLY);
        if (bit == 1) {
            unsigned value = 0;
            if (!in.byte(value)) return fail(ENDS_EARLY);
            if (out.size() >= maxOutput) return tooLong();
            out.push_back(static_cast<uint8_t>(value));
            continue;
        }
        if (!in.bit(bit)) return fail(ENDS_EARLY);
        size_t count = 0;
        size_t distance = 0;
        if (bit == 0) {
            // Short copy: two count bits, then one distance byte.
            unsigned high = 0, low = 0, value = 0;
            if (!in.bit(high) || !in.bit(low) || !in.byte(value)) return fail(ENDS_EARLY);
            count = high * 2 + low + 2;
            distance = 256 - value;
        } else {
            // Long copy: 13 distance bits over two bytes, the count in the low 3 bits of the
            // second or, when those are 0, in a third byte that also ends the stream.
            unsigned low = 0, high = 0;
            if (!in.byte(low) || !in.byte(high)) return fail(ENDS_EARLY);
            distance = 0x2000 - (((high & 0xF8u) << 5) | low);
            if ((high & 7u) != 0) {
                count = (high & 7u) + 2;
            } else {
                unsigned value = 0;
                if (!in.byte(value)) return fail(ENDS_EARLY);
                if (value == 0) break;
                if (value == 1) continue;
                count = value + 1;
            }
        }
        if (distance > out.size()) return fail("a copy reaches before the start of the output");
        if (count > maxOutput - std::min(maxOutput, out.size())) return tooLong();
        // Byte by byte: a copy may read the bytes it has just written.
        size_t from = out.size() - distance;
        out.resize(out.size() + count);
        uint8_t* bytes = out.data();
        for (size_t to = out.size() - count; to < out.size(); ++to) bytes[to] = bytes[from++];
    }
    if (consumed != nullptr) *consumed = in.position() - offset;
    return out;
}

Result<std::vector<uint8_t>> kosinskiModuledDecompress(std::span<const uint8_t> data, size_t offset,
                                                       size_t* consumed) {
    if (!fits(data, static_cast<int64_t>(offset), 2)) return fail(ENDS_EARLY);
    const size_t size = readBE16(data, static_cast<int64_t>(offset));
    const size_t first = offset + 2;
    const size_t modules = std::max<size_t>(1, (size + KOSINSKI_MODULE_SIZE - 1) / KOSINSKI_MODULE_SIZE);
    std::vector<uint8_t> out;
    out.reserve(size);
    size_t position = first;
    for (size_t module = 0; module < modules; ++module) {
        // Modules after the first start on a 16-byte boundary counted from `first`.
        if (module > 0) position = first + (position - first + 15) / 16 * 16;
        size_t used = 0;
        Result<std::vector<uint8_t>> part = kosinskiDecompress(data, position, KOSINSKI_MAX_OUTPUT, &used);
        if (!part) return part;
        const size_t share = std::min(KOSINSKI_MODULE_SIZE, size - out.size());
        if (part->size() < share) {
            return fail("module " + std::to_string(module + 1) + " gives " + std::to_string(part->size()) +
                        " bytes of its " + std::to_string(share));
        }
        out.insert(out.end(), part->begin(), part->begin() + static_cast<std::ptrdiff_t>(share));
        position += used;
    }
    if (consumed != nullptr) *consumed = position - offset;
    return out;
}
