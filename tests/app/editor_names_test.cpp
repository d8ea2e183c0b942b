// Frames by their labels, numbers that must be numbers, and the file traps closed: a
// compressed name gets compressed data, assembly source is pointed to the assembly loaders.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "common/file_reader.h"
#include "common/file_writer.h"
#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "support/scratch_directory.h"

namespace {

// Assembly source with a two-entry table. Map_Thing_Stand has one spritePiece and Map_Thing_Walk
// has two. The labels are what the frame command and the frames listing use.
const std::string LABELLED =
    "Map_Thing:\tmappingsTable\n"
    "\tmappingsTableEntry.w\tMap_Thing_Stand\n"
    "\tmappingsTableEntry.w\tMap_Thing_Walk\n"
    "\n"
    "Map_Thing_Stand:\tspriteHeader\n"
    "\tspritePiece\t-8, -8, 2, 2, 0, 0, 0, 0, 0\n"
    "Map_Thing_Stand_End\n"
    "\n"
    "Map_Thing_Walk:\tspriteHeader\n"
    "\tspritePiece\t-4, -4, 1, 1, 4, 0, 0, 0, 0\n"
    "\tspritePiece\t4, -4, 1, 1, 5, 0, 0, 0, 0\n"
    "Map_Thing_Walk_End\n"
    "\n"
    "\teven\n";

// Each test gets a scratch directory holding thing.asm and an editor already started. dir is
// declared before d, so it is built before the driver and destroyed after it.
class Names : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeFile("thing.asm", std::vector<uint8_t>(LABELLED.begin(), LABELLED.end())).ok());
        d.start();
    }
    scratch::ScratchDirectory dir;
    EditorDriver d;
};

// The frames listing marks the selected frame with "<". A label is matched in full, ignoring case
// only when a single label fits. "Walk" and "1x" match no label and no number. Both fail and leave
// frame 1 selected.
TEST_F(Names, FramesAreFoundAndShownByTheirLabels) {
    d.run("load_mappings_asm_s2 thing.asm");
    EXPECT_EQ(d.run("frames"), "frame 0 Map_Thing_Stand: 1 fragments <\nframe 1 Map_Thing_Walk: 2 fragments\n2 frames.\n\n");
    const struct {
        const char* line;
        const char* reply;
        int frame;
    } cases[] = {
        {"frame Map_Thing_Walk", "frame 1 of 2 selected: 2 fragments.\n\n", 1},
        {"frame map_thing_stand", "frame 0 of 2 selected: 1 fragments.\n\n", 0},  // case aside, when only one fits
        {"frame 1", "frame 1 of 2 selected: 2 fragments.\n\n", 1},
        {"frame Walk", "error:\nno frame is named Walk.\n\nuse:\nframe [number or label].\n\n", 1},
        {"frame 1x", "error:\nno frame is named 1x.\n\nuse:\nframe [number or label].\n\n", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.run(c.line), c.reply) << c.line;
        EXPECT_EQ(d->mappings().currentFrame, c.frame) << c.line;
    }
    // The status text names the frame under its place among the frames.
    std::array<uint8_t, 256> keys{};
    // The same key array is passed as both key states, so editFragment draws no key action and
    // only reports what it shows.
    const EditingDisplay shown = d->keys.editFragment(*d->object, d->view, KeyInput{keys, keys}, 0.0);
    // The status names the frame by its place ("frame 1 of 2") and by its label on the following
    // line.
    EXPECT_EQ(shown.extraStatusLines, (std::vector<std::string>{"frame 1 of 2, sprite 0 of 2", "Map_Thing_Walk"}));
}

// Each rejected argument is named in the error, followed by the command's usage.
TEST_F(Names, TheNewerCommandsRefuseWhatIsNotANumber) {
    EXPECT_EQ(d.run("load_mappings f.bin start"), "error:\nstart is not a number.\n\nuse:\nload_mappings [filename.smp] offset.\n\n");
    d.run("create_mappings_s2");
    d.run("load_dplc_s2 nothing.bin");
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"fragment one", "error:\none is not a number.\n\nuse:\nfragment [number].\n\n"},
        {"export_frame f.png big", "error:\nbig is not a number.\n\nuse:\nexport_frame [filename.png] scale.\n\n"},
        {"export_sheet f.png 8x", "error:\n8x is not a number.\n\nuse:\nexport_sheet [filename.png] columns.\n\n"},
        {"import_sprite s.png 1 y", "error:\ny is not a number.\n\nuse:\nimport_sprite [filename.png] x y.\n\n"},
        {"build_dplc all", "error:\nall is not a number.\n\nuse:\nbuild_dplc [budget].\n\n"},
        {"dplc_art a.bin here", "error:\nhere is not a number.\n\nuse:\ndplc_art [filename] offset nemesis/kosinski/kosm/raw frames A-B.\n\n"},
        {"dplc_art a.bin frames 5-2", "error:\n5-2 is no range of frames.\n\nuse:\ndplc_art [filename] offset nemesis/kosinski/kosm/raw frames A-B.\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(d.run(c.line), c.reply) << c.line;
    // The original commands keep reading any word as a number.
    EXPECT_EQ(d.run("origin x 7"), "");
    EXPECT_EQ(d->view.originX, 0);
    EXPECT_EQ(d->view.originY, 7);
}

// Six tiles of 32 bytes. The file extension picks the compression (.nem Nemesis, .kos Kosinski,
// .kosm moduled Kosinski). An explicit format word overrides the extension, so other.nem gets
// Kosinski data.
TEST_F(Names, ACompressedNameGetsCompressedDataAndSourceIsPointedToItsLoaders) {
    std::vector<uint8_t> tiles(6 * 32);
    for (size_t i = 0; i < tiles.size(); ++i) tiles[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(writeFile("tiles.bin", tiles).ok());
    d.run("import_pattern tiles.bin raw");
    const struct {
        const char* line;
        const char* file;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"export_pattern art.nem", "art.nem", nemesisCompress(tiles)},
        {"export_pattern art.kos", "art.kos", kosinskiCompress(tiles)},
        {"export_pattern art.kosm", "art.kosm", kosinskiModuledCompress(tiles)},
        {"export_pattern other.nem kosinski", "other.nem", kosinskiCompress(tiles)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.run(c.line), std::string("pattern compressed into file ") + c.file + ".\n\n") << c.line;
        EXPECT_EQ(*readFile(c.file), c.bytes) << c.line;
    }
    // The art is now that file: a change goes back there in its format.
    EXPECT_EQ(d->object->origins().tiles[0].fileName, "other.nem");

    // Binary mappings saved under an .asm name are written as assembly source.
    d.run("create_mappings_s2");
    // A .asm name makes save_mappings_s2 write macro source. Loading it back with the assembly
    // loader gives the one frame again.
    EXPECT_EQ(d.run("save_mappings_s2 new.asm"),
              "saved frame 0 with 1 number of fragments.\n\nsonic 2 mappings successfully saved into new.asm (macro form).\n\n");
    EXPECT_EQ(readFile("new.asm")->front(), 'M');  // Map_new: mappingsTable ...
    d.run("delete_mappings");
    d.run("load_mappings_asm_s2 new.asm");
    EXPECT_EQ(d->mappings().frameCount, 1);
    d.run("delete_mappings");

    // The binary loader refuses source text and names the three assembly loaders instead.
    EXPECT_EQ(d.run("load_mappings thing.asm"),
              "cannot load the mappings!\nthing.asm fits no mappings layout.\nit looks like assembly source: use\n"
              "load_mappings_asm_s1, _s2 or _s3.\n\n");
}

}  // namespace
