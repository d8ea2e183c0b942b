// Nemesis throughput on a fixed corpus of generated sprite-like art, in bytes of
// uncompressed tile data per second, with the compressed size as a percentage of raw.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "compression/nemesis.h"
#include "sprite_corpus.h"

namespace {

// Built once on first use and shared by both benchmarks.
const std::vector<uint8_t>& corpus() {
    static const std::vector<uint8_t> data = bench::makeSpriteCorpus();
    return data;
}

void BM_NemesisCompress(benchmark::State& state) {
    const std::vector<uint8_t>& raw = corpus();
    size_t compressedSize = 0;
    for (auto _ : state) {
        std::vector<uint8_t> compressed = nemesisCompress(raw);
        // Each iteration compresses the same input, so the last size is reported.
        compressedSize = compressed.size();
        benchmark::DoNotOptimize(compressed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
    state.counters["raw_bytes"] = static_cast<double>(raw.size());
    state.counters["compressed_pct"] = 100.0 * static_cast<double>(compressedSize) / static_cast<double>(raw.size());
}
BENCHMARK(BM_NemesisCompress)->Unit(benchmark::kMillisecond);

void BM_NemesisDecompress(benchmark::State& state) {
    const std::vector<uint8_t>& raw = corpus();
    // Compressed once before the loop, so only decompression is timed.
    const std::vector<uint8_t> compressed = nemesisCompress(raw);
    std::vector<uint8_t> tiles;
    for (auto _ : state) {
        auto decoded = nemesisDecompress(compressed);
        benchmark::DoNotOptimize(decoded.ok());
        // A failed decode leaves tiles as it was (empty if every decode failed), so the comparison
        // after the loop catches it.
        if (decoded) tiles = std::move(*decoded);
        benchmark::DoNotOptimize(tiles.data());
    }
    // Compared once after timing, keeping the comparison out of the measured time.
    if (tiles != raw) state.SkipWithError("decompressed tiles differ from the corpus");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw.size()));
    state.counters["raw_bytes"] = static_cast<double>(raw.size());
    state.counters["compressed_pct"] = 100.0 * static_cast<double>(compressed.size()) / static_cast<double>(raw.size());
}
BENCHMARK(BM_NemesisDecompress)->Unit(benchmark::kMillisecond);

}  // namespace
