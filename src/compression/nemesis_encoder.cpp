// Nemesis compression: run statistics, code choice inside the 8-bit lookup, bit stream;
// and the header, code table and plain-or-XOR choice that nemesisCompressBest shares.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "common/bytes.h"
#include "common/file_reader.h"
#include "common/file_writer.h"
#include "compression/nemesis.h"
#include "compression/nemesis_bit_writer.h"
#include "compression/nemesis_internal.h"

namespace {

// A symbol is a palette index p (0-15) with a repeat field r (0-7), standing for r + 1
// copies of p; its number r * 16 + p orders symbols with equal counts.
constexpr int SYMBOL_COUNT = 128;

// A lookup slot names the code that covers it; length 0 marks an empty slot.
struct Slot {
    uint8_t length = 0;
    uint8_t symbol = 0;
    friend bool operator==(const Slot&, const Slot&) = default;
};
using SlotTable = std::array<Slot, 256>;

// Occurrence counts are 32 bits wide: they cannot overflow for any input the header can
// describe, and counts that fit 16 bits give the same choices as 16-bit counts would.
using SymbolCounts = std::array<uint32_t, SYMBOL_COUNT>;

// The pixels one to a byte, followed by 8 bytes that equal no pixel, so that a run can be
// measured with one 8-byte load at any position.
constexpr size_t PIXEL_PADDING = 8;

std::vector<uint8_t> unpackPixels(std::span<const uint8_t> data) {
    std::vector<uint8_t> pixels(data.size() * 2 + PIXEL_PADDING, 0xFF);
    for (size_t i = 0; i < data.size(); ++i) {
        pixels[i * 2] = data[i] >> 4;
        pixels[i * 2 + 1] = data[i] & 0x0F;
    }
    return pixels;
}

// How many of the (at most 7) pixels after `index` equal the pixel at `index`.
unsigned repeatAt(const uint8_t* pixels, size_t index) {
    uint64_t next;
    std::memcpy(&next, pixels + index + 1, sizeof next);
    const uint64_t differ = next ^ (pixels[index] * uint64_t{0x0101010101010101});
    if (differ == 0) return 7;
    const int same = std::endian::native == std::endian::little ? std::countr_zero(differ) / 8
                                                                : std::countl_zero(differ) / 8;
    return std::min(static_cast<unsigned>(same), 7u);
}

unsigned slotWidth(unsigned length) { return 1u << (8 - length); }

// Counts the runs (at most 8 equal pixels each) from the second pixel on; the run still
// open at the end of the data is not counted.
SymbolCounts countRuns(const uint8_t* pixels, size_t pixelCount) {
    SymbolCounts counts{};
    size_t i = 1;
    while (i < pixelCount) {
        const unsigned repeat = repeatAt(pixels, i);
        const size_t next = i + repeat + 1;
        if (next >= pixelCount) break;
        ++counts[repeat * 16 + pixels[i]];
        i = next;
    }
    return counts;
}

// Clears every code that does not cover exactly its 2^(8-L) slots from a multiple of that
// width: a shift can push part of a code past the last slot, and a partial code would
// not decode. Dropped symbols are sent in the inline form.
void dropBrokenCodes(SlotTable& slots) {
    int start = 0;
    while (start < NEMESIS_CODE_SLOTS) {
        const Slot slot = slots[start];
        int end = start + 1;
        while (end < NEMESIS_CODE_SLOTS && slots[end] == slot) ++end;
        if (slot.length != 0) {
            const unsigned width = slotWidth(slot.length);
            if (static_cast<unsigned>(end - start) != width || start % width != 0) {
                std::fill(slots.begin() + start, slots.begin() + end, Slot{});
            }
        }
        start = end;
    }
}

// Shortens codes while that pays: each round scores every slot and doubles the code of
// the best one, pushing the slots after it right.
void improveTable(SlotTable& slots, const SymbolCounts& counts) {
    for (;;) {
        // What shortening a code of width n (doubling its slots) costs the codes in the
        // last n slots, which the shift pushes out: they are sent inline instead, and the
        // table saves their two bytes. Each code in that range is counted once.
        std::array<int64_t, 9> pushedCost{};
        for (unsigned length = 2; length <= 8; ++length) {
            const int width = static_cast<int>(slotWidth(length));
            Slot counted{};
            int64_t cost = 0;
            for (int t = NEMESIS_CODE_SLOTS - width; t < NEMESIS_CODE_SLOTS; ++t) {
                const Slot slot = slots[t];
                if (slot.length == 0 || slot == counted) continue;
                counted = slot;
                cost += int64_t{counts[slot.symbol]} * (NEMESIS_INLINE_BITS - slot.length) - 16;
            }
            pushedCost[length] = cost;
        }

        int64_t bestScore = 0;
        int bestSlot = -1;
        for (int s = 0; s < NEMESIS_CODE_SLOTS && slots[s].length != 0; ++s) {
            const Slot slot = slots[s];
            const int width = static_cast<int>(slotWidth(slot.length));
            if (slot.length < 2 || s + 2 * width >= NEMESIS_CODE_SLOTS) continue;  // scores 0
            const uint32_t count = counts[slot.symbol];
            // The gain is a signed 16-bit value that wraps; the chosen codes, and so the
            // output bytes, depend on it.
            const auto gain = static_cast<int16_t>(
                static_cast<uint16_t>(static_cast<uint64_t>(int64_t{count} - pushedCost[slot.length])));
            const int64_t score = gain >= 0 ? int64_t{count / static_cast<uint32_t>(width)} : gain;
            if (score > bestScore) {
                bestScore = score;
                bestSlot = s;
            }
        }
        if (bestSlot < 0) return;

        const uint8_t symbol = slots[bestSlot].symbol;
        int first = 0;
        while (!(slots[first].length != 0 && slots[first].symbol == symbol)) ++first;
        const Slot shortened{static_cast<uint8_t>(slots[first].length - 1), symbol};
        const int width = static_cast<int>(slotWidth(slots[first].length));
        for (int i = NEMESIS_CODE_SLOTS - 1 - width; i >= first; --i) slots[i + width] = slots[i];
        std::fill_n(slots.begin() + first, 2 * width, shortened);
        dropBrokenCodes(slots);
    }
}

}  // namespace

