// Differential target for the encoders: any bytes go through Kosinski, Kosinski Moduled and
// best-ratio Nemesis compression and come back exactly (Nemesis: the whole tiles), each
// stream used to its last byte; the best Nemesis output is never longer than the default.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "compression/nemesis_best.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const auto same = [&](const std::vector<uint8_t>& bytes) {
        return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
    };

    const std::vector<uint8_t> plain = kosinskiCompress(input);
    size_t consumed = 0;
    const auto unpacked = kosinskiDecompress(plain, 0, KOSINSKI_MAX_OUTPUT, &consumed);
    if (!unpacked || !same(*unpacked) || consumed != plain.size()) std::abort();

    const std::vector<uint8_t> moduled = kosinskiModuledCompress(input);
    if (size > KOSINSKI_MODULED_MAX_SIZE) {
        if (!moduled.empty()) std::abort();
    } else {
        const auto back = kosinskiModuledDecompress(moduled, 0, &consumed);
        if (!back || !same(*back) || moduled.size() % 2 != 0 || consumed + 1 < moduled.size()) std::abort();
    }

    const size_t wholeTiles = size / 32;
    if (wholeTiles > static_cast<size_t>(NEMESIS_MAX_TILES)) return 0;  // beyond the decoder's limit
    const std::vector<uint8_t> best = nemesisCompressBest(input);
    const auto decoded = nemesisDecompress(best);
    if (!decoded) std::abort();
    const std::vector<uint8_t>& tiles = *decoded;
    if (tiles.size() != wholeTiles * 32 || (!tiles.empty() && std::memcmp(tiles.data(), data, tiles.size()) != 0)) {
        std::abort();
    }
    if (best.size() > nemesisCompress(input).size()) std::abort();
    return 0;
}
