// Copying, pasting, duplicating and moving frames and fragments: the files saved after each,
// byte for byte, and after its undo; the keys; pastes into a sprite with cues (the art tiles
// come along, the lists are built again) and into another object (the tiles are added to its
// art), drawn as the frame that was copied.

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_dplc_support.h"
#include "common/file_reader.h"
#include "support/scratch_directory.h"

namespace {

// Sonic 2 mappings of three frames: A (two pieces), B (one piece), C (one piece).
constexpr const char* FRAME_A = "00 02  F0 01 00 00 00 00 FF F8  F8 05 00 02 00 01 00 00";
constexpr const char* FRAME_B = "00 01  F8 05 20 06 20 03 FF F0";
constexpr const char* FRAME_C = "00 01  00 00 40 0A 40 05 00 04";

std::string table(std::initializer_list<const char*> frames) {
    // Offsets of frames laid out one after another after the table.
    std::string text;
    size_t offset = frames.size() * 2;
    for (const char* frame : frames) {
        char word[8];
        std::snprintf(word, sizeof word, "%02X %02X ", static_cast<unsigned>(offset >> 8), static_cast<unsigned>(offset & 255));
        text += word;
        offset += hexBytes(frame).size();
    }
    for (const char* frame : frames) text += std::string(" ") + frame;
    return text;
}

class ClipboardEditing : public ::testing::Test {
protected:
    void SetUp() override { plainEditor(d); }

    std::vector<uint8_t> saved() {
        d.run("save_mappings_s2 saved.bin");
        return readFile("saved.bin").value();
    }
    // The selected frame alone (edit mode stays off in these tests).
    std::vector<uint8_t> sprite() { return picture(d); }

