// GIF decode throughput on a 320 x 240 and a 1024 x 1024 image, from memory and from a
// file. The GIFs are made in the set-up by a small LZW encoder of our own.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "imagefiles/gif_decoder.h"

namespace {

// A picture with the structure of artwork (flat areas, gradients, edges, a little
// dithering) or plain noise, the worst case for LZW.
std::vector<uint8_t> makePicture(int width, int height, bool noise) {
    // One byte per pixel in row-major order; the size is multiplied in size_t so the product never
    // has to fit an int.
    std::vector<uint8_t> pixels(size_t(width) * size_t(height));
    // A fixed seed gives the same picture, and so the same GIF size, on every run and in both
    // benchmarks.
    uint32_t state = 2024;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A 32-bit linear congruential step that wraps modulo 2^32; it advances for every
            // pixel in both modes, so the artwork's dithering also differs from pixel to pixel.
            state = state * 1664525u + 1013904223u;
            int v;
            if (noise) {
                // The top 8 bits are the best-mixed bits of this generator and give values 0 to
                // 255.
                v = int(state >> 24);
            } else {
                const int dx = x - width / 2;
                const int dy = y - height / 2;
                // A centred disc of radius height / 3; at 320 x 240 the radius is 80, so a pixel
                // is inside when dx² + dy² < 6400.
                const bool inside = dx * dx + dy * dy < (height / 3) * (height / 3);
                // Inside the disc, 8 x 8 blocks alternate over values 64 to 79. Outside it, a
                // vertical gradient from 0 to 47 (y = 120 of 240 gives 24), plus 1 where the top
                // three bits of state are zero, about one pixel in eight.
                v = inside ? 64 + ((x / 8 + y / 8) & 15) : (y * 48 / height) + ((state >> 29) == 0 ? 1 : 0);
            }
            pixels[size_t(y) * size_t(width) + size_t(x)] = uint8_t(v);
        }
    }
    return pixels;
}

// GIF89a with a 256-entry global table and one image; codes start 9 bits wide, grow when
// the next entry no longer fits, and a clear code follows the 4096th entry.
std::vector<uint8_t> encodeGif(const std::vector<uint8_t>& pixels, int width, int height) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    u16(width);
    u16(height);
    // Packed field 0xF7: a global table is present, colour resolution is 8 bits, it is not sorted,
    // and the size field 7 means 2^(7+1) = 256 entries. The background index and aspect byte are
    // both 0.
    out.insert(out.end(), {0xF7, 0, 0});
    // 768 bytes of palette. The benchmark only compares indices, so the colours themselves don't
    // matter.
    for (int i = 0; i < 256; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
    // Image descriptor at position 0,0 covering the whole screen; a packed byte of 0 means no
    // local table and no interlacing.
    out.push_back(0x2C);
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    out.push_back(0);
    // Minimum code size 8, which makes 256 the clear code, 257 the end code and 258 the first free
    // entry.
    out.push_back(8);

    std::vector<uint8_t> data;
    uint32_t bits = 0;
    int count = 0;
    int codeWidth = 9;
    // Codes are packed least significant bit first, and whole bytes are flushed at once; at most 7
    // leftover bits plus 12 new ones stay in the 32-bit buffer.
    auto emit = [&](int code) {
        bits |= uint32_t(code) << count;
        count += codeWidth;
        while (count >= 8) {
            data.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    // A flat 4096 x 256 table (2 MiB). Zero can mean "none" because every stored code is 258 or
    // more.
    std::vector<uint16_t> child(4096 * 256, 0);  // (code, next byte) -> code; 0 = none
    int nextFree = 258;
    emit(256);
    // Needs at least one pixel, so width and height must both be 1 or more.
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const uint8_t p = pixels[i];
        const uint16_t known = child[size_t(prefix) * 256 + p];
        if (known != 0) {
            prefix = known;
            continue;
        }
        // No longer match exists, so the longest match is sent and that match plus p becomes the
        // next entry.
        emit(prefix);
        child[size_t(prefix) * 256 + p] = uint16_t(nextFree++);
        // Example: once code 512 is assigned, nextFree is 513, which exceeds 512, so every later
        // code takes 10 bits.
        if (nextFree > (1 << codeWidth) && codeWidth < 12) ++codeWidth;
        // Once the table is full, the clear code goes out at the current 12-bit width before the
        // width drops back to 9.
        if (nextFree == 4096) {
            emit(256);
            std::fill(child.begin(), child.end(), 0);
            nextFree = 258;
            codeWidth = 9;
        }
        prefix = p;
    }
    emit(prefix);
    emit(257);
    // The last partial byte is padded with zero bits.
    if (count > 0) data.push_back(uint8_t(bits));
    // The data goes out as sub-blocks of at most 255 bytes, each preceded by its length.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    // A zero-length block ends the image data, and 0x3B ends the file.
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

struct Prepared {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> gif;
};

Prepared prepare(benchmark::State& state) {
    const int width = int(state.range(0));
    const int height = int(state.range(1));
    Prepared p;
    p.pixels = makePicture(width, height, state.range(2) != 0);
    p.gif = encodeGif(p.pixels, width, height);
    // The GIF is decoded once before timing; a wrong result skips the benchmark instead of timing
    // a faulty decode.
    GifDecoder check;
    auto image = check.decode(p.gif, nullptr);
    if (!image || image->pixels != p.pixels) state.SkipWithError("the test GIF does not decode to its picture");
    state.SetLabel(std::string(state.range(2) != 0 ? "noise, " : "artwork, ") + std::to_string(p.gif.size()) +
                   " bytes");
    return p;
}

void BM_GifDecodeMemory(benchmark::State& state) {
    const Prepared p = prepare(state);
    // The decoder and frame are reused across iterations, so only decode calls are timed.
    GifDecoder decoder;
    DisplayFrame frame;
    for (auto _ : state) {
        auto image = decoder.decode(p.gif, &frame);
        benchmark::DoNotOptimize(image.get());
    }
    // Items count pixels produced and bytes count GIF input, so bytes per second is the compressed
    // input rate.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.pixels.size()));  // pixels
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.gif.size()));     // GIF bytes
}

void BM_GifDecodeFile(benchmark::State& state) {
    const Prepared p = prepare(state);
    // The process id in the name keeps concurrent runs from sharing one file.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("spritefold_gif_bench_" + std::to_string(::getpid()) + ".gif")).string();
    // The file is written once before the loop, so iterations time only decodeFile.
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(p.gif.data(), 1, p.gif.size(), file);
        std::fclose(file);
    }
    GifDecoder decoder;
    DisplayFrame frame;
    for (auto _ : state) {
        auto image = decoder.decodeFile(path, &frame);
        benchmark::DoNotOptimize(image.get());
    }
    std::remove(path.c_str());
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(p.pixels.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(p.gif.size()));
}

}  // namespace

// Arguments: width, height, noise (0 artwork, 1 noise).
BENCHMARK(BM_GifDecodeMemory)
    ->Args({320, 240, 0})
    ->Args({320, 240, 1})
    ->Args({1024, 1024, 0})
    ->Args({1024, 1024, 1})
    ->Unit(benchmark::kMicrosecond);
// The file variant uses artwork pictures only.
BENCHMARK(BM_GifDecodeFile)->Args({320, 240, 0})->Args({1024, 1024, 0})->Unit(benchmark::kMicrosecond);
