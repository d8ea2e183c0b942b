// GIF files written by ImageMagick, each with ImageMagick's own decoding of its first frame
// as raw RGB beside it (tests/data/README.md): every pixel's palette colour must match.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/file_reader.h"
#include "gif_stream_builder.h"
#include "imagefiles/gif_decoder.h"

namespace {

struct Fixture {
    const char* name;
    int width;
    int height;
    bool interlaced;  // ImageMagick's RGB is in display order, our rows in stream order
    int colorKey;
};

class ImageMagickFixtures : public ::testing::TestWithParam<Fixture> {};

TEST_P(ImageMagickFixtures, FirstFrameColoursMatchImageMagicksDecoding) {
    const Fixture& f = GetParam();
    const std::string base = std::string(SPRITEFOLD_TEST_DATA) + "/gif/" + f.name;
    const auto gif = readFile(base + ".gif");
    const auto rgb = readFile(base + ".rgb");
    ASSERT_TRUE(gif.has_value());
    ASSERT_TRUE(rgb.has_value());
    ASSERT_EQ(rgb->size(), size_t(f.width) * size_t(f.height) * 3);

    GifDecoder decoder;
    for (bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        DisplayFrame frame;
        auto image = fromFile ? decoder.decodeFile(base + ".gif", &frame) : decoder.decode(*gif, &frame);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->width, f.width);
        ASSERT_EQ(image->height, f.height);
        EXPECT_EQ(image->colorKey, f.colorKey);
        const std::vector<int> rows = giftest::streamRowOrder(f.height, f.interlaced);
        for (int y = 0; y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) {
                const size_t at = (size_t(rows[size_t(y)]) * size_t(f.width) + size_t(x)) * 3;
                const Rgb want{(*rgb)[at], (*rgb)[at + 1], (*rgb)[at + 2]};
                const int index = image->pixel(x, y);
                ASSERT_EQ(frame.getColor(index), want) << "at (" << x << ", " << y << "), index " << index;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ImageMagickFixtures,
                         ::testing::Values(
                             // A Graphic Control Extension with its transparency flag clear.
                             Fixture{"im_rose_200", 70, 46, false, -1},
                             Fixture{"im_rose_interlaced", 70, 46, true, -1},
                             // Three frames; the first uses the global table, the last one's
                             // extension (transparent index 1) sets the key.
                             Fixture{"im_animated", 24, 16, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
