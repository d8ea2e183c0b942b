#pragma once
// The Nemesis codec's inner steps, shared by the decoder, the encoders and their tests; the
// program itself uses only nemesis.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "compression/nemesis.h"

// Lookup values 252-255 begin with six one-bits, the prefix of the 13-bit inline form
// 111111 rrr pppp (repeat field, palette index); codes use the values below them.
inline constexpr int NEMESIS_CODE_SLOTS = 252;
inline constexpr int NEMESIS_INLINE_BITS = 13;
constexpr uint32_t nemesisInlineCode(unsigned repeat, unsigned index) { return (0x3Fu << 7) | (repeat << 4) | index; }

// One entry of the decoder's lookup, indexed by the next 8 bits of the stream: the code
// length (0 = no code here) and the repeat field (high nibble) with the palette index (low).
struct NemesisCodeEntry {
    uint8_t length = 0;
    uint8_t repeatAndIndex = 0;
    friend bool operator==(const NemesisCodeEntry&, const NemesisCodeEntry&) = default;
};
using NemesisCodeTable = std::array<NemesisCodeEntry, 256>;

// Reads the code table that starts at `position` into `table` and moves `position` past
// its closing 0xFF. 0, or -1 for a bad table: a code with bits above its length, or a
// table that runs off the end of the data.
int buildCodeTable(std::span<const uint8_t> data, size_t& position, NemesisCodeTable& table);

// Decodes `count` tiles of the bit stream that starts at `position` into `out`, 8 row words
// a tile (the row's first pixel in the highest nibble), XOR-chaining the rows in xorMode.
// Stops early when `out` is full; bits past the end of the data read as 0. Returns the
// number of row words written.
size_t decodeTiles(std::span<const uint8_t> data, size_t position, const NemesisCodeTable& table,
                   std::span<uint32_t> out, int count, bool xorMode);

// One compression pass over `data` as it stands, with xorMode written into the header.
// Empty when the data holds more tiles than the header can announce.
std::vector<uint8_t> compressPass(std::span<const uint8_t> data, bool xorMode);

// One code of a compressed table: the repeat field (high nibble) and palette index (low),
// the code length (1-8) and the code's value.
struct NemesisCode {
    uint8_t repeatAndIndex = 0;
    uint8_t length = 0;
    uint8_t value = 0;
};

// Appends the header word (bit 15 = xorMode, bits 0-14 = tileCount, at most
// NEMESIS_MAX_HEADER_TILES) and the code table: for each palette index that has codes, the
// byte 0x80 | index, then (repeat << 4) | length and the value of each of its codes in the
// order of `codes`; then the closing 0xFF.
void putHeaderAndCodeTable(std::vector<uint8_t>& out, size_t tileCount, bool xorMode,
                           std::span<const NemesisCode> codes);

// A compressor's single pass, of the same form as compressPass.
using NemesisPass = std::vector<uint8_t> (*)(std::span<const uint8_t> data, bool xorMode);

// Runs `pass` over the tiles as they are and over their row differences (xorMode) and
// keeps the shorter output, the plain one on a tie. Empty, with no pass run, when the data
// holds more than NEMESIS_MAX_HEADER_TILES whole tiles.
std::vector<uint8_t> smallerOfPlainAndXor(std::span<const uint8_t> tiles, NemesisPass pass);

// Replaces every whole 4-byte row after the first with itself XOR the row before it (the
// form that XOR-mode decoding undoes). Trailing bytes short of a row are left unchanged.
void toRowDifferences(std::span<uint8_t> data);
