// Time to draw the heaviest frame the model allows onto the editor canvas: 128 fragments
// of 4 x 4 tiles, every flip and palette line mixed, some crossing the canvas edges.
// Target: well under 0.5 ms a frame.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

#include "imagefiles/resources.h"
#include "render/sprite_renderer.h"

namespace {

struct WorstFrame {
    std::unique_ptr<SpriteMappings> mappings = std::make_unique<SpriteMappings>();
    PatternBank bank;
    IndexedImage canvas{320, 240};
    RenderSettings settings{160, 120, 1};

    WorstFrame() {
        bank.image.create(BANK_WIDTH, BANK_HEIGHT);
        std::mt19937 rng(2024);
        // Tiles with a quarter of their pixels transparent, as real art has.
        for (uint8_t& p : bank.image.pixels) p = (rng() & 3) == 0 ? 0 : static_cast<uint8_t>(1 + rng() % 15);
        mappings->frameCount = 1;
        MappingFrame& frame = mappings->frames[0];
        frame.fragmentCount = MAX_FRAGMENTS;
        for (int i = 0; i < MAX_FRAGMENTS; ++i) {
            MappingFragment& f = frame.fragments[static_cast<size_t>(i)];
            f.shape = 0x0F;
            // Spread over the canvas and a little past every edge.
            f.x = static_cast<int16_t>(-176 + static_cast<int>(rng() % 336));
            f.y = static_cast<int8_t>(-128 + static_cast<int>(rng() % 224));
            const uint16_t flips = static_cast<uint16_t>((i & 3) << 11);
            const uint16_t paletteLine = static_cast<uint16_t>(((i >> 2) & 3) << 13);
            f.pattern = static_cast<uint16_t>(flips | paletteLine | (rng() % 2048));
        }
    }
};

void BM_DrawWorstFrame(benchmark::State& state) {
    WorstFrame scene;
    for (auto _ : state) {
        drawMappingFrame(*scene.mappings, scene.bank, 0, scene.canvas, 0, 0, scene.settings);
        benchmark::DoNotOptimize(scene.canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * MAX_FRAGMENTS * 16);  // tiles
}
BENCHMARK(BM_DrawWorstFrame)->Unit(benchmark::kMicrosecond);

// Every tile wholly inside the canvas: the direct 8 x 8 path only.
void BM_DrawWorstFrameInside(benchmark::State& state) {
    WorstFrame scene;
    MappingFrame& frame = scene.mappings->frames[0];
    for (int i = 0; i < MAX_FRAGMENTS; ++i) {
        frame.fragments[static_cast<size_t>(i)].x = static_cast<int16_t>(-160 + (i * 37) % 288);
        frame.fragments[static_cast<size_t>(i)].y = static_cast<int8_t>(-120 + (i * 53) % 120);
    }
    for (auto _ : state) {
        drawMappingFrame(*scene.mappings, scene.bank, 0, scene.canvas, 0, 0, scene.settings);
        benchmark::DoNotOptimize(scene.canvas.pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * MAX_FRAGMENTS * 16);
}
BENCHMARK(BM_DrawWorstFrameInside)->Unit(benchmark::kMicrosecond);

// The whole resource start-up: the font, the five pictures decoded from memory, the canvas
// and the pattern bank.
void BM_ResourceStartUp(benchmark::State& state) {
    for (auto _ : state) {
        EditorResources resources;
        DisplayFrame display;
        loadResources(resources, display);
        decodeGrid(resources, display);
        benchmark::DoNotOptimize(resources.grid.get());
        releaseResources(resources);
    }
}
BENCHMARK(BM_ResourceStartUp)->Unit(benchmark::kMillisecond);

}  // namespace
