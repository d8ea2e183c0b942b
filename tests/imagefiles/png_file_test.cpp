// PNG reading and writing through libspng, checked against files and decodings made by
// ImageMagick, plus the content-sniffing decodeImage over all three formats.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/decoded_image.h"
#include "imagefiles/png_file.h"
#include "support/scratch_directory.h"

namespace {

using scratch::readBytes;
using scratch::ScratchDirectory;
using scratch::writeBytes;

// Fixture paths are formed by appending to this prefix, which is the SPRITEFOLD_TEST_DATA macro
// plus a slash, so a path such as "png/im_rgb_8.png" lands inside the test data directory.
const std::string kData = std::string(SPRITEFOLD_TEST_DATA) + "/";

// The colour of pixel (x, y) as 4 bytes, through the table for indexed pictures.
std::array<uint8_t, 4> pixelColour(const DecodedImage& image, int x, int y) {
    // A decoding carries its pixels either as RGBA bytes, read here directly, or as indices that
    // are looked up in colors and alpha.
    if (image.rgba) {
        const uint8_t* p = image.rgba->at(x, y);
        return {p[0], p[1], p[2], p[3]};
    }
    const size_t index = image.indexed->pixel(x, y);
    // An index past the table records a non-fatal failure but still yields a colour (a default Rgb
    // with alpha 0), so the caller's comparison goes on and still reports the first mismatching
    // pixel.
    if (index >= image.colors.size()) ADD_FAILURE() << "index " << index << " past the table";
    const Rgb c = index < image.colors.size() ? image.colors[index] : Rgb{};
    return {c.red, c.green, c.blue, index < image.alpha.size() ? image.alpha[index] : uint8_t{0}};
}

// Whole decodings compared pixel by pixel with raw RGBA bytes; empty when they agree.
std::string differenceFromRgba(const DecodedImage& image, const std::vector<uint8_t>& rgba, int width, int height) {
    const bool indexed = image.indexed.has_value();
    // Both present or both absent is reported as a difference rather than picking one of them.
    if (indexed == image.rgba.has_value()) return "not exactly one of indexed and rgba";
    const int w = indexed ? image.indexed->width : image.rgba->width;
    const int h = indexed ? image.indexed->height : image.rgba->height;
    // The raw buffer must hold exactly four bytes per pixel; the product is taken in size_t so
    // large sizes do not overflow int.
    if (w != width || h != height || rgba.size() != size_t(width) * size_t(height) * 4) return "size differs";
    // Checked up front so that pixelColour's fallback alpha of 0 can only come from a bad index,
    // never from a short alpha table.
    if (indexed && image.alpha.size() != image.colors.size()) return "alpha and colours of different lengths";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Row-major offset into the buffer: for width 13, pixel (2, 1) starts at (1 * 13 + 2)
            // * 4 = 60.
            const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
            const std::array<uint8_t, 4> want = {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
            const std::array<uint8_t, 4> got = pixelColour(image, x, y);
            // Only the first differing pixel is reported, with both colours as four numbers, so
            // the message stays short even on a badly wrong decoding.
            if (got != want) {
                return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + "): " +
                       std::to_string(got[0]) + " " + std::to_string(got[1]) + " " + std::to_string(got[2]) + " " +
                       std::to_string(got[3]) + ", expected " + std::to_string(want[0]) + " " +
                       std::to_string(want[1]) + " " + std::to_string(want[2]) + " " + std::to_string(want[3]);
            }
        }
    }
    // An empty string means agreement; tests compare the result with "" so that any message shows
    // up in the failure output.
    return {};
}

// One fixture: its base name under png/ and the exact kind string the reader must report for it.
struct ImageMagickPng {
    const char* name;
    const char* kind;
};

