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

    const auto tiles = nemesisDecompress(bytes, offset);
    if (tiles && (tiles->size() % 32 != 0 || tiles->size() / 32 > static_cast<size_t>(NEMESIS_MAX_TILES))) std::abort();
    return 0;
}
