// Objects whose art comes in several files: a DPLC art for a range of frames (a player's
// extra art), tiles loaded at their own place in the store, and the warnings that name cues
// and pieces drawing tiles nothing loads.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "common/file_reader.h"
#include "common/file_writer.h"
#include "compression/nemesis.h"
#include "imagefiles/png_file.h"
#include "render/cue_loader.h"
#include "support/scratch_directory.h"

namespace {

// The one colour of tile t of art `art`.
int colourOf(int art, int t) { return (art * 5 + t) % 15 + 1; }

// `count` tiles, each of one colour.
std::vector<uint8_t> artTiles(int art, int count) {
    std::vector<uint8_t> bytes;
    for (int t = 0; t < count; ++t) bytes.insert(bytes.end(), 32, static_cast<uint8_t>(colourOf(art, t) * 0x11));
    return bytes;
}

// Three S2 frames of one 1 x 1 piece at tile 0, each with a list loading art tile `offset`.
std::vector<uint8_t> threeFrames() {
    return {0x00, 0x06, 0x00, 0x10, 0x00, 0x1A,                                    // the table
            0x00, 0x01, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8,            // frame 0
            0x00, 0x01, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8,            // frame 1
            0x00, 0x01, 0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8};           // frame 2
}
std::vector<uint8_t> cues(uint16_t a, uint16_t b, uint16_t c) {
    std::vector<uint8_t> bytes = {0x00, 0x06, 0x00, 0x0A, 0x00, 0x0E};
    for (uint16_t offset : {a, b, c}) {
        bytes.insert(bytes.end(), {0x00, 0x01, static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset)});
    }
    return bytes;
}

class ArtFiles : public ::testing::Test {
protected:
    void SetUp() override {
        write("frames.bin", threeFrames());
        write("main.bin", artTiles(0, 10));
        write("extra.bin", artTiles(1, 4));
        d.start();
    }
    static void write(const std::string& name, const std::vector<uint8_t>& bytes) { ASSERT_TRUE(writeFile(name, bytes).ok()); }
    // The colour index frame `f` shows at its piece's first pixel (the origin sits at 160, 120).
    int shown(int f) {
        d.run("frame " + std::to_string(f));
        d->composeEditingFrame(false);
        return d->res.canvas.pixel(160 - 8, 120 - 8);
    }

    scratch::ScratchDirectory dir;
    EditorDriver d;
};

TEST_F(ArtFiles, FramesOfARangeReadTheirOwnArt) {
    write("cues.bin", cues(5, 2, 3));
    d.run("grid");
    d.run("aim");
    d.run("show_palette_map");
    d.run("load_mappings_s2 frames.bin");
    d.run("load_dplc_s2 cues.bin");
    EXPECT_EQ(d.run("dplc_art main.bin raw"), "dplc art loaded: 10 tiles (raw).\n\n");
    EXPECT_EQ(d.run("dplc_art extra.bin raw frames 1-2"), "dplc art loaded: 4 tiles (raw) for frames 1-2.\n\n");
    // Frame 0 reads main tile 5, frames 1 and 2 extra tiles 2 and 3.
    EXPECT_EQ(shown(0), colourOf(0, 5));
    EXPECT_EQ(shown(1), colourOf(1, 2));
    EXPECT_EQ(shown(2), colourOf(1, 3));
    // A picture draws each frame from its own art too.
    d.run("frame 1");
    EXPECT_EQ(d.run("export_frame f1.png"), "frame 1 saved into f1.png (8 x 8).\n\n");
    const auto png = parsePng(*readFile("f1.png"));
    ASSERT_TRUE(png && png->indexed);
    EXPECT_EQ(png->indexed->pixel(0, 0), colourOf(1, 2));

    // The range's art is a step: undone, frame 1 reads the main art again.
    EXPECT_EQ(d.run("undo"), "undone: loaded the dplc art of extra.bin.\n\n");
    EXPECT_TRUE(d->object->rangedArts().empty());
    EXPECT_EQ(shown(1), colourOf(0, 2));
    d.run("redo");
    EXPECT_EQ(shown(1), colourOf(1, 2));

    // Each art keeps its own file.
    EXPECT_EQ(d->object->origins().dplcArt.size(), 2u);
    EXPECT_FALSE(d->object->modified(ObjectPart::DplcArt));
}