void putHeaderAndCodeTable(std::vector<uint8_t>& out, size_t tileCount, bool xorMode,
                           std::span<const NemesisCode> codes) {
    out.reserve(out.size() + 2 + 16 + 2 * codes.size() + 1);
    putBE16(out, (xorMode ? 0x8000u : 0u) | static_cast<uint32_t>(tileCount));
    for (unsigned index = 0; index < 16; ++index) {
        bool first = true;
        for (const NemesisCode& code : codes) {
            if ((code.repeatAndIndex & 0x0F) != index) continue;
            if (first) out.push_back(static_cast<uint8_t>(0x80 | index));
            first = false;
            out.push_back(static_cast<uint8_t>((code.repeatAndIndex & 0xF0) | code.length));
            out.push_back(code.value);
        }
    }
    out.push_back(0xFF);
}

void toRowDifferences(std::span<uint8_t> data) {
    // From the last whole row back, so each row is combined with the unchanged row before.
    for (size_t row = data.size() / 4; row-- > 1;) {
        for (size_t i = 0; i < 4; ++i) data[row * 4 + i] ^= data[row * 4 - 4 + i];
    }
}

std::vector<uint8_t> compressPass(std::span<const uint8_t> data, bool xorMode) {
    const size_t tiles = data.size() / 32;
    if (tiles > static_cast<size_t>(NEMESIS_MAX_HEADER_TILES)) return {};

    const std::vector<uint8_t> pixels = unpackPixels(data);
    const size_t pixelCount = data.size() * 2;
    const SymbolCounts counts = countRuns(pixels.data(), pixelCount);
    std::array<uint8_t, SYMBOL_COUNT> order{};
    for (int i = 0; i < SYMBOL_COUNT; ++i) order[i] = static_cast<uint8_t>(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint8_t a, uint8_t b) { return counts[a] > counts[b]; });

    // Every counted symbol starts with an 8-bit code, most frequent first.
    SlotTable slots{};
    int used = 0;
    for (const uint8_t symbol : order) {
        if (counts[symbol] == 0) break;
        slots[used++] = Slot{8, symbol};
    }
    improveTable(slots, counts);

    std::array<uint8_t, SYMBOL_COUNT> codeLength{};
    std::array<uint8_t, SYMBOL_COUNT> codeValue{};
    std::array<NemesisCode, SYMBOL_COUNT> codesBySlot{};
    size_t codeCount = 0;
    for (int s = 0; s < NEMESIS_CODE_SLOTS; ++s) {
        const Slot slot = slots[s];
        if (slot.length == 0 || (s > 0 && slots[s - 1] == slot)) continue;
        codeLength[slot.symbol] = slot.length;
        codeValue[slot.symbol] = static_cast<uint8_t>(s >> (8 - slot.length));
        codesBySlot[codeCount++] = NemesisCode{slot.symbol, slot.length, codeValue[slot.symbol]};
    }

    std::vector<uint8_t> out;
    putHeaderAndCodeTable(out, tiles, xorMode, std::span(codesBySlot.data(), codeCount));

    // Bit stream from the first pixel: each run of up to 8 equal pixels is one code, at
    // most 13 bits (the inline form) for each pixel.
    NemesisBitWriter writer(out, pixelCount * NEMESIS_INLINE_BITS);
    size_t i = 0;
    while (i < pixelCount) {
        const unsigned pixel = pixels[i];
        const unsigned repeat = std::min(repeatAt(pixels.data(), i), static_cast<unsigned>(pixelCount - i - 1));
        const unsigned symbol = repeat * 16 + pixel;
        if (codeLength[symbol] != 0) {
            writer.put(codeValue[symbol], codeLength[symbol]);
        } else {
            writer.put(nemesisInlineCode(repeat, pixel), NEMESIS_INLINE_BITS);
        }
        i += repeat + 1;
    }
    writer.finish();
    return out;
}

std::vector<uint8_t> smallerOfPlainAndXor(std::span<const uint8_t> tiles, NemesisPass pass) {
    // The 15-bit header cannot announce 32768 tiles or more; such data is refused whole
    // rather than compressed into a file that would silently lose its last tiles.
    if (tiles.size() / 32 > static_cast<size_t>(NEMESIS_MAX_HEADER_TILES)) return {};
    std::vector<uint8_t> plain = pass(tiles, false);
    std::vector<uint8_t> rows(tiles.begin(), tiles.end());
    toRowDifferences(rows);
    std::vector<uint8_t> chained = pass(rows, true);
    if (chained.size() < plain.size()) return chained;
    return plain;  // also on equal sizes
}

std::vector<uint8_t> nemesisCompress(std::span<const uint8_t> tiles) {
    return smallerOfPlainAndXor(tiles, compressPass);
}

int compressPatternFile(const std::string& inputName, const std::string& outputName) {
    const auto input = readFile(inputName);
    if (!input) return -1;
    const std::vector<uint8_t> compressed = nemesisCompress(*input);
    if (compressed.empty()) return -1;  // too many tiles for the header: nothing written
    // A failed write is not reported; the previous file, if any, stays as it was.
    [[maybe_unused]] const auto written = writeFile(outputName, compressed);
    return 0;
}
