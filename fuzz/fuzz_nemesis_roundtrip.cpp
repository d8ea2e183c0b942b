// Differential Nemesis target: any tile data compresses and decompresses back to exactly
// the same bytes (whole tiles; a trailing partial tile is coded but not announced).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "compression/nemesis.h"
#include "compression/nemesis_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> tiles(data, size);
    const std::vector<uint8_t> packed = nemesisCompress(tiles);
    const size_t wholeTiles = size / 32;
    if (wholeTiles > NEMESIS_MAX_HEADER_TILES) return 0;
    if (packed.empty()) std::abort();
    if (wholeTiles > NEMESIS_MAX_TILES) return 0;  // more than the decoder accepts

    const auto decoded = nemesisDecompress(packed);
    if (!decoded) std::abort();
    const std::vector<uint8_t>& unpacked = *decoded;
    if (unpacked.size() != wholeTiles * 32) std::abort();
    if (!unpacked.empty() && std::memcmp(unpacked.data(), data, unpacked.size()) != 0) std::abort();

    // Both passes must give decodable output, whichever one compress() kept.
    for (const bool xorMode : {false, true}) {
        std::vector<uint8_t> source(data, data + size);
        if (xorMode) toRowDifferences(source);
        const std::vector<uint8_t> pass = compressPass(source, xorMode);
        if (pass.empty()) std::abort();
        const auto out = nemesisDecompress(pass);
        if (!out || out->size() != wholeTiles * 32) std::abort();
        if (!out->empty() && std::memcmp(out->data(), data, out->size()) != 0) std::abort();
    }
    return 0;
}
