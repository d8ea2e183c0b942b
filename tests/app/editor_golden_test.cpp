// Whole presented frames of the editor compared exactly with 8-bit BMP pictures in
// tests/data/editor: every pixel index and every one of the 256 palette colours.
//
// To regenerate after an intended change: SPRITEFOLD_UPDATE_GOLDEN=1 ./app_tests
// --gtest_filter='EditorGolden.*', then look at the pictures (e.g. `convert x.bmp x.png`)
// before committing them. A mismatch writes NAME.actual.bmp beside NAME.bmp.

#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "common/file_reader.h"
#include "imagefiles/bmp_file.h"

namespace {

const std::string kDataDir = std::string(SPRITEFOLD_TEST_DATA) + "/editor/";

bool updatingGolden() {
    const char* value = std::getenv("SPRITEFOLD_UPDATE_GOLDEN");
    return value != nullptr && std::string(value) == "1";
}

// Empty when the frame matches the picture; otherwise where and how it first differs.
std::string compareWithPicture(const DisplayFrame& frame, const BmpContents& expected) {
    std::ostringstream out;
    const IndexedImage& actual = frame.image;
    if (actual.width != expected.image.width || actual.height != expected.image.height) {
        out << "size " << actual.width << "x" << actual.height << ", expected " << expected.image.width << "x"
            << expected.image.height;
        return out.str();
    }
    for (int32_t y = 0; y < actual.height; ++y) {
        for (int32_t x = 0; x < actual.width; ++x) {
            const int got = actual.pixel(x, y);
            const int want = expected.image.pixel(x, y);
            if (got != want) {
                out << "first differing pixel at (" << x << ", " << y << "): index " << got << ", expected " << want;
                return out.str();
            }
        }
    }
    for (int i = 0; i < 256; ++i) {
        const Rgb got = frame.getColor(i);
        const Rgb want = expected.colors[static_cast<size_t>(i)];
        if (!(got == want)) {
            out << "first differing palette entry " << i << ": (" << int{got.red} << ", " << int{got.green} << ", "
                << int{got.blue} << "), expected (" << int{want.red} << ", " << int{want.green} << ", "
                << int{want.blue} << ")";
            return out.str();
        }
    }
    return {};
}

void expectMatchesGolden(const DisplayFrame& frame, const std::string& name) {
    const std::string expectedPath = kDataDir + name + ".bmp";
    const std::string actualPath = kDataDir + name + ".actual.bmp";
    if (updatingGolden()) {
        ASSERT_TRUE(writeBmp(expectedPath, frame.image, frame, BmpPaletteMode::AllColours)) << expectedPath;
        std::remove(actualPath.c_str());
        return;
    }
    const auto bytes = readFile(expectedPath);
    std::optional<BmpContents> expected;
    if (bytes) {
        if (Result<BmpContents> parsed = parseBmp(*bytes)) expected = std::move(*parsed);
    }
    std::string difference = expected ? compareWithPicture(frame, *expected) : "cannot read " + expectedPath;
    if (difference.empty()) {
        std::remove(actualPath.c_str());
        return;
    }
    writeBmp(actualPath, frame.image, frame, BmpPaletteMode::AllColours);
    ADD_FAILURE() << name << ": " << difference << "\nactual frame written to " << actualPath;
}

TEST(EditorGolden, TitleScreen) {
    EditorDriver d;
    d.frame();
    expectMatchesGolden(*d->displayFrame(), "title_screen");
}

TEST(EditorGolden, FirstEditingFrameWithTheGreeting) {
    EditorDriver d;
    d.start();
    d.setBlink(true);  // the console's caret shows
    d.frame();
    expectMatchesGolden(*d->displayFrame(), "greeting");
}

// Loaded mappings, palette and tiles; edit mode with the priority fragment selected, its
// outline on, the status text, grid, aim mark and palette map with its marker.
TEST(EditorGolden, EditModeFrame) {
    EditorDriver d;
    d.start();
    d.run("load_mappings_s2 " + kDataDir + "frames.s2 0");
    d.run("palette_im " + kDataDir + "palette.bin 0");
    EXPECT_EQ(d.run("import_pattern " + kDataDir + "tiles.tlp"),
              "pattern is not compressed.\nloads pattern as uncompressed!\n\npattern loaded from genesis tile format.\n\n"
              "24 tiles, raw.\n\n");
    ASSERT_EQ(d->object->tiles().tileCount, 24);
    ASSERT_EQ(d->mappings().frameCount, 3);
    d.run("edit");
    d.hideConsole();
    d.tap(DIK::C);
    d.frame();
    d.tap(DIK::C);
    d.frame();
    ASSERT_EQ(d->mappings().currentFragment, 2);
    d.setBlink(true);
    d.frame();
    expectMatchesGolden(*d->displayFrame(), "edit_mode");
}

}  // namespace
