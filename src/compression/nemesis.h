#pragma once
// Nemesis compression of Genesis tile data: in-memory codec and thin file wrappers.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Decompresses the data that starts at `offset`: -1 for data that is missing or whose
// code table is bad, else the announced tile count, with `tiles` holding count * 32 bytes
// of uncompressed tile data.
int nemesisDecompress(std::span<const uint8_t> data, size_t offset, std::vector<uint8_t>& tiles);

// Compresses uncompressed tile data (32 bytes a tile), plain or XOR, whichever is shorter.
std::vector<uint8_t> nemesisCompress(std::span<const uint8_t> tiles);

// File forms: decompress inputName at offset into outputName (returns as above);
// compress inputName into outputName (0, or -1 when the input cannot be read).
int decompressPatternFile(const std::string& inputName, const std::string& outputName, long offset);
int compressPatternFile(const std::string& inputName, const std::string& outputName);
