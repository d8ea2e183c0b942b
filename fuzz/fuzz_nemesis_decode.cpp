// Nemesis decompressor on arbitrary bytes at an arbitrary offset (byte 0 of the input, which
// may point past the end): a result is -1 or the announced tile count with exactly 32
// bytes a tile.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "compression/nemesis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t offset = data[0] < 0xF0 ? 0 : data[0] - 0xF0u;  // mostly 0, sometimes 1-15
    const std::span<const uint8_t> bytes(data + 1, size - 1);

    std::vector<uint8_t> tiles;
    const int count = nemesisDecompress(bytes, offset, tiles);
    if (count < -1 || count > NEMESIS_MAX_TILES) std::abort();
    if (count >= 0 && tiles.size() != static_cast<size_t>(count) * 32) std::abort();
    return 0;
}
