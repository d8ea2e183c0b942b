// Kosinski, Kosinski Moduled and best-ratio Nemesis throughput on the generated sprite
// art, in bytes of uncompressed data per second, with the compressed size as a percentage.
// With SPRITEFOLD_SAMPLES naming the samples folder, the real files are measured too:
// Nemesis best against the default encoder, and our Kosinski streams against the files'.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "compression/nemesis_best.h"
#include "sprite_corpus.h"

namespace {

// Built once on first use (a function-local static), then shared by every benchmark here.
const std::vector<uint8_t>& corpus() {
    static const std::vector<uint8_t> data = bench::makeSpriteCorpus();
    return data;
}

// The moduled form holds at most 65535 bytes.
std::span<const uint8_t> moduledCorpus() { return std::span(corpus()).first(KOSINSKI_MODULED_MAX_SIZE); }

// Throughput counts uncompressed bytes. Example: 65536 raw bytes compressed to 20000 give
// compressed_pct of about 30.5.
void report(benchmark::State& state, size_t raw, size_t compressed) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(raw));
    state.counters["raw_bytes"] = static_cast<double>(raw);
    state.counters["compressed_pct"] = 100.0 * static_cast<double>(compressed) / static_cast<double>(raw);
}

void BM_KosinskiCompress(benchmark::State& state) {
    // Every iteration compresses the same input, so the last size stands for all of them.
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> packed = kosinskiCompress(corpus());
        size = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    report(state, corpus().size(), size);
}
BENCHMARK(BM_KosinskiCompress)->Unit(benchmark::kMillisecond);

void BM_KosinskiDecompress(benchmark::State& state) {
    // Compressed once outside the loop, so only decompression is timed.
    const std::vector<uint8_t> packed = kosinskiCompress(corpus());
    bool same = true;
    for (auto _ : state) {
        const auto unpacked = kosinskiDecompress(packed);
        // Inside the loop only success and length are checked; the full comparison is left until
        // after timing.
        same = same && unpacked.ok() && unpacked->size() == corpus().size();
        benchmark::DoNotOptimize(unpacked);
    }
    // Short-circuiting means the extra decode and its dereference run only if every iteration
    // succeeded.
    if (!same || *kosinskiDecompress(packed) != corpus()) state.SkipWithError("decompressed data differ from the corpus");
    report(state, corpus().size(), packed.size());
}
BENCHMARK(BM_KosinskiDecompress)->Unit(benchmark::kMillisecond);

void BM_KosinskiModuledCompress(benchmark::State& state) {
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> packed = kosinskiModuledCompress(moduledCorpus());
        size = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    report(state, moduledCorpus().size(), size);
}
BENCHMARK(BM_KosinskiModuledCompress)->Unit(benchmark::kMillisecond);

void BM_KosinskiModuledDecompress(benchmark::State& state) {
    // Packed once before the loop; only decompression is timed.
    const std::vector<uint8_t> packed = kosinskiModuledCompress(moduledCorpus());
    for (auto _ : state) {
        const auto unpacked = kosinskiModuledDecompress(packed);
        benchmark::DoNotOptimize(unpacked);
    }
    const auto unpacked = kosinskiModuledDecompress(packed);
    // The result is compared element by element because the reference is a span, not a vector.
    if (!unpacked || !std::ranges::equal(*unpacked, moduledCorpus())) {
        state.SkipWithError("decompressed data differ from the corpus");
    }
    report(state, moduledCorpus().size(), packed.size());
}
BENCHMARK(BM_KosinskiModuledDecompress)->Unit(benchmark::kMillisecond);

void BM_NemesisCompressBest(benchmark::State& state) {
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> packed = nemesisCompressBest(corpus());
        size = packed.size();
        benchmark::DoNotOptimize(packed.data());
    }
    // The round trip is checked once, after timing, so decoding stays out of the measured time.
    const auto tiles = nemesisDecompress(nemesisCompressBest(corpus()));
    if (!tiles || *tiles != corpus()) state.SkipWithError("decompressed tiles differ from the corpus");
    report(state, corpus().size(), size);
    // The best mode's size as a percentage of the default encoder's.
    state.counters["pct_of_default"] = 100.0 * static_cast<double>(size) / static_cast<double>(nemesisCompress(corpus()).size());
}
BENCHMARK(BM_NemesisCompressBest)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector, and samples() then drops that pair.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Each NAME in a samples subfolder with NAME.decompressed beside it.
std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> samples(const char* folder, const char* extension) {
    std::vector<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> found;
    const char* root = std::getenv("SPRITEFOLD_SAMPLES");
    // Without the variable the list is empty, and both sample benchmarks skip.
    if (root == nullptr) return found;
    std::error_code ec;
    // The error_code overload makes a missing subfolder yield no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / folder, ec)) {
        // extension() includes the dot, so callers pass ".bin" or ".kos".
        if (entry.path().extension() != extension) continue;
        std::vector<uint8_t> compressed = readBytes(entry.path());
        std::vector<uint8_t> decompressed = readBytes(entry.path().string() + ".decompressed");
        // Pairs where either file is empty are left out.
        if (!compressed.empty() && !decompressed.empty()) found.emplace_back(std::move(compressed), std::move(decompressed));
    }
    return found;
}

void BM_NemesisBestSamples(benchmark::State& state) {
    const auto files = samples("nemesis", ".bin");
    if (files.empty()) {
        state.SkipWithError("set SPRITEFOLD_SAMPLES to the samples folder");
        return;
    }
    size_t raw = 0, best = 0, standard = 0;
    for (const auto& file : files) {
        raw += file.second.size();
        // The default encoder's sizes are taken once, outside the loop; only the best mode is
        // timed.
        standard += nemesisCompress(file.second).size();
    }
    for (auto _ : state) {
        // Reset each iteration so best holds the total of one pass over all files.
        best = 0;
        for (const auto& file : files) best += nemesisCompressBest(file.second).size();
    }
    report(state, raw, best);
    state.counters["default_bytes"] = static_cast<double>(standard);
    state.counters["best_bytes"] = static_cast<double>(best);
    // Example: default 10000 bytes and best 9200 give saved_pct 8.
    state.counters["saved_pct"] = 100.0 - 100.0 * static_cast<double>(best) / static_cast<double>(standard);
}
BENCHMARK(BM_NemesisBestSamples)->Unit(benchmark::kMillisecond);

void BM_KosinskiSamples(benchmark::State& state) {
    const auto files = samples("kosinski", ".kos");
    if (files.empty()) {
        state.SkipWithError("set SPRITEFOLD_SAMPLES to the samples folder");
        return;
    }
    size_t raw = 0, theirs = 0, ours = 0;
    for (const auto& file : files) {
        raw += file.second.size();
        // consumed reports how many bytes of the file's stream the decoder read, so bytes past the
        // stream's end don't count toward theirs.
        size_t consumed = 0;
        // A file that fails to decode adds nothing to theirs but still adds to raw.
        if (kosinskiDecompress(file.first, 0, KOSINSKI_MAX_OUTPUT, &consumed)) theirs += consumed;
    }
    for (auto _ : state) {
        ours = 0;
        // Compresses each sample's decompressed contents so they can be compared with the file's
        // own stream size.
        for (const auto& file : files) ours += kosinskiCompress(file.second).size();
    }
    report(state, raw, ours);
    state.counters["their_bytes"] = static_cast<double>(theirs);
    state.counters["our_bytes"] = static_cast<double>(ours);
}
BENCHMARK(BM_KosinskiSamples)->Unit(benchmark::kMillisecond);

}  // namespace
