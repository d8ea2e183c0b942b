// Cross-check of the GIF decoder against files written by giflib's encoder. Built only when
// giflib is found at configure time (tests/CMakeLists.txt); the program never links it.

#ifdef SPRITEFOLD_HAVE_GIFLIB

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/file_reader.h"
#include "gif_stream_builder.h"
#include "imagefiles/gif_decoder.h"

namespace {

enum class Pattern { Noise, Bands, Diagonal };

struct Frame {
    int width = 0;
    int height = 0;
    int colours = 0;      // indices used: 0 .. colours - 1
    bool localTable = false;
    int transparent = -1;  // -1: no Graphic Control Extension before the frame
    bool interlace = false;
    Pattern pattern = Pattern::Noise;
};

struct EncodeCase {
    const char* name;
    int globalColours;  // 0: no global table
    std::vector<Frame> frames;
};

// Table entry i of a map with the given salt; distinct for every i < 256.
GifColorType colourOf(int i, int salt) {
    // Red is i itself, so entries stay distinct for every i below 256; with i = 1 and salt 0 the
    // entry is {1, 37, 254}.
    return GifColorType{GifByteType(i), GifByteType((i * 37 + salt) & 255), GifByteType((255 - i) ^ salt)};
}

// Smallest power of two that is at least colours, never below 2: 17 gives 32, 200 gives 256, and 0
// or 1 give 2.
int tableSizeFor(int colours) {
    int size = 2;
    while (size < colours) size *= 2;
    return size;
}

// A linear congruential generator seeded per frame keeps each frame reproducible yet different
// from the others, and every value is reduced modulo colours so indices stay in 0 .. colours - 1.
std::vector<uint8_t> framePixels(const Frame& f, uint32_t seed) {
    std::vector<uint8_t> pixels(size_t(f.width) * size_t(f.height));
    uint32_t state = seed;
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            // The state advances for every pixel whatever the pattern, so Diagonal ignores it and
            // Bands uses it only for its occasional bump.
            state = state * 1103515245u + 12345u;
            int v = 0;
            switch (f.pattern) {
                case Pattern::Noise: v = int(state >> 16); break;
                // At x = 14, y = 5 this gives 2 + 1 = 3, plus 1 on the pixels where the
                // generator's high bits are divisible by 97.
                case Pattern::Bands: v = (x / 7 + y / 5) + ((state >> 16) % 97 == 0 ? 1 : 0); break;
                case Pattern::Diagonal: v = (x + y) / 3; break;
            }
            pixels[size_t(y) * size_t(f.width) + size_t(x)] = uint8_t(v % f.colours);
        }
    }
    return pixels;
}

// Lets every early return in encodeWithGiflib release maps from GifMakeMapObject through
// GifFreeMapObject.
struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using MapPtr = std::unique_ptr<ColorMapObject, MapDeleter>;

// All size entries are filled, not only colours of them, so a 17-colour frame carries a full
// 32-entry map and the test can check every loaded palette entry against colourOf.
MapPtr makeMap(int colours, int salt) {
    const int size = tableSizeFor(colours);
    std::vector<GifColorType> entries;
    for (int i = 0; i < size; ++i) entries.push_back(colourOf(i, salt));
    return MapPtr(GifMakeMapObject(size, entries.data()));
}

// Writes the case with giflib; returns the pixels of each frame in stream order.
std::vector<std::vector<uint8_t>> encodeWithGiflib(const EncodeCase& c, const std::string& path) {
    // Rows are kept in the order they were written, so an interlaced frame is compared with the
    // decoder's output in stream order, not display order.
    std::vector<std::vector<uint8_t>> streamPixels;
    int error = 0;
    // With TestExistence false, a file already at path is overwritten rather than refused.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        ADD_FAILURE() << "EGifOpenFileName: " << error;
        return streamPixels;
    }
    bool hasExtension = false;
    for (const Frame& f : c.frames) hasExtension = hasExtension || f.transparent >= 0;
    // Writes a GIF89a header only when some frame carries a Graphic Control Extension, and GIF87a
    // otherwise.
    EGifSetGifVersion(gif, hasExtension);

    MapPtr global = c.globalColours > 0 ? makeMap(c.globalColours, 0) : nullptr;
    // Width and height grow separately to the largest of any frame, and the screen is at least 1
    // by 1.
    int screenWidth = 1;
    int screenHeight = 1;
    for (const Frame& f : c.frames) {
        screenWidth = std::max(screenWidth, f.width);
        screenHeight = std::max(screenHeight, f.height);
    }
    EXPECT_EQ(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, global.get()), GIF_OK);
    for (size_t n = 0; n < c.frames.size(); ++n) {
        const Frame& f = c.frames[n];
        if (f.transparent >= 0) {
            GraphicsControlBlock gcb{};
            gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
            gcb.DelayTime = 5;
            gcb.TransparentColor = f.transparent;
            GifByteType extension[4];
            const size_t length = EGifGCBToExtension(&gcb, extension);
            EXPECT_EQ(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension), GIF_OK);
        }
        // Frame n gets salt (n + 1) * 50, so a local table on the first frame uses salt 50, which
        // the test expects.
        MapPtr local = f.localTable ? makeMap(f.colours, int(n + 1) * 50) : nullptr;
        // giflib 5.2 drops its copy of the previous local map without freeing it.
        if (gif->Image.ColorMap != nullptr) {
            GifFreeMapObject(gif->Image.ColorMap);
            gif->Image.ColorMap = nullptr;
        }
        EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, f.width, f.height, f.interlace, local.get()), GIF_OK);
        // Frame 0 is seeded with 1 and frame 1 with 7920, so frames with equal settings still get
        // different pixels.
        const std::vector<uint8_t> source = framePixels(f, uint32_t(n * 7919 + 1));
        std::vector<uint8_t> stream;
        // EGifPutLine expects rows in transmission order, so interlaced frames are fed by
        // streamRowOrder, and stream records the rows in that same order.
        for (int y : giftest::streamRowOrder(f.height, f.interlace)) {
            std::vector<GifPixelType> line(source.begin() + long(y) * f.width, source.begin() + long(y + 1) * f.width);
            EXPECT_EQ(EGifPutLine(gif, line.data(), f.width), GIF_OK);
            stream.insert(stream.end(), line.begin(), line.end());
        }
        streamPixels.push_back(std::move(stream));
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    return streamPixels;
}