// ImageMagick's decoding of a fixture as 8-bit RGBA. For 16-bit files that is its 16-bit
// decoding (big-endian words) rounded to the nearest 8-bit value, as the reader rounds.
std::vector<uint8_t> imageMagickRgba(const std::string& name) {
    const std::string base = kData + "png/" + name;
    // Only names containing "_16" have a 16-bit dump; every other fixture is compared with its
    // 8-bit .rgba file as it stands.
    if (name.find("_16") == std::string::npos) return readBytes(base + ".rgba");
    const std::vector<uint8_t> wide = readBytes(base + ".rgba16");
    std::vector<uint8_t> rgba;
    // The dump holds big-endian 16-bit words; the i + 1 bound drops an odd trailing byte instead
    // of reading past the end.
    for (size_t i = 0; i + 1 < wide.size(); i += 2) {
        // Dividing by 257 maps 0..65535 exactly onto 0..255, and adding 0.5 before truncation
        // rounds to the nearest value: 0x8000 is 32768 / 257 ≈ 127.50, which becomes 128.
        const double value = (wide[i] << 8 | wide[i + 1]) / 257.0;
        rgba.push_back(static_cast<uint8_t>(value + 0.5));
    }
    return rgba;
}

// Parameterised over ImageMagickPng so that each fixture runs as its own named test.
class ImageMagickPngs : public ::testing::TestWithParam<ImageMagickPng> {};

// Every fixture is 13 x 5 pixels. The same bytes go through parsePng and through the
// content-sniffing decodeImage, and both must report the same kind and match ImageMagick's pixels.
TEST_P(ImageMagickPngs, ReadToImageMagicksOwnPixels) {
    const ImageMagickPng& f = GetParam();
    const std::vector<uint8_t> png = readBytes(kData + "png/" + f.name + ".png");
    const std::vector<uint8_t> rgba = imageMagickRgba(f.name);
    const Result<DecodedImage> parsed = parsePng(png);
    ASSERT_TRUE(parsed) << parsed.reason();
    EXPECT_EQ(parsed->kind, f.kind);
    // rfind at position 0 is a prefix test: kinds beginning "indexed" must come back as an indexed
    // image, all others as RGBA.
    EXPECT_EQ(parsed->indexed.has_value(), std::string(f.kind).rfind("indexed", 0) == 0);
    EXPECT_EQ(differenceFromRgba(*parsed, rgba, 13, 5), "");
    const Result<DecodedImage> sniffed = decodeImage(png);
    ASSERT_TRUE(sniffed) << sniffed.reason();
    EXPECT_EQ(sniffed->kind, f.kind);
    EXPECT_EQ(differenceFromRgba(*sniffed, rgba, 13, 5), "");
}

// Interlaced files report the same kind as their plain twins, and the tRNS files report plain
// 8-bit kinds, so the kind string shows neither interlacing nor a transparency chunk; the last
// argument names each test after its fixture.
INSTANTIATE_TEST_SUITE_P(
    Files, ImageMagickPngs,
    ::testing::Values(ImageMagickPng{"im_indexed_1", "indexed png, 1 bit"},
                      ImageMagickPng{"im_indexed_2", "indexed png, 2 bits"},
                      ImageMagickPng{"im_indexed_4", "indexed png, 4 bits"},
                      ImageMagickPng{"im_indexed_4_interlaced", "indexed png, 4 bits"},
                      ImageMagickPng{"im_indexed_8", "indexed png, 8 bits"},
                      ImageMagickPng{"im_indexed_trns", "indexed png, 8 bits"},
                      ImageMagickPng{"im_grey_4", "greyscale png, 4 bits"},
                      ImageMagickPng{"im_grey_8", "greyscale png, 8 bits"},
                      ImageMagickPng{"im_grey_16", "greyscale png, 16 bits"},
                      ImageMagickPng{"im_grey_alpha_8", "greyscale png with alpha, 8 bits"},
                      ImageMagickPng{"im_rgb_8", "truecolour png, 8 bits"},
                      ImageMagickPng{"im_rgb_8_interlaced", "truecolour png, 8 bits"},
                      ImageMagickPng{"im_rgb_16", "truecolour png, 16 bits"},
                      ImageMagickPng{"im_rgb_trns", "truecolour png, 8 bits"},
                      ImageMagickPng{"im_rgba_8", "truecolour png with alpha, 8 bits"},
                      ImageMagickPng{"im_rgba_16", "truecolour png with alpha, 16 bits"}),
    [](const auto& info) { return std::string(info.param.name); });

