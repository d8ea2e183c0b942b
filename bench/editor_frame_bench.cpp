// One whole editor frame (MappingEditor::update: keyboard poll, canvas fill, grid, aim
// mark, palette map, the rendered frame, editing work, canvas copy, console) in its worst
// cases: a frame of 128 fragments of 4 x 4 tiles over every overlay, either in edit mode
// with the outline and the status text, or under a console full of text. The budget is
// 1 ms a frame (the editor redraws 60 times a second).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "app/headless_platform.h"
#include "app/mapping_editor.h"

namespace {

struct BenchEditor {
    HeadlessPlatform platform;
    std::unique_ptr<MappingEditor> editor;

    BenchEditor() {
        editor = std::make_unique<MappingEditor>(platform);
        editor->init();
        editor->loadResources();
        editor->enterEditor(true);

        // 2048 tiles of noise, colour 0 (transparent) included.
        std::mt19937 random(7);
        std::vector<uint8_t> noise(BANK_TILES * TILE_BYTES);
        for (uint8_t& byte : noise) byte = static_cast<uint8_t>(random());
        editor->object->change(ObjectChange{ArtWrite{0, std::move(noise), BANK_TILES, std::nullopt}, {}, {}, "noise"});

        // 128 fragments of 4 x 4 tiles spread over the canvas, with every flip and line.
        LoadedMappings scene;
        scene.format = MappingFormat::S3;
        StoredFrame& frame = scene.frames.emplace_back();
        for (int i = 0; i < MAX_FRAGMENTS; ++i) {
            Piece& fragment = frame.fragments.emplace_back().fields;
            fragment.shape = 0x0F;
            fragment.x = static_cast<int16_t>(-160 + (i % 16) * 19);
            fragment.y = static_cast<int8_t>(-120 + (i / 16) * 29);
            fragment.pattern = static_cast<uint16_t>((i * 16) | ((i & 3) << 11) | ((i & 3) << 13) | ((i & 1) << 15));
        }
        editor->object->load(std::move(scene));
        editor->object->select(0, MAX_FRAGMENTS - 1);
        editor->view.editMode = true;  // grid, aim mark, palette map and status are on from the start

        // The selection outline shows: run time x 4 has an odd whole part.
        platform.advance(0.3);
    }

    // Whether the last frame holds the colour at all (status text 247, console text 254).
    bool shows(int index) {
        for (uint8_t pixel : editor->displayFrame()->image.pixels)
            if (pixel == index) return true;
        return false;
    }
};

void BM_EditingFrameEditMode(benchmark::State& state) {
    BenchEditor bench;
    bench.editor->console->setShown(false);
    bench.editor->update();
    if (!bench.shows(247) || !bench.shows(246)) state.SkipWithError("no status text or outline drawn");
    for (auto _ : state) {
        bench.editor->update();
        benchmark::DoNotOptimize(bench.editor->displayFrame()->image.pixels.data());
    }
}
BENCHMARK(BM_EditingFrameEditMode)->Unit(benchmark::kMicrosecond);

void BM_EditingFrameFullConsole(benchmark::State& state) {
    BenchEditor bench;
    // Every output row filled to its last column, and a long command line.
    const std::string row(37, 'w');
    for (int i = 0; i < CONSOLE_LINES; ++i) bench.editor->console->print(row + "\n");
    for (int i = 0; i < 200; ++i) bench.editor->console->typeKey('m');
    bench.editor->console->setShown(true);
    bench.editor->update();
    if (!bench.shows(254)) state.SkipWithError("no console text drawn");
    for (auto _ : state) {
        bench.editor->update();
        benchmark::DoNotOptimize(bench.editor->displayFrame()->image.pixels.data());
    }
}
BENCHMARK(BM_EditingFrameFullConsole)->Unit(benchmark::kMicrosecond);

}  // namespace