TEST_F(ArtFiles, ACueReadingPastItsArtAndAPiecePastItsTilesAreNamedOnLoad) {
    write("cues.bin", cues(9, 12, 3));
    d.run("load_mappings_s2 frames.bin");
    d.run("load_dplc_s2 cues.bin");
    EXPECT_EQ(d.run("dplc_art main.bin raw"),
              "dplc art loaded: 10 tiles (raw).\n\n"
              "warning: frame 1 cue 0 reads art tile 12;\nits art holds 10.\n\n");
    EXPECT_EQ(d->console->warningCount(), 1u);

    // Without cues, pieces past the store's tiles.
    EditorDriver store;
    store.start();
    write("few.bin", artTiles(0, 1));
    write("wide.bin", {0x00, 0x02, 0x00, 0x01, 0xF8, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8});  // 2 x 2 at tile 0
    store.run("load_mappings_s2 wide.bin");
    EXPECT_EQ(store.run("import_pattern few.bin raw"),
              "pattern is not compressed.\nloads pattern as uncompressed!\n\npattern loaded from genesis tile format.\n\n"
              "1 tiles, raw.\n\nwarning: frame 0 piece 0 draws tiles 0-3;\nthe tile store holds 1.\n\n");
}

TEST_F(ArtFiles, TilesLoadedAtTheirOwnPlaceInTheStore) {
    d.run("import_pattern main.bin raw");
    EXPECT_EQ(d.run("import_pattern extra.bin raw at 20"),
              "pattern is not compressed.\nloads pattern as uncompressed!\n\npattern loaded from genesis tile format.\n\n"
              "4 tiles, raw, at tile 20.\n\n");
    EXPECT_EQ(d->object->tiles().tileCount, 24);
    EXPECT_EQ(encodeTiles(d->object->tiles(), 10, 0), artTiles(0, 10));
    EXPECT_EQ(encodeTiles(d->object->tiles(), 4, 20), artTiles(1, 4));
    ASSERT_EQ(d->object->origins().tiles.size(), 2u);
    EXPECT_EQ(d->object->origins().tiles[1].firstTile, 20);
    EXPECT_EQ(d->object->origins().tiles[1].tileCount, 4);

    // A change to both files' tiles: save writes each file back, and names the gap between them.
    PatternBank bank = d.store();
    storeTiles(std::vector<uint8_t>(32, 0xAB), 1, bank, 0);
    storeTiles(std::vector<uint8_t>(32, 0xCD), 1, bank, 21);
    d.setStore(bank);
    EXPECT_EQ(d.run("save"), "saved art tiles 0-9 into main.bin.\nsaved art tiles 20-23 into extra.bin.\n"
                             "not saved: art tiles 10-19 came from no file;\nuse export_pattern FILE.\n\n");
    std::vector<uint8_t> main = artTiles(0, 10);
    std::fill(main.begin(), main.begin() + 32, 0xAB);
    std::vector<uint8_t> extra = artTiles(1, 4);
    std::fill(extra.begin() + 32, extra.begin() + 64, 0xCD);
    EXPECT_EQ(*readFile("main.bin"), main);
    EXPECT_EQ(*readFile("extra.bin"), extra);

    // Tiles past the store's end: raw ones are cut as without "at", compressed ones refused.
    EXPECT_EQ(d.run("import_pattern extra.bin raw at 2046"),
              "pattern is not compressed.\nloads pattern as uncompressed!\n\nonly the first 2 of 4 tiles fit the tile store.\n"
              "pattern loaded from genesis tile format.\n\n2 tiles, raw, at tile 2046.\n\n");
    write("extra.nem", nemesisCompress(artTiles(1, 4)));
    EXPECT_EQ(d.run("import_pattern extra.nem at 2046"), "error:\n4 tiles from tile 2046 reach past the store's\n2048 tiles.\n\n");
    EXPECT_EQ(d.run("import_pattern extra.bin raw at lots"),
              "error:\nlots is not a number.\n\nuse:\nimport_pattern [filename] offset format at tile.\n\n");
}

}  // namespace
