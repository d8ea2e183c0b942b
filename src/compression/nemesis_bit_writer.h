#pragma once
// The bit stream writer of both Nemesis compressors.

#include <cstddef>
#include <cstdint>
#include <vector>

// Appends values to `out` most significant bit first. Room for `maxBits` bits is made at
// the start, so that put stores whole 32-bit words with no size check; finish pads the
// last byte with zero bits and cuts `out` back to the bytes written.
class NemesisBitWriter {
public:
    NemesisBitWriter(std::vector<uint8_t>& out, size_t maxBits) : vector_(out), start_(out.size()) {
        out.resize(start_ + (maxBits + 7) / 8);
        out_ = out.data() + start_;
    }

    // The low `count` (at most 31) bits of `value`.
    void put(uint32_t value, unsigned count) {
        bits_ = (bits_ << count) | (value & ((uint32_t{1} << count) - 1));
        pending_ += count;
        if (pending_ >= 32) {
            pending_ -= 32;
            const auto word = static_cast<uint32_t>(bits_ >> pending_);
            out_[used_] = static_cast<uint8_t>(word >> 24);
            out_[used_ + 1] = static_cast<uint8_t>(word >> 16);
            out_[used_ + 2] = static_cast<uint8_t>(word >> 8);
            out_[used_ + 3] = static_cast<uint8_t>(word);
            used_ += 4;
        }
    }

    void finish() {
        while (pending_ >= 8) {
            pending_ -= 8;
            out_[used_++] = static_cast<uint8_t>(bits_ >> pending_);
        }
        if (pending_ > 0) out_[used_++] = static_cast<uint8_t>(bits_ << (8 - pending_));
        pending_ = 0;
        vector_.resize(start_ + used_);
    }

private:
    std::vector<uint8_t>& vector_;
    size_t start_;
    uint8_t* out_ = nullptr;
    size_t used_ = 0;
    uint64_t bits_ = 0;
    unsigned pending_ = 0;
};
