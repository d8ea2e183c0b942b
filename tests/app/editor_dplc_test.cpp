// Frames drawn through their DPLC lists, pixel for pixel the same as from a tile store filled
// by hand; build_dplc leaving every picture as it was; the cue line of the status text.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_dplc_support.h"
#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "support/scratch_directory.h"
#include "video/font.h"

namespace {

TEST(EditorDplc, AFrameDrawsThroughItsCuesAsFromATileStoreFilledByHand) {
    scratch::ScratchDirectory dir;
    const std::vector<uint8_t> art = makeArt(64);
    write("art.bin", art);
    // Frame 0 loads 4 tiles from 0, 1 from 16, 16 from 32; its pieces: 2x2 at 0, 1x1 at 4, 4x4 at 5.
    write("cues.bin", hexBytes("00 02  00 03 30 00 00 10 F0 20"));
    write("frame.bin", hexBytes("00 02 00 03  F0 05 00 00 00 00 FF F0  E8 00 20 04 20 02 00 08  "
                                                "F8 0F 08 05 08 02 00 00"));
    EditorDriver cued;
    plainEditor(cued);
    cued.run("load_mappings_s2 frame.bin");
    cued.run("load_dplc_s2 cues.bin");
    EXPECT_EQ(cued.run("dplc_art art.bin"), "dplc art loaded: 64 tiles (raw).\n\n");

    // The same frame over a store that holds those 21 tiles in that order from the start.
    write("loaded.tlp", tilesOf(art, {{0, 4}, {16, 1}, {32, 16}}));
    EditorDriver byHand;
    plainEditor(byHand);
    byHand.run("load_mappings_s2 frame.bin");
    byHand.run("import_pattern loaded.tlp raw");
    const std::vector<uint8_t> expected = picture(byHand);
    EXPECT_EQ(picture(cued), expected);
    EXPECT_EQ(cued->vram().tileCount, 21);
    // Something really is drawn, in more than one palette line.
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint8_t p) { return p > 0 && p < 64; }), 400);
}

TEST(EditorDplc, ArtLoadsInEveryFormatByWordOrName) {
    scratch::ScratchDirectory dir;
    const std::vector<uint8_t> art = makeArt(64);
    std::vector<uint8_t> padded(6, 0xEE);  // the art 6 bytes into a file
    const std::vector<uint8_t> kos = kosinskiCompress(art);
    padded.insert(padded.end(), kos.begin(), kos.end());
    write("art.nem", nemesisCompress(art));
    write("art.kos", kos);
    write("art.kosm", kosinskiModuledCompress(art));
    write("inside.bin", padded);
    write("cues.bin", hexBytes("00 02  00 03 30 00 00 10 F0 20"));
    write("frame.bin", hexBytes("00 02 00 03  F0 05 00 00 00 00 FF F0  E8 00 20 04 20 02 00 08  "
                                "F8 0F 08 05 08 02 00 00"));
    EditorDriver raw;
    plainEditor(raw);
    write("art.bin", art);
    raw.run("load_mappings_s2 frame.bin");
    raw.run("load_dplc_s2 cues.bin");
    raw.run("dplc_art art.bin");
    const std::vector<uint8_t> expected = picture(raw);

    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"dplc_art art.nem", "dplc art loaded: 64 tiles (nemesis).\n\n"},
        {"dplc_art art.kos", "dplc art loaded: 64 tiles (kosinski).\n\n"},
        {"dplc_art art.kosm", "dplc art loaded: 64 tiles (kosinski moduled).\n\n"},
        {"dplc_art art.nem nemesis", "dplc art loaded: 64 tiles (nemesis).\n\n"},
        {"dplc_art inside.bin 6 kosinski", "dplc art loaded: 64 tiles (kosinski).\n\n"},
    };
    for (const auto& c : cases) {
        EditorDriver d;
        plainEditor(d);
        d.run("load_mappings_s2 frame.bin");
        d.run("load_dplc_s2 cues.bin");
        EXPECT_EQ(d.run(c.line), c.reply);
        EXPECT_EQ(picture(d), expected) << c.line;
    }
    // A word that does not match the data is refused and the art stays as it was.
    EXPECT_EQ(raw.run("dplc_art art.kos nemesis").rfind("error:\nart.kos is not nemesis data: ", 0), 0u);
    EXPECT_EQ(picture(raw), expected);
    EXPECT_EQ(raw.run("dplc_art art.nem kosm").rfind("error:\nart.nem is not kosinski moduled data: ", 0), 0u);
    EXPECT_EQ(picture(raw), expected);
}

