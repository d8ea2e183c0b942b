#pragma once
// Nemesis compression of Genesis tile data: in-memory codec and thin file wrappers.
//
// Compressed layout: a big-endian header word (bit 15 = XOR mode, bits 0-14 = tile count),
// a code table ended by 0xFF, then a bit stream of codes read most significant bit first.
// Each code stands for 1-8 copies of one palette index; six leading one-bits introduce the
// 13-bit inline form 111111 ccc pppp (copies - 1, palette index).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"

// Largest tile count the decoder produces; headers announcing more are refused.
inline constexpr int NEMESIS_MAX_TILES = 4096;
// Largest tile count the 15-bit header field can hold; larger inputs are not compressed.
inline constexpr int NEMESIS_MAX_HEADER_TILES = 0x7FFF;

// One entry of the decoder's lookup, indexed by the next 8 bits of the stream: the code
// length (0 = no code here) and the repeat field (high nibble) with the palette index (low).
struct NemesisCodeEntry {
    uint8_t length = 0;
    uint8_t repeatAndIndex = 0;
    friend bool operator==(const NemesisCodeEntry&, const NemesisCodeEntry&) = default;
};
using NemesisCodeTable = std::array<NemesisCodeEntry, 256>;

// Decompresses the data that starts at `offset` into the announced count * 32 bytes of
// uncompressed tile data; a reason for data that is missing or whose code table is bad. A
// header announcing more than NEMESIS_MAX_TILES tiles is refused, so that callers fall back
// to treating the bytes as uncompressed.
Result<std::vector<uint8_t>> nemesisDecompress(std::span<const uint8_t> data, size_t offset = 0);

// Compresses uncompressed tile data (32 bytes a tile), plain or XOR, whichever is shorter
// (plain on a tie). Bytes after the last whole tile are still coded in the stream. Empty
// when the data holds more than NEMESIS_MAX_HEADER_TILES whole tiles.
std::vector<uint8_t> nemesisCompress(std::span<const uint8_t> tiles);

// File forms: decompress inputName at offset into outputName (returns as above);
// compress inputName into outputName (0, or -1 when the input cannot be read or holds too
// many tiles; outputName is then left alone). Output files are replaced all at once, and
// a failure to write them is not reported.
int decompressPatternFile(const std::string& inputName, const std::string& outputName, long offset);
int compressPatternFile(const std::string& inputName, const std::string& outputName);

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

// Replaces every whole 4-byte row after the first with itself XOR the row before it (the
// form that XOR-mode decoding undoes). Trailing bytes short of a row are left unchanged.
void toRowDifferences(std::span<uint8_t> data);