// A colorKey of -1 marks an image with no transparent palette entry; with tRNS the key is the
// entry whose alpha is 0, and that entry keeps the colour the file gives it.
TEST(PngRead, TransparentPaletteEntryBecomesTheColourKey) {
    const Result<DecodedImage> plain = parsePng(readBytes(kData + "png/im_indexed_8.png"));
    const Result<DecodedImage> keyed = parsePng(readBytes(kData + "png/im_indexed_trns.png"));
    ASSERT_TRUE(plain && keyed);
    EXPECT_EQ(plain->indexed->colorKey, -1);
    const int key = keyed->indexed->colorKey;
    ASSERT_GE(key, 0);
    EXPECT_EQ(keyed->alpha[size_t(key)], 0);
    EXPECT_EQ(keyed->colors[size_t(key)], (Rgb{0, 30, 7}));
}

// Pixel (x, y) of a picture whose indices run through every entry of the palette.
IndexedImage numberedImage(int32_t w, int32_t h, int entries) {
    IndexedImage image(w, h);
    // The index is (x * 7 + y * 3) modulo entries: with 6 entries, pixel (4, 0) gets 28 % 6 = 4
    // and pixel (1, 1) gets 10 % 6 = 4.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image.setPixel(x, y, (x * 7 + y * 3) % entries);
    return image;
}

std::vector<Rgb> rampPalette(int entries) {
    std::vector<Rgb> palette;
    // Entry i is (i, 255 - i, i * 13) with each byte wrapped to 8 bits, so entry 20 has blue 260 -
    // 256 = 4; past 256 entries red wraps too, so entries need not be distinct.
    for (int i = 0; i < entries; ++i) palette.push_back(Rgb{uint8_t(i), uint8_t(255 - i), uint8_t(i * 13)});
    return palette;
}

TEST(PngWrite, IndexedImagesSurviveWritingAndReading) {
    struct Case {
        int width;
        int height;
        int entries;
        int transparent;
    };
    // Each case is width, height, palette size and transparent index (-1 for none); together they
    // cover single pixels, a 17-entry palette, full 256-entry palettes keyed at the last and at a
    // middle entry, and long thin images in both directions.
    const Case cases[] = {{1, 1, 1, -1}, {1, 1, 1, 0}, {13, 5, 2, -1}, {13, 5, 16, 0}, {8, 8, 17, 16},
                          {300, 2, 256, 255}, {2, 300, 256, 77}, {64, 64, 64, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ", " + std::to_string(c.entries) +
                     " entries, transparent " + std::to_string(c.transparent));
        const IndexedImage image = numberedImage(c.width, c.height, c.entries);
        const std::vector<Rgb> palette = rampPalette(c.entries);
        const std::vector<uint8_t> bytes = encodePng(image, palette, c.transparent);
        ASSERT_FALSE(bytes.empty());
        // Encoding the same input twice must give identical bytes.
        EXPECT_EQ(encodePng(image, palette, c.transparent), bytes);
        const Result<DecodedImage> back = parsePng(bytes);
        ASSERT_TRUE(back) << back.reason();
        // The writer produces 8-bit indexed PNGs whatever the palette size, even for 1 or 2
        // entries.
        EXPECT_EQ(back->kind, "indexed png, 8 bits");
        ASSERT_TRUE(back->indexed);
        EXPECT_EQ(back->indexed->width, c.width);
        EXPECT_EQ(back->indexed->pixels, image.pixels);
        EXPECT_EQ(back->colors, palette);
        // The reader reports one alpha per palette entry: 255 everywhere except 0 at the
        // transparent index.
        std::vector<uint8_t> alpha(size_t(c.entries), 255);
        if (c.transparent >= 0) alpha[size_t(c.transparent)] = 0;
        EXPECT_EQ(back->alpha, alpha);
        // colorKey echoes the transparent index, including -1 when there is none.
        EXPECT_EQ(back->indexed->colorKey, c.transparent);
    }
}