    scratch::ScratchDirectory dir;
    EditorDriver d;
};

TEST_F(ClipboardEditing, FramesAndFragmentsCopyPasteDuplicateAndMoveInTheStore) {
    write("sprite.bin", hexBytes(table({FRAME_A, FRAME_B, FRAME_C})));
    write("art.tlp", makeArt(16));
    d.run("load_mappings_s2 sprite.bin");
    d.run("import_pattern art.tlp raw");
    const std::vector<uint8_t> original = hexBytes(table({FRAME_A, FRAME_B, FRAME_C}));

    EXPECT_EQ(d.run("paste_frame"), "error:\nno frame copied: use copy_frame first.\n\n");
    EXPECT_EQ(d.run("paste_fragment"), "error:\nno fragment copied: use copy_fragment first.\n\n");
    EXPECT_EQ(d.run("copy_frame"), "copied frame 0: 2 fragments.\n\n");
    d.selectFrame(1);
    EXPECT_EQ(d.run("paste_frame"), "pasted frame 0 as frame 2.\nframe 2 moved one on, with its\nlabels.\n\n");
    EXPECT_EQ(saved(), hexBytes(table({FRAME_A, FRAME_B, FRAME_A, FRAME_C})));
    EXPECT_EQ(d->mappings().currentFrame, 2);
    EXPECT_EQ(d.run("undo"), "undone: pasted frame 2.\n\n");
    EXPECT_EQ(saved(), original);

    d.selectFrame(2);
    EXPECT_EQ(d.run("duplicate_frame"), "duplicated frame 2 as frame 3.\n\n");
    EXPECT_EQ(saved(), hexBytes(table({FRAME_A, FRAME_B, FRAME_C, FRAME_C})));
    d.run("undo");

    d.selectFrame(0);
    EXPECT_EQ(d.run("move_frame 2"), "moved frame 0 to 2.\nframes 1-2 moved one back, with their\nlabels.\n\n");
    // Records stay where the file had them; the table points at them in the new order.
    EXPECT_EQ(saved(), hexBytes(std::string("00 18 00 22 00 06 ") + FRAME_A + FRAME_B + FRAME_C));
    EXPECT_EQ(d->mappings().currentFrame, 2);
    EXPECT_EQ(d.run("move_frame 1"), "moved frame 2 to 1.\nframe 1 moved one on, with its\nlabels.\n\n");
    EXPECT_EQ(saved(), hexBytes(std::string("00 18 00 06 00 22 ") + FRAME_A + FRAME_B + FRAME_C));
    EXPECT_EQ(d.run("undo"), "undone: moved frame 2 to 1.\n\n");
    EXPECT_EQ(d.run("undo"), "undone: moved frame 0 to 2.\n\n");
    EXPECT_EQ(saved(), original);

    // Piece 1 of frame A after the piece of frame C.
    d.select(0, 1);
    EXPECT_EQ(d.run("copy_fragment"), "copied fragment 1 of frame 0.\n\n");
    d.select(2, 0);
    EXPECT_EQ(d.run("paste_fragment"), "pasted as fragment 1 of frame 2.\n\n");
    EXPECT_EQ(saved(), hexBytes(table({FRAME_A, FRAME_B, "00 02  00 00 40 0A 40 05 00 04  F8 05 00 02 00 01 00 00"})));
    EXPECT_EQ(d->mappings().currentFragment, 1);
    EXPECT_EQ(d.run("duplicate_fragment"), "duplicated as fragment 2 of frame 2.\n\n");
    EXPECT_EQ(d.run("undo"), "undone: duplicated fragment 2 of frame 2.\n\n");
    EXPECT_EQ(d.run("undo"), "undone: pasted fragment 1 of frame 2.\n\n");
    EXPECT_EQ(saved(), original);

    const struct {
        const char* line;
        const char* reply;
    } refusals[] = {
        {"move_frame", "use:\nmove_frame N.\n\n"},
        {"move_frame 3", "error:\nthere are 3 frames: 0 to 2.\n\n"},
        {"move_frame two", "error:\ntwo is not a number.\n\nuse:\nmove_frame N.\n\n"},
        {"move_frame 2", "frame 2 stays where it is.\n\n"},
    };
    for (const auto& c : refusals) EXPECT_EQ(d.run(c.line), c.reply) << c.line;
    EXPECT_EQ(saved(), original);
}

TEST_F(ClipboardEditing, TheKeysCopyPasteAndDuplicateInEditMode) {
    write("sprite.bin", hexBytes(table({FRAME_A, FRAME_B, FRAME_C})));
    d.run("load_mappings_s2 sprite.bin");
    d.run("edit");
    d.hideConsole();
    d.output.clear();
    d.select(0, 0);
    d.tap({DIK::LCONTROL, DIK::C});  // the first piece of frame A
    d.select(1, 0);
    d.tap({DIK::LCONTROL, DIK::V});
    d.tap({DIK::LCONTROL, DIK::LSHIFT, DIK::D});  // frame B, now of two pieces, twice
    d.tap({DIK::LCONTROL, DIK::LSHIFT, DIK::C});
    d.select(3, 0);
    d.tap({DIK::LCONTROL, DIK::LSHIFT, DIK::V});
    d.tap({DIK::LCONTROL, DIK::D});
    d.frame();
    const char* twoPieces = "00 02  F8 05 20 06 20 03 FF F0  F0 01 00 00 00 00 FF F8";
    const char* threePieces = "00 03  F8 05 20 06 20 03 FF F0  F8 05 20 06 20 03 FF F0  F0 01 00 00 00 00 FF F8";
    EXPECT_EQ(d.output,
              "copied fragment 0 of frame 0.\n\npasted as fragment 1 of frame 1.\n\n"
              "duplicated frame 1 as frame 2.\nframe 2 moved one on, with its\nlabels.\n\n"
              "copied frame 2: 2 fragments.\n\npasted frame 2 as frame 4.\n\n"
              "duplicated as fragment 1 of frame 4.\n\n");
    // The letters did not edit: no piece moved, no frame was disabled.
    d.toggleConsole();
    EXPECT_EQ(saved(), hexBytes(table({FRAME_A, twoPieces, twoPieces, FRAME_C, threePieces})));
}

// Frame 0 of the sprite with cues: a 1x2 piece showing art tiles 8-9 and a 2x2 piece showing
// 20-23. Frame 1: a 1x1 piece showing art tile 5.
constexpr const char* CUED_MAPPINGS = "00 04 00 16  00 02  F0 01 00 00 00 00 FF F8  F8 05 00 02 00 01 00 00  "
                                      "00 01  00 00 00 00 00 00 00 08";
constexpr const char* CUED_LISTS = "00 04 00 0A  00 02 10 08 30 14  00 01 00 05";

TEST_F(ClipboardEditing, PastesIntoASpriteWithCuesBringTheArtTilesAndBuildTheLists) {
    const std::vector<uint8_t> art = makeArt(40);
    write("sprite.bin", hexBytes(CUED_MAPPINGS));
    write("cues.bin", hexBytes(CUED_LISTS));
    write("art.bin", art);
    d.run("load_mappings_s2 sprite.bin");
    d.run("load_dplc_s2 cues.bin");
    d.run("dplc_art art.bin");
    const std::vector<uint8_t> frameZero = sprite();

    // A duplicate is the frame as it was, its list copied.
    EXPECT_EQ(d.run("duplicate_frame"), "duplicated frame 0 as frame 1.\nframe 1 moved one on, with its\nlabels and cue lists.\n\n");
    EXPECT_EQ(sprite(), frameZero);
    d.run("save_dplc_s2 saved.bin");
    EXPECT_EQ(readFile("saved.bin").value(),
              hexBytes("00 06 00 0C 00 12  00 02 10 08 30 14  00 02 10 08 30 14  00 01 00 05"));
    d.run("undo");

    // The 2x2 piece into frame 1: its list now loads art tile 5 and 20-23.
    d.select(0, 1);
    d.run("copy_fragment");
    d.select(1, 0);
    EXPECT_EQ(d.run("paste_fragment"), "pasted as fragment 1 of frame 1.\n\n");
    EXPECT_EQ(d->mappings().frames[1].cues, (std::vector<DplcEntry>{{1, 5}, {4, 20}}));
    EXPECT_EQ(d->mappings().frames[1].fragments[1].pattern, 0x0001);
    d.run("save_mappings_s2 saved.bin");
    EXPECT_EQ(readFile("saved.bin").value(),
              hexBytes("00 04 00 16  00 02  F0 01 00 00 00 00 FF F8  F8 05 00 02 00 01 00 00  "
                       "00 02  00 00 00 00 00 00 00 08  F8 05 00 01 00 00 00 00"));
    EXPECT_EQ(d.run("undo"), "undone: pasted fragment 1 of frame 1.\n\n");
    EXPECT_EQ(d->mappings().frames[1].cues, (std::vector<DplcEntry>{{1, 5}}));

    // Into another sprite whose art holds tiles 20-23 and 30-33 of this one: 20-23 are found
    // there, and 8-9 are added after its 8 tiles.
    d.select(0, 0);
    d.run("copy_frame");
    d.run("delete_dplc");
    d.run("delete_mappings");
    write("other.bin", hexBytes("00 02  00 01  00 00 00 00 00 00 00 00"));
    write("othercues.bin", hexBytes("00 02  00 01 00 00"));
    write("otherart.bin", tilesOf(art, {{20, 4}, {30, 4}}));
    d.run("load_mappings_s2 other.bin");
    d.run("load_dplc_s2 othercues.bin");
    d.run("dplc_art otherart.bin");
    d.run("dplc_budget 8");
    EXPECT_EQ(d.run("paste_frame"), "pasted frame 0 as frame 1.\n2 tiles added to the dplc art.\n\n");
    EXPECT_EQ(d->mappings().frames[1].cues, (std::vector<DplcEntry>{{4, 0}, {2, 8}}));
    EXPECT_EQ(d->object->dplcArt().tileCount, 10);
    EXPECT_EQ(sprite(), frameZero);
    d.run("export_dplc_art grown.bin raw");
    EXPECT_EQ(readFile("grown.bin").value(), tilesOf(art, {{20, 4}, {30, 4}, {8, 2}}));
    EXPECT_EQ(d.run("undo"), "undone: pasted frame 1.\n\n");
    EXPECT_EQ(d->object->dplcArt().tileCount, 8);
    EXPECT_EQ(d->mappings().frameCount, 1);

    // And into a sprite without cues: the six tiles go into its tile store.
    d.run("delete_dplc");
    d.run("delete_mappings");
    d.run("create_mappings_s2");
    EXPECT_EQ(d.run("paste_frame"), "pasted frame 0 as frame 1.\n6 tiles added to the tile store.\n\n");
    EXPECT_EQ(sprite(), frameZero);
    EXPECT_EQ(d->object->tiles().tileCount, 6);
}

TEST_F(ClipboardEditing, FramesDoNotMoveUnderARangeOfFramesWithAnArtOfItsOwn) {
    write("sprite.bin", hexBytes(CUED_MAPPINGS));
    write("cues.bin", hexBytes(CUED_LISTS));
    write("art.bin", makeArt(40));
    d.run("load_mappings_s2 sprite.bin");
    d.run("load_dplc_s2 cues.bin");
    d.run("dplc_art art.bin");
    d.run("dplc_art art.bin frames 1-1");
    const size_t steps = d->object->undoSteps();
    const char* refusal = "error:\nframes 1-1 read an art of their own by number;\nframe 0 and on cannot move.\n\n";
    EXPECT_EQ(d.run("move_frame 1"), refusal);
    EXPECT_EQ(d.run("duplicate_frame"), "error:\nframes 1-1 read an art of their own by number;\nframe 1 and on cannot move.\n\n");
    d.selectFrame(1);
    EXPECT_EQ(d.run("duplicate_frame"), "duplicated frame 1 as frame 2.\n\n");
    EXPECT_EQ(d->object->undoSteps(), steps + 1);
}

TEST_F(ClipboardEditing, LabelsStayWithTheirFramesAndCopiesHaveNone) {
    const std::string source =
          "Map_Two:\tmappingsTable\n"
          "\tmappingsTableEntry.w\tMap_Two_Stand\n"
          "\tmappingsTableEntry.w\tMap_Two_Walk\n"
          "\n"
          "Map_Two_Stand:\tspriteHeader\n"
          "\tspritePiece\t-8, -8, 2, 2, 0, 0, 0, 0, 0\n"
          "Map_Two_Stand_End\n"
          "\n"
          "Map_Two_Walk:\tspriteHeader\n"
          "\tspritePiece\t-8, 0, 1, 1, 3, 0, 0, 0, 0\n"
          "Map_Two_Walk_End\n"
          "\n"
          "\teven\n";
    write("two.asm", std::vector<uint8_t>(source.begin(), source.end()));
    d.run("load_mappings_asm_s2 two.asm Map_Two");
    d.run("duplicate_frame");
    EXPECT_EQ(d.run("move_frame 0"), "moved frame 1 to 0.\nframe 0 moved one on, with its\nlabels.\n\n");
    EXPECT_EQ(d.run("frames"), "frame 0: 1 fragments <\nframe 1 Map_Two_Stand: 1 fragments\n"
                               "frame 2 Map_Two_Walk: 1 fragments\n3 frames.\n\n");
    // The copy is named by its place when saved.
    d.run("save_mappings_asm_s2 moved.asm macro");
    const std::vector<uint8_t> text = readFile("moved.asm").value();
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "Map_Two:\tmappingsTable\n"
              "\tmappingsTableEntry.w\tMap_Two_Frame0\n"
              "\tmappingsTableEntry.w\tMap_Two_Stand\n"
              "\tmappingsTableEntry.w\tMap_Two_Walk\n"
              "\n"
              "Map_Two_Frame0:\tspriteHeader\n"
              "\tspritePiece\t-8, -8, 2, 2, 0, 0, 0, 0, 0\n"
              "Map_Two_Frame0_End\n"
              "\n"
              "Map_Two_Stand:\tspriteHeader\n"
              "\tspritePiece\t-8, -8, 2, 2, 0, 0, 0, 0, 0\n"
              "Map_Two_Stand_End\n"
              "\n"
              "Map_Two_Walk:\tspriteHeader\n"
              "\tspritePiece\t-8, 0, 1, 1, 3, 0, 0, 0, 0\n"
              "Map_Two_Walk_End\n"
              "\n"
              "\teven\n");
}

}  // namespace
