// The undo history under 10,000 single-step moves: time to record and to undo each step,
// and the memory the history takes.

#include <benchmark/benchmark.h>

#include "model/sprite_object.h"

namespace {

constexpr int kSteps = 10000;

// Builds 64 frames of 20 fragments each in the S2 format, giving every fragment its own pattern
// number (f * 20 + k, from 0 to 1279), so no two pieces start out equal.
LoadedMappings sprite() {
    LoadedMappings loaded;
    loaded.format = MappingFormat::S2;
    for (int f = 0; f < 64; ++f) {
        StoredFrame& frame = loaded.frames.emplace_back();
        for (int k = 0; k < 20; ++k) {
            StoredFragment& piece = frame.fragments.emplace_back();
            piece.fields.shape = 0x0F;
            piece.fields.pattern = static_cast<uint16_t>(f * 20 + k);
        }
    }
    return loaded;
}

// One arrow press: a new burst each time, so every move is its own step.
void move(SpriteObject& document, int i) {
    // Frame and fragment both follow i, so step 21 moves fragment 1 of frame 21, and the same pair
    // comes round again only every 320 steps.
    const int frame = i % 64;
    const int fragment = i % 20;
    Piece fields = document.mappings().frames[static_cast<size_t>(frame)].fragments[static_cast<size_t>(fragment)].fields();
    fields.x = static_cast<int16_t>(fields.x + 1);
    document.setFragment(frame, fragment, fields, static_cast<uint32_t>(i + 1));
}

void BM_RecordMoves(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        // Building and loading the document stay out of the timing, and the history size before
        // any move is the baseline, so only what the moves record is counted.
        state.PauseTiming();
        SpriteObject document;
        document.load(sprite());
        const size_t base = document.historyBytes();
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) move(document, i);
        state.PauseTiming();
        // The size is read with the clock paused as well; the counters below report the last
        // iteration's figure.
        bytes = document.historyBytes() - base;
        state.ResumeTiming();
    }
    state.counters["history_KiB"] = static_cast<double>(bytes) / 1024.0;
    state.counters["bytes_per_step"] = static_cast<double>(bytes) / kSteps;
    // The rate flag multiplies kSteps by the iterations and divides by the time, and kInvert turns
    // that into time per single move.
    state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordMoves)->Unit(benchmark::kMillisecond);

void BM_UndoMoves(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        SpriteObject document;
        document.load(sprite());
        // All 10,000 moves are recorded untimed, so the clock runs only while every recorded step
        // is undone.
        for (int i = 0; i < kSteps; ++i) move(document, i);
        state.ResumeTiming();
        for (int i = 0; i < kSteps; ++i) benchmark::DoNotOptimize(document.undo());
    }
    state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                                                                      benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoMoves)->Unit(benchmark::kMillisecond);

}  // namespace