// The chunks of a PNG file in order: type and data.
std::vector<std::pair<std::string, std::vector<uint8_t>>> chunksOf(const std::vector<uint8_t>& png) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks;
    // Chunks start after the 8-byte signature, and each takes 12 bytes of length, type and CRC
    // around its data, so a zero-length IEND advances at by 12; the CRC is not checked here.
    int64_t at = 8;
    while (fits(png, at, 12)) {
        const uint32_t length = readBE32(png, at);
        // The length is widened to 64 bits before the 4 CRC bytes are added, so a huge declared
        // length cannot wrap; a chunk running past the end stops the walk instead.
        if (!fits(png, at + 8, int64_t{length} + 4)) break;
        chunks.emplace_back(std::string(png.begin() + at + 4, png.begin() + at + 8),
                            std::vector<uint8_t>(png.begin() + at + 8, png.begin() + at + 8 + length));
        at += 12 + length;
    }
    return chunks;
}

TEST(PngWrite, HeaderPaletteAndTransparencyChunksAreByteExact) {
    const IndexedImage image = numberedImage(300, 2, 3);
    const std::vector<Rgb> palette = {{1, 2, 3}, {4, 5, 6}, {255, 0, 128}};
    // Three entries with entry 1 transparent; numberedImage(300, 2, 3) uses all three.
    const std::vector<uint8_t> bytes = encodePng(image, palette, 1);
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    const auto chunks = chunksOf(bytes);
    // For this image the writer emits IHDR, PLTE, tRNS, a single IDAT and IEND, with no other
    // chunks.
    ASSERT_EQ(chunks.size(), 5u);
    // IHDR numbers are big-endian: the width bytes 0, 0, 1, 44 make 1 * 256 + 44 = 300.
    EXPECT_EQ(chunks[0].first, "IHDR");
    // Width 300, height 2, 8 bits, indexed, deflate, adaptive filters, not interlaced.
    EXPECT_EQ(chunks[0].second, (std::vector<uint8_t>{0, 0, 1, 44, 0, 0, 0, 2, 8, 3, 0, 0, 0}));
    EXPECT_EQ(chunks[1].first, "PLTE");
    // PLTE holds three bytes per entry, in order, and only the entries given: nine bytes here, not
    // a padded 256-entry table.
    EXPECT_EQ(chunks[1].second, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 255, 0, 128}));
    EXPECT_EQ(chunks[2].first, "tRNS");
    // tRNS stops at the transparent entry: 255 for entry 0, 0 for entry 1 and nothing for entry 2,
    // which PNG readers then treat as opaque.
    EXPECT_EQ(chunks[2].second, (std::vector<uint8_t>{255, 0}));
    EXPECT_EQ(chunks[3].first, "IDAT");
    EXPECT_EQ(chunks[4].first, "IEND");
    EXPECT_TRUE(chunks[4].second.empty());
    // Without a transparent entry there is no tRNS.
    const auto opaque = chunksOf(encodePng(image, palette));
    ASSERT_EQ(opaque.size(), 4u);
    EXPECT_EQ(opaque[2].first, "IDAT");
}

TEST(PngWrite, ImageMagickReadsOurFilesToTheSamePixels) {
    ScratchDirectory dir;
    const IndexedImage image = numberedImage(13, 5, 20);
    const std::vector<Rgb> palette = rampPalette(20);
    writeBytes("ours.png", encodePng(image, palette, 4));
    // Needs ImageMagick's convert command; "-depth 8 rgba:" dumps raw 8-bit RGBA, and any non-zero
    // result from std::system fails the test rather than skipping it.
    ASSERT_EQ(std::system("convert ours.png -depth 8 rgba:ours.rgba"), 0);
    const std::vector<uint8_t> rgba = readBytes("ours.rgba");
    // The expected result is assembled by hand as an indexed DecodedImage from the same image and
    // palette, so differenceFromRgba can compare it with ImageMagick's dump; entry 4 is the
    // transparent one written above.
    DecodedImage expected;
    expected.indexed = image;
    expected.colors = palette;
    expected.alpha.assign(20, 255);
    expected.alpha[4] = 0;
    EXPECT_EQ(differenceFromRgba(expected, rgba, 13, 5), "");
}