TEST(EditorDplc, BuildDplcKeepsEveryFramesPicture) {
    scratch::ScratchDirectory dir;
    const std::vector<uint8_t> art = makeArt(300);
    write("art.tlp", art);
    // A sprite sheet: frames whose pieces number the art's tiles directly, some sharing tiles,
    // with flips, lines and a run longer than 16 tiles.
    write("sheet.bin", hexBytes(
                           "00 08 00 22 00 3C 00 4E  "
                           "00 03  F0 0F 00 10 00 08 FF F0  F0 0F 00 20 00 10 00 00  10 05 28 30 28 18 FF F8  "
                           "00 03  E8 0F 00 20 00 10 00 00  E8 0F 18 30 18 18 00 10  08 03 50 64 50 32 FF F0  "
                           "00 02  00 0A 00 C8 00 64 FF F4  00 00 21 00 20 80 00 08  "
                           "00 01  F8 0F 00 10 00 08 00 00"));
    EditorDriver d;
    plainEditor(d);
    d.run("load_mappings_s2 sheet.bin");
    d.run("import_pattern art.tlp raw");
    std::vector<std::vector<uint8_t>> before;
    for (int f = 0; f < 4; ++f) {
        d.run("frame " + std::to_string(f));
        before.push_back(picture(d));
        const auto& shown = before.back();
        EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](uint8_t p) { return p > 0 && p < 64; }), 60) << f;
    }
    d.run("dplc_art art.tlp");  // the lists are built against the art the pieces number
    EXPECT_EQ(d.run("build_dplc"), "cues built for 4 frames: 9 cues\nload 98 tiles; the pieces now number\nthe loaded tiles.\n\n");
    for (int f = 0; f < 4; ++f) {
        d.run("frame " + std::to_string(f));
        EXPECT_EQ(picture(d), before[static_cast<size_t>(f)]) << "frame " << f;
    }
    // Frame 0 uses tiles 16-51, one stretch, loaded in runs of 16, 16 and 4.
    const auto& cues = d->mappings().frames[0].cues;
    ASSERT_EQ(cues.size(), 3u);
    EXPECT_EQ(cues[0], (DplcEntry{16, 16}));
    EXPECT_EQ(cues[1], (DplcEntry{16, 32}));
    EXPECT_EQ(cues[2], (DplcEntry{4, 48}));
    EXPECT_EQ(d->mappings().frames[0].fragments[2].pattern, 0x2820);  // tile 48 is the 33rd loaded
}

TEST(EditorDplc, TheStatusTextListsTheFramesCuesBelowTheUsualText) {
    scratch::ScratchDirectory dir;
    write("cues.bin", hexBytes("00 02  00 03 30 00 00 10 F0 20"));
    EditorDriver d;
    plainEditor(d);
    d.run("create_mappings_s2");
    d.run("load_dplc_s2 cues.bin");
    d.run("edit");
    d.hideConsole();
    d.setBlink(false);
    d.frame();
    const std::string text = "frame: 0\r\norg pal line: 0\r\nsprite: 0\r\nx: 0\r\ny: 0\r\nshape: #$0F\r\ntile begin: 0\r\n"
                             "topmost: 0\r\nhoriz flip: 0\r\nvertc flip: 0\r\n+palette line: 0";
    IndexedImage expected(320, 240);
    const Font& font = *d->res.font;
    font.drawText(expected, d->view.statusX, d->view.statusY, text, COLOR_OUTLINE);
    // Under it the selection's place (moved left to fit), then the cues.
    const std::string place = "frame 0 of 1, sprite 0 of 1";
    font.drawText(expected, 320 - font.textWidth(place), d->view.statusY + 11 * font.lineHeight, place, COLOR_OUTLINE);
    font.drawText(expected, d->view.statusX, d->view.statusY + 12 * font.lineHeight, "dplc: 4@000\r\n1@010 10@020",
                  COLOR_OUTLINE);
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(d.screen().pixel(x, y) == COLOR_OUTLINE, expected.pixel(x, y) == COLOR_OUTLINE) << x << "," << y;
        }
    }
}

}  // namespace