class GiflibEncoded : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(GiflibEncoded, DecodesPixelsColoursAndTransparency) {
    const EncodeCase& c = GetParam();
    giftest::TempFile file(std::string(c.name) + ".gif");
    const auto streamPixels = encodeWithGiflib(c, file.path());
    // A failed open returns no frames, so this check also stops the test when giflib could not
    // write the file.
    ASSERT_EQ(streamPixels.size(), c.frames.size());
    const auto bytes = readFile(file.path());
    ASSERT_TRUE(bytes.has_value());

    const Frame& first = c.frames.front();
    // Only frames with a transparent index overwrite the key, so in
    // AnimatedLastFrameWithoutExtension the key stays 1, and in AnimatedLocalTables it ends at
    // 200.
    int expectedKey = -1;
    for (const Frame& f : c.frames) {
        if (f.transparent >= 0) expectedKey = f.transparent;  // the last extension decides
    }
    // The first frame is drawn from its own table when it has one, otherwise from the global
    // table.
    const int tableColours = first.localTable ? tableSizeFor(first.colours) : tableSizeFor(c.globalColours);
    const int salt = first.localTable ? 50 : 0;

    GifDecoder decoder;
    // One decoder decodes the same file twice, first from bytes in memory and then through
    // decodeFile.
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        DisplayFrame frame;
        // Filling every entry with 9, 9, 9 beforehand shows which entries the decoder wrote.
        for (int i = 0; i < 256; ++i) frame.setColor(i, 9, 9, 9);
        auto image = fromFile ? decoder.decodeFile(file.path(), &frame) : decoder.decode(*bytes, &frame);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, first.width);
        ASSERT_EQ(image->height, first.height);
        EXPECT_EQ(image->colorKey, expectedKey);
        ASSERT_EQ(image->pixels.size(), streamPixels.front().size());
        for (size_t i = 0; i < image->pixels.size(); ++i) {
            ASSERT_EQ(image->pixels[i], streamPixels.front()[i])
                << "first difference at (" << i % size_t(first.width) << ", " << i / size_t(first.width) << ")";
        }
        // Entries below loaded must hold the table colour, or black past the table's end, while
        // the rest must keep 9, 9, 9; for SeventeenColoursInA32Table read from the file, entries
        // 0-31 hold table colours, 32-244 are black and 245-255 are untouched.
        const int loaded = fromFile ? 245 : 256;
        for (int i = 0; i < 256; ++i) {
            Rgb want{9, 9, 9};
            if (i < loaded) want = Rgb{0, 0, 0};
            if (i < loaded && i < tableColours) {
                const GifColorType g = colourOf(i, salt);
                want = Rgb{g.Red, g.Green, g.Blue};
            }
            ASSERT_EQ(frame.getColor(i), want) << "palette entry " << i;
        }
    }
}

// Frames list width, height, colours, localTable, transparent, interlace and pattern in that
// order, so {50, 40, 17, false, 3} is a 50 by 40 frame of 17 colours on the global table with
// transparent index 3.
INSTANTIATE_TEST_SUITE_P(
    Table, GiflibEncoded,
    ::testing::Values(
        EncodeCase{"OnePixelTwoColours", 2, {{1, 1, 2}}},
        EncodeCase{"TwoColoursNoise", 2, {{37, 23, 2}}},
        EncodeCase{"FourColoursBands", 4, {{64, 48, 4, false, -1, false, Pattern::Bands}}},
        EncodeCase{"SeventeenColoursInA32Table", 32, {{50, 40, 17, false, 3}}},
        EncodeCase{"SixteenColoursDiagonal", 16, {{320, 240, 16, false, -1, false, Pattern::Diagonal}}},
        EncodeCase{"Noise256FillsTheTableOften", 256, {{320, 240, 256}}},
        EncodeCase{"Bands256", 256, {{301, 199, 256, false, 255, false, Pattern::Bands}}},
        EncodeCase{"Interlaced", 8, {{33, 29, 8, false, -1, true, Pattern::Bands}}},
        EncodeCase{"InterlacedNoiseTransparent", 128, {{100, 75, 128, false, 127, true}}},
        EncodeCase{"SingleColumn", 4, {{1, 300, 3}}},
        EncodeCase{"SingleRowWide", 64, {{4000, 1, 64}}},
        EncodeCase{"LocalTableOnly", 0, {{40, 30, 200, true, -1, false, Pattern::Diagonal}}},
        EncodeCase{"AnimatedLocalTables",
                   16,
                   {{24, 18, 100, true, 7}, {30, 20, 16, false, 2}, {12, 12, 256, true, 200, true}}},
        EncodeCase{"AnimatedGlobalThenLocal",
                   64,
                   {{48, 32, 64, false, -1, false, Pattern::Bands}, {48, 32, 4, true, -1}, {48, 32, 64, false, 63}}},
        EncodeCase{"AnimatedLastFrameWithoutExtension", 4, {{8, 8, 4, false, 1}, {8, 8, 4, false, -1}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif  // SPRITEFOLD_HAVE_GIFLIB
