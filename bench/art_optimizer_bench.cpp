// optimize_art over a generated sprite of 250 frames and 4000 tiles of DPLC art: the layout
// alone (optimizeArt) and the whole command through the object (cue lists rebuilt, one step).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "commands/art_optimizer_command.h"
#include "model/art_optimizer.h"

namespace {

constexpr int kFrames = 250;
constexpr int kFrameTiles = 16;  // each frame's tiles are one block of the art, as sprite art keeps them
constexpr int kArtTiles = kFrames * kFrameTiles;

struct Sprite {
    std::vector<uint8_t> art;
    LoadedMappings mappings;
    LoadedDplc cues;
    std::vector<ArtPiece> pieces;  // in art tiles
};

// Tiles drawn from a pool of 3000 (some flipped), so about a quarter repeat under flips;
// pieces of random shapes covering each frame's block; every fifth frame the one before it
// mirrored, stored again as sprite art often has it.
Sprite generate() {
    std::mt19937 random(1);
    std::vector<std::vector<uint8_t>> pool(3000, std::vector<uint8_t>(TILE_BYTES));
    for (auto& tile : pool) {
        for (uint8_t& byte : tile) byte = static_cast<uint8_t>(random());
    }
    Sprite sprite;
    sprite.mappings.format = MappingFormat::S2;
    sprite.cues.version = MappingFormat::S2;
    std::vector<uint8_t> turned(TILE_BYTES);
    for (int f = 0; f < kFrames; ++f) {
        StoredFrame& frame = sprite.mappings.frames.emplace_back();
        const size_t block = sprite.art.size();
        if (f % 5 == 4) {
            // The frame before, mirrored: the same pieces, each one's columns in reverse order
            // and every tile mirrored.
            const StoredFrame& previous = sprite.mappings.frames[sprite.mappings.frames.size() - 2];
            frame.fragments = previous.fragments;
            for (const StoredFragment& piece : frame.fragments) {
                const int width = piece.fields.width();
                const int height = piece.fields.height();
                for (int c = 0; c < width; ++c) {
                    for (int r = 0; r < height; ++r) {
                        const size_t from = block - kFrameTiles * TILE_BYTES +
                                            static_cast<size_t>(piece.fields.tile() + (width - 1 - c) * height + r) * TILE_BYTES;
                        const std::vector<uint8_t> tile(sprite.art.begin() + static_cast<std::ptrdiff_t>(from),
                                                        sprite.art.begin() + static_cast<std::ptrdiff_t>(from + TILE_BYTES));
                        flipTileBytes(tile, true, false, turned);
                        sprite.art.insert(sprite.art.end(), turned.begin(), turned.end());
                    }
                }
            }
        } else {
            int used = 0;
            while (used < kFrameTiles) {
                int width = 1 + static_cast<int>(random() % 4);
                int height = 1 + static_cast<int>(random() % 4);
                while (width * height > kFrameTiles - used) (width > height ? width : height) -= 1;
                StoredFragment& piece = frame.fragments.emplace_back();
                piece.fields.shape = static_cast<uint8_t>(((width - 1) << 2) | (height - 1));
                piece.fields.setTile(used);
                piece.fields.x = static_cast<int16_t>(used * 4);
                used += width * height;
            }
            for (int k = 0; k < kFrameTiles; ++k) {
                flipTileBytes(pool[random() % pool.size()], random() % 4 == 0, random() % 4 == 0, turned);
                sprite.art.insert(sprite.art.end(), turned.begin(), turned.end());
            }
        }
        for (const StoredFragment& piece : frame.fragments) {
            ArtPiece& shown = sprite.pieces.emplace_back();
            shown.shape = piece.fields.shape;
            for (int k = 0; k < piece.fields.tileCount(); ++k) shown.tiles.push_back(f * kFrameTiles + piece.fields.tile() + k);
        }
        sprite.cues.frames.push_back(StoredCues{{DplcEntry{kFrameTiles, static_cast<uint16_t>(f * kFrameTiles)}}, "", -1});
    }
    return sprite;
}

void BM_OptimizeArtLayout(benchmark::State& state) {
    const Sprite sprite = generate();
    int32_t tiles = 0;
    for (auto _ : state) {
        const OptimizedArt result = optimizeArt(sprite.pieces, sprite.art);
        tiles = result.tileCount;
        benchmark::DoNotOptimize(result.bytes.data());
    }
    state.counters["tiles_after"] = tiles;
}
BENCHMARK(BM_OptimizeArtLayout)->Unit(benchmark::kMillisecond);

void BM_OptimizeArtCommand(benchmark::State& state) {
    const Sprite sprite = generate();
    Console console(nullptr, nullptr);
    int32_t tiles = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto object = std::make_unique<SpriteObject>();
        object->load(sprite.mappings);
        object->loadDplc(sprite.cues);
        object->change(ObjectChange{{}, ArtWrite(0, sprite.art, kArtTiles), {}, "art"});
        CommandArgs args("optimize_art dplc");
        state.ResumeTiming();
        optimizeArtCommand(*object, args, console);
        state.PauseTiming();
        tiles = object->dplcArt().tileCount;
        object.reset();
        state.ResumeTiming();
    }
    state.counters["tiles_after"] = tiles;
}
BENCHMARK(BM_OptimizeArtCommand)->Unit(benchmark::kMillisecond);

}  // namespace
