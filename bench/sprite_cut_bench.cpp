// Time to cut a 128 x 128 sprite into pieces and tiles: every one of the 64 grid alignments
// is cut four ways. Three pictures: opaque noise (no reuse), a blob with holes, and the same
// blob mirrored about its middle (half the tiles shared through flips).

#include <benchmark/benchmark.h>

#include <cstdint>

#include "sprites/sprite_cutter.h"

namespace {

constexpr int SIZE = 128;

int noise(uint32_t seed, int x, int y) {
    uint32_t v = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return static_cast<int>(v % 16);
}

// kind 0: opaque noise; 1: an ellipse with 5 x 5 holes; 2: that ellipse mirrored.
IndexedImage sprite(int kind) {
    IndexedImage image(SIZE, SIZE);
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const int mx = kind == 2 && x >= SIZE / 2 ? SIZE - 1 - x : x;
            const double dx = (x + 0.5 - SIZE / 2.0) / (SIZE / 2.0), dy = (y + 0.5 - SIZE / 2.0) / (SIZE / 2.0);
            if (kind > 0 && (dx * dx + dy * dy > 1.0 || noise(3, mx / 5, y / 5) < 3)) continue;
            image.setPixel(x, y, 16 + 1 + noise(9, mx, y) % 15);
        }
    }
    return image;
}

void BM_CutSprite128(benchmark::State& state) {
    const IndexedImage image = sprite(static_cast<int>(state.range(0)));
    size_t pieces = 0;
    size_t tiles = 0;
    for (auto _ : state) {
        Result<SpriteCut> cut = cutSprite(image, SIZE / 2, SIZE / 2);
        if (!cut) {
            state.SkipWithError(cut.reason().c_str());
            return;
        }
        pieces = cut->pieces.size();
        tiles = cut->tiles.size();
        benchmark::DoNotOptimize(cut);
    }
    state.counters["pieces"] = static_cast<double>(pieces);
    state.counters["tiles"] = static_cast<double>(tiles);
}
BENCHMARK(BM_CutSprite128)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
