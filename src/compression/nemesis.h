#pragma once
// Nemesis compression of Genesis tile data: in-memory codec and thin file wrappers.
//
// Compressed layout: a big-endian header word (bit 15 = XOR mode, bits 0-14 = tile count),
// a code table ended by 0xFF, then a bit stream of codes read most significant bit first.
// Each code stands for 1-8 copies of one palette index; six leading one-bits introduce the
// 13-bit inline form 111111 ccc pppp (copies - 1, palette index).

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

// Decompresses the data that starts at `offset` into the announced count * 32 bytes of
// uncompressed tile data; a reason for data that is missing or whose code table is bad. A
// header announcing more than NEMESIS_MAX_TILES tiles is refused, so that callers fall back
// to treating the bytes as uncompressed.
Result<std::vector<uint8_t>> nemesisDecompress(std::span<const uint8_t> data, size_t offset = 0);

// Compresses uncompressed tile data (32 bytes a tile), plain or XOR, whichever is shorter
// (plain on a tie). Bytes after the last whole tile are still coded in the stream. Empty
// when the data holds more than NEMESIS_MAX_HEADER_TILES whole tiles.
std::vector<uint8_t> nemesisCompress(std::span<const uint8_t> tiles);

// File forms: decompress inputName at offset into outputName (the tile count, or -1);
// compress inputName into outputName (0, or -1 when the input cannot be read or holds too
// many tiles; outputName is then left alone). Output files are replaced all at once, and
// a failure to write them is not reported.
int decompressPatternFile(const std::string& inputName, const std::string& outputName, long offset);
int compressPatternFile(const std::string& inputName, const std::string& outputName);