TEST(PngWrite, ImagesAndPalettesThatCannotBeWritten) {
    // An empty byte vector is how encodePng refuses: an empty image, an empty palette, a 257-entry
    // palette, a pixel past the palette, a transparent index equal to the palette size or below
    // -1, and a width over 65535.
    const std::vector<Rgb> four = rampPalette(4);
    EXPECT_TRUE(encodePng(IndexedImage(), four).empty());
    EXPECT_TRUE(encodePng(numberedImage(3, 3, 4), {}).empty());
    EXPECT_TRUE(encodePng(numberedImage(3, 3, 4), rampPalette(257)).empty());
    EXPECT_TRUE(encodePng(numberedImage(3, 3, 5), four).empty());  // index 4 past the palette
    EXPECT_TRUE(encodePng(numberedImage(3, 3, 4), four, 4).empty());
    EXPECT_TRUE(encodePng(numberedImage(3, 3, 4), four, -2).empty());
    // 65535 is the widest width accepted and 65536 the first refused.
    EXPECT_TRUE(encodePng(IndexedImage(65536, 1), four).empty());
    EXPECT_FALSE(encodePng(IndexedImage(65535, 1), four).empty());
}

uint32_t crc32(const uint8_t* data, size_t size) {
    // Bitwise CRC-32 as PNG chunks use it: start from all ones, shift out one bit at a time, and
    // complement the result at the end.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// A PNG made of the signature and these chunks, with correct lengths and CRCs.
std::vector<uint8_t> pngOf(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const auto& [type, data] : chunks) {
        putBE32(out, static_cast<uint32_t>(data.size()));
        // The CRC spans type and data but not the length written just before; because lengths and
        // CRCs are always recomputed, chunks edited in tests get past the checksum and reach the
        // reader's content checks.
        const size_t start = out.size();
        out.insert(out.end(), type.begin(), type.end());
        out.insert(out.end(), data.begin(), data.end());
        putBE32(out, crc32(out.data() + start, out.size() - start));
    }
    return out;
}

// IHDR data is 13 bytes: big-endian width and height, bit depth, colour type, then compression,
// filter and interlace methods, all written as 0.
std::vector<uint8_t> ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType) {
    std::vector<uint8_t> data;
    putBE32(data, width);
    putBE32(data, height);
    data.insert(data.end(), {depth, colourType, 0, 0, 0});
    return data;
}

