#pragma once
// Nemesis compression at the best ratio we can find: code lengths chosen by search with the
// cost of the table and of the inline form counted exactly, and runs split wherever pieces
// with shorter codes pay. Slower than nemesisCompress, which stays the default; the output
// is ordinary Nemesis data that nemesisDecompress (and the game) reads.

#include <cstdint>
#include <span>
#include <vector>

// Compresses uncompressed tile data (32 bytes a tile), plain or XOR, whichever is shorter
// (plain on a tie). As with nemesisCompress, bytes after the last whole tile are still
// coded, and the result is empty when the data holds more than NEMESIS_MAX_HEADER_TILES
// whole tiles.
std::vector<uint8_t> nemesisCompressBest(std::span<const uint8_t> tiles);