TEST(PngRead, RefusedFilesSayWhy) {
    // The good file has a 6-entry palette and no transparent entry, so its chunks are IHDR, PLTE,
    // IDAT and IEND, which the cases below edit as c[0] to c[3].
    const std::vector<uint8_t> good = encodePng(numberedImage(13, 5, 6), rampPalette(6));
    auto chunks = chunksOf(good);
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a png file"});
    cases.push_back({"bmp", encodeBmp(numberedImage(2, 2, 4), Palette{}, BmpPaletteMode::AllColours), "not a png file"});
    cases.push_back({"signature only", std::vector<uint8_t>(good.begin(), good.begin() + 8),
                     "truncated png file (no whole iend chunk)"});
    {
        std::vector<uint8_t> b = good;
        // Offset 8 skips the signature and another 8 the IHDR length and type; + 3 is the low byte
        // of the width, which becomes 12 while the stored CRC stays the same.
        b[8 + 8 + 3] ^= 1;  // a bit of the width: the CRC no longer matches
        cases.push_back({"ihdr crc", b, "corrupt png file (invalid chunk checksum)"});
    }
    {
        auto c = chunks;
        // The message names 5, the highest index the pixels use, although row 0 already reaches
        // index 4 at x = 4 (28 % 6).
        c[1].second.resize(9);  // three entries left, the pixels use six
        cases.push_back({"short palette", pngOf(c), "png pixel uses colour 5 of a palette of 3"});
    }
    {
        auto c = chunks;
        // 70000 is over the 65535 limit on a side.
        c[0].second = ihdr(70000, 1, 8, 3);
        cases.push_back({"too wide", pngOf(c), "png images wider or taller than 65535 pixels are not supported"});
    }
    {
        auto c = chunks;
        // 10000 x 10000 is 100000000 pixels, above the cap of 67108864, which is 8192 x 8192; the
        // next case sits exactly at that cap.
        c[0].second = ihdr(10000, 10000, 1, 0);
        cases.push_back({"too many pixels", pngOf(c), "png image of 10000 x 10000 pixels is larger than 67108864 pixels"});
    }
    {
        // 64 Mi pixels of RGBA would want 256 MiB; the few IDAT bytes cannot hold them.
        auto c = chunks;
        // At exactly the pixel cap the size checks pass; colour type 2 is truecolour, so PLTE is
        // dropped and only the small 13 x 5 IDAT remains to be found too short.
        c[0].second = ihdr(8192, 8192, 8, 2);
        c.erase(c.begin() + 1);
        cases.push_back({"data too short", pngOf(c), "png image data too short for 8192 x 8192 pixels"});
    }
    {
        auto c = chunks;
        // Removing c[2] leaves IHDR, PLTE and IEND.
        c.erase(c.begin() + 2);  // no IDAT at all
        cases.push_back({"no image data", pngOf(c), "png image data too short for 13 x 5 pixels"});
    }
    for (const Case& c : cases) {
        const Result<DecodedImage> parsed = parsePng(c.bytes);
        EXPECT_FALSE(parsed) << c.name;
        EXPECT_EQ(parsed.reason(), c.reason) << c.name;
    }
    // Every shorter piece of a good file is refused.
    for (size_t size = 8; size < good.size(); ++size) {
        // Every prefix from 8 bytes on keeps the signature, so each fails for the missing IEND,
        // even those that already hold all the image data.
        const Result<DecodedImage> parsed = parsePng(std::span<const uint8_t>(good.data(), size));
        EXPECT_EQ(parsed.reason(), "truncated png file (no whole iend chunk)") << size;
    }
    // Damage inside the compressed pixels: libspng says what it found.
    {
        auto c = chunks;
        // Bytes 0 and 1 of the IDAT data, the zlib header, are kept so the damage sits in the
        // deflate stream, and pngOf gives the chunk a fresh CRC; only the message prefix is
        // checked because the detail comes from libspng.
        for (size_t i = 2; i < c[2].second.size(); ++i) c[2].second[i] ^= 0x55;
        const Result<DecodedImage> parsed = parsePng(pngOf(c));
        EXPECT_FALSE(parsed);
        EXPECT_EQ(parsed.reason().rfind("corrupt png file (", 0), 0u) << parsed.reason();
    }
}

TEST(DecodeImage, PicksTheReaderByContent) {
    const IndexedImage image = numberedImage(5, 3, 4);
    Palette palette{};
    // Only entries 0 to 3 are set, with red 10 * i; the rest of the braced-initialised palette
    // stays zero.
    for (int i = 0; i < 4; ++i) palette[size_t(i)] = PaletteEntry{uint8_t(10 * i), 1, 2, 255};
    // AllColours writes the whole 256-entry table, which the checks below expect back.
    const std::vector<uint8_t> bmp = encodeBmp(image, palette, BmpPaletteMode::AllColours);
    // Entry 2 is written as transparent, so its colorKey must come back as 2.
    const std::vector<uint8_t> png = encodePng(image, rampPalette(4), 2);
    const std::vector<uint8_t> gif = readBytes(kData + "gif/im_animated.gif");

    const Result<DecodedImage> fromBmp = decodeImage(bmp);
    ASSERT_TRUE(fromBmp) << fromBmp.reason();
    EXPECT_EQ(fromBmp->kind, "indexed bmp, 8 bits");
    EXPECT_EQ(fromBmp->indexed->pixels, image.pixels);
    ASSERT_EQ(fromBmp->colors.size(), 256u);
    // Entry 3 has red 30 from the 10 * i set above.
    EXPECT_EQ(fromBmp->colors[3], (Rgb{30, 1, 2}));
    // The bitmap carries no transparency, so every entry gets alpha 255.
    EXPECT_EQ(fromBmp->alpha, std::vector<uint8_t>(256, 255));

    const Result<DecodedImage> fromPng = decodeImage(png);
    ASSERT_TRUE(fromPng) << fromPng.reason();
    EXPECT_EQ(fromPng->indexed->pixels, image.pixels);
    EXPECT_EQ(fromPng->indexed->colorKey, 2);

    // ImageMagick's own decoding of the first frame; its transparent index is 1.
    const Result<DecodedImage> fromGif = decodeImage(gif);
    ASSERT_TRUE(fromGif) << fromGif.reason();
    EXPECT_EQ(fromGif->kind, "indexed gif, 8 bits");
    ASSERT_EQ(fromGif->colors.size(), 256u);
    EXPECT_EQ(fromGif->indexed->colorKey, 1);
    EXPECT_EQ(fromGif->alpha[1], 0);
    const std::vector<uint8_t> rgb = readBytes(kData + "gif/im_animated.rgb");
    // The dump is 24 x 16 pixels of three bytes each; only colours are compared, through the
    // palette, not alpha.
    ASSERT_EQ(rgb.size(), 24u * 16u * 3u);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            const Rgb c = fromGif->colors[fromGif->indexed->pixel(x, y)];
            const size_t at = size_t(y * 24 + x) * 3;
            ASSERT_EQ(c, (Rgb{rgb[at], rgb[at + 1], rgb[at + 2]})) << x << "," << y;
        }

    // A truecolour bitmap comes as RGBA.
    const Result<DecodedImage> truecolour = decodeImage(readBytes(kData + "bmp/im_24bit.bmp"));
    ASSERT_TRUE(truecolour) << truecolour.reason();
    EXPECT_FALSE(truecolour->indexed);
    EXPECT_EQ(truecolour->rgba->width, 13);

    // A bitmap with a 2-entry table and pixels past it: the table grows to cover them.
    std::vector<uint8_t> shortTable = bmp;
    // Byte 46 is the colour-count field of the bitmap info header (the 14-byte file header plus
    // offset 32); 2 declares a two-entry table while the pixels use indices up to 3, and the
    // reader grows colors to 4, one past the highest index.
    shortTable[46] = 2;
    const Result<DecodedImage> grown = decodeImage(shortTable);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->colors.size(), 4u);

    struct Refused {
        std::vector<uint8_t> bytes;
        std::string reason;
    };
    const std::vector<uint8_t> rle = readBytes(kData + "bmp/im_rle8.bmp");
    // The empty input and a "P6" header match no signature and get the generic message; the RLE
    // bitmap, the 20-byte PNG prefix and the bare GIF signature are recognised by content and
    // refused by their own readers with their own reasons.
    const Refused refused[] = {
        {{}, "not a png, bmp or gif file"},
        {{'P', '6', '\n'}, "not a png, bmp or gif file"},
        {rle, "compressed (rle8) bitmaps are not supported"},
        {std::vector<uint8_t>(png.begin(), png.begin() + 20), "truncated png file (no whole iend chunk)"},
        {{'G', 'I', 'F', '8', '9', 'a'}, "corrupt or unsupported gif file"},
    };
    for (const Refused& r : refused) {
        const Result<DecodedImage> decoded = decodeImage(r.bytes);
        EXPECT_FALSE(decoded);
        EXPECT_EQ(decoded.reason(), r.reason);
    }
}

}  // namespace
