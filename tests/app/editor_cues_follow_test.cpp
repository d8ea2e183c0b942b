// Editing pieces of a sprite with cues: the frame's list is built again to load exactly the
// art tiles its pieces show, drawn as the same frame over a store filled by hand; one undo
// step; the tile budget; lists made by hand, dplc_auto off and pieces that read across runs
// left alone; unedited lists saved byte for byte; set_fragment and move_fragment.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_dplc_support.h"
#include "common/file_reader.h"
#include "support/scratch_directory.h"

namespace {

// Frame 0: a 1x2 piece at tile 0 and a 2x2 piece at tile 2. Frame 1: the same pieces, the
// second 8 pixels to the right. Frame 2: one 2x2 piece at tile 0.
constexpr const char* MAPPINGS =
    "00 06 00 18 00 2A  "
    "00 02  F0 01 00 00 00 00 FF F8  F8 05 00 02 00 01 00 00  "
    "00 02  F0 01 00 00 00 00 FF F8  F8 05 00 02 00 01 00 08  "
    "00 01  F8 05 00 00 00 00 FF F8";
// Frames 0 and 1 share one list: 2 tiles from art tile 8, 4 from 20. Frame 2 loads 2 from 8
// and 2 from 30, so its piece reads two runs of art.
constexpr const char* CUES = "00 06 00 06 00 0C  00 02 10 08 30 14  00 02 10 08 10 1E";

class CuesFollow : public ::testing::Test {
protected:
    void SetUp() override {
        write("sprite.bin", hexBytes(MAPPINGS));
        write("cues.bin", hexBytes(CUES));
        write("art.bin", art);
        plainEditor(d);
        d.run("load_mappings_s2 sprite.bin");
        d.run("load_dplc_s2 cues.bin");
        d.run("dplc_art art.bin");
        d.run("edit");
        steps = d->object->undoSteps();
    }

    // The sprite alone: edit mode off while it is drawn, so no outline or status shows.
    std::vector<uint8_t> sprite() {
        d.run("edit");
        std::vector<uint8_t> shown = picture(d);
        d.run("edit");
        return shown;
    }

    // The picture of frame `frame` of `mappings` over a store holding `runs` of the art.
    std::vector<uint8_t> byHand(const std::string& mappings, std::initializer_list<std::pair<int, int>> runs) {
        write("hand.bin", hexBytes(mappings));
        write("hand.tlp", tilesOf(art, runs));
        EditorDriver hand;
        plainEditor(hand);
        hand.run("load_mappings_s2 hand.bin");
        hand.run("import_pattern hand.tlp raw");
        return picture(hand);
    }

    const std::vector<DplcEntry>& cues(int frame) { return d->mappings().frames[static_cast<size_t>(frame)].cues; }
    const MappingFragment& piece(int frame, int k) {
        return d->mappings().frames[static_cast<size_t>(frame)].fragments[static_cast<size_t>(k)];
    }
    // Taps a key (with Ctrl when asked) with the console hidden, then shows the console again.
    void key(std::initializer_list<int> codes) {
        d.hideConsole();
        d.tap(codes);
        d.frame();
        d.toggleConsole();
    }

    scratch::ScratchDirectory dir;
    std::vector<uint8_t> art = makeArt(40);
    EditorDriver d;
    size_t steps = 0;  // the steps of the loads
};

TEST_F(CuesFollow, AWiderPieceLoadsTheArtTilesItNowShowsInAMinimalList) {
    d.select(0, 0);
    // The budget is what the loaded lists load at most: 6 tiles; a 1x3 piece needs 7.
    d.output.clear();
    key({DIK::V});
    EXPECT_EQ(d.output, "cannot change frame 0:\nits cues would load 7 tiles;\nthe tile budget is 6.\n\n");
    EXPECT_EQ(piece(0, 0).shape, 0x01);
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}, {4, 20}}));
    EXPECT_EQ(d->object->undoSteps(), steps);

    EXPECT_EQ(d.run("dplc_budget 8"), "the tile budget is 8 tiles.\n\n");
    key({DIK::V});
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{3, 8}, {4, 20}}));
    EXPECT_EQ(piece(0, 0).pattern, 0x0000);
    EXPECT_EQ(piece(0, 0).shape, 0x02);
    EXPECT_EQ(piece(0, 1).pattern, 0x0003);
    const std::vector<uint8_t> wider = sprite();
    EXPECT_EQ(wider, byHand("00 02  00 02  F0 02 00 00 00 00 FF F8  F8 05 00 03 00 01 00 00", {{8, 3}, {20, 4}}));
    EXPECT_EQ(std::count_if(wider.begin(), wider.end(), [](uint8_t p) { return p > 0 && p < 64; }), 7 * 64);
    // The frame sharing the old list keeps it.
    EXPECT_EQ(cues(1), (std::vector<DplcEntry>{{2, 8}, {4, 20}}));

    EXPECT_EQ(d.run("undo"), "undone: reshaped fragment 0 of frame 0.\n\n");
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}, {4, 20}}));
    EXPECT_EQ(piece(0, 0).shape, 0x01);
    EXPECT_EQ(piece(0, 1).pattern, 0x0002);
    EXPECT_EQ(d->object->undoSteps(), steps);
    EXPECT_FALSE(d->object->modified(ObjectPart::Mappings));
    EXPECT_FALSE(d->object->modified(ObjectPart::Cues));
}

TEST_F(CuesFollow, TileKeysStepTheArtTileAndUneditedListsSaveAsTheyCame) {
    d.select(0, 1);
    key({DIK::R});  // the 2x2 piece shows art tiles 21-24
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}, {4, 21}}));
    EXPECT_EQ(piece(0, 1).pattern, 0x0002);
    EXPECT_EQ(sprite(), byHand("00 02  00 02  F0 01 00 00 00 00 FF F8  F8 05 00 02 00 01 00 00", {{8, 2}, {21, 4}}));
    key({DIK::K4});
    key({DIK::K4});  // and back one past where it began: art tiles 19-22
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}, {4, 19}}));
    EXPECT_EQ(piece(0, 1).pattern, 0x0002);

    // Frame 0 gets a list of its own; frames 1 and 2 keep theirs, byte for byte.
    d.run("save_dplc_s2 saved.bin");
    EXPECT_EQ(readFile("saved.bin").value(),
              hexBytes("00 06 00 0C 00 12  00 02 10 08 30 13  00 02 10 08 30 14  00 02 10 08 10 1E"));
    d.run("undo");
    d.run("undo");
    d.run("undo");
    d.run("save_dplc_s2 again.bin");
    EXPECT_EQ(readFile("again.bin").value(), hexBytes(CUES));
}

TEST_F(CuesFollow, AddedAndDeletedPiecesRebuildTheList) {
    d.select(0, 0);
    // The new 4x4 piece shows the art tiles its tile 0 showed: 8 on, 16 of them.
    EXPECT_EQ(d.run("add_fragment"), "cannot change frame 0:\nits cues would load 16 tiles;\nthe tile budget is 6.\n\n");
    EXPECT_EQ(d.run("dplc_budget 16"), "the tile budget is 16 tiles.\n\n");
    d.run("add_fragment");
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{16, 8}}));
    EXPECT_EQ(piece(0, 1).pattern, 0x0000);
    EXPECT_EQ(piece(0, 2).pattern, 0x000C);
    d.select(0, 2);
    d.run("del_fragment");
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{16, 8}}));
    d.run("del_fragment");  // the 4x4 piece: back to what the file had
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}}));
    EXPECT_EQ(d.run("undo"), "undone: deleted fragment 1 of frame 0.\n\n");
    EXPECT_EQ(d.run("undo"), "undone: deleted fragment 2 of frame 0.\n\n");
    EXPECT_EQ(d.run("undo"), "undone: added fragment 1 to frame 0.\n\n");
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}, {4, 20}}));
    EXPECT_EQ(d->object->undoSteps(), steps);
}

TEST_F(CuesFollow, HandMadeListsAndDplcAutoOffAreLeftAlone) {
    EXPECT_EQ(d.run("dplc_budget 16"), "the tile budget is 16 tiles.\n\n");
    // A list edited with dplc_entry is the user's: edits of its pieces leave it.
    d.select(1, 1);
    d.run("dplc_entry 1 4 24");
    key({DIK::F});  // 2x1: the piece shows art tiles 24 and 25
    EXPECT_EQ(piece(1, 1).shape, 0x04);
    EXPECT_EQ(cues(1), (std::vector<DplcEntry>{{2, 8}, {4, 24}}));
    // Until build_dplc makes it follow again.
    EXPECT_EQ(d.run("build_dplc"), "cues built for 3 frames: 6 cues\nload 14 tiles; the pieces now number\nthe loaded tiles.\n\n"
                                   "warning:\nframe 2 keeps its cues: a piece reads\ntiles they do not load in one run.\n\n");
    EXPECT_EQ(cues(1), (std::vector<DplcEntry>{{2, 8}, {2, 24}}));
    d.select(1, 1);
    key({DIK::V});
    EXPECT_EQ(cues(1), (std::vector<DplcEntry>{{2, 8}, {4, 24}}));

    // A piece that reads two runs of art (8-9 and 30-31) is no run a list can be built for.
    d.select(2, 0);
    key({DIK::V});
    EXPECT_EQ(piece(2, 0).shape, 0x06);
    EXPECT_EQ(cues(2), (std::vector<DplcEntry>{{2, 8}, {2, 30}}));

    EXPECT_EQ(d.run("dplc_auto off"), "dplc_auto off: cue lists stay as they\nare; dplc_entry edits them.\n\n");
    d.select(0, 0);
    key({DIK::V});
    EXPECT_EQ(piece(0, 0).shape, 0x02);
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}, {4, 20}}));
    EXPECT_EQ(d.run("dplc_auto"), "dplc_auto off: cue lists stay as they\nare; dplc_entry edits them.\n\n");
    EXPECT_EQ(d.run("dplc_auto on"), "dplc_auto on: a frame's cues follow\nits pieces as they change.\n\n");
    EXPECT_EQ(d.run("dplc_auto maybe"), "error:\nmaybe is neither off nor on.\n\nuse:\ndplc_auto off/on.\n\n");
    EXPECT_EQ(d.run("dplc_budget 4"),
              "the tile budget is 4 tiles.\n\nwarning:\n2 frames load more tiles than that,\nthe first frame 0 (6 tiles).\n\n");
    EXPECT_EQ(d.run("dplc_budget 0"), "error:\nthe tile budget must be 1 to 2048.\n\n");
}

TEST_F(CuesFollow, SetFragmentAndMoveFragmentEditAsTheKeysDo) {
    d.run("dplc_budget 16");
    d.select(0, 1);
    // The tile a frame with cues takes is an art tile.
    EXPECT_EQ(d.run("set_fragment tile 33 flip hv line 2 shape 2 1 x -20 priority 1"),
              "fragment 1 of frame 0:\nx -20, y -8, 2x1 cells, tile 2 (art tile 33),\nflip hv, line 2, priority 1.\n\n");
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}, {2, 33}}));
    EXPECT_EQ(piece(0, 1).pattern, 0xD802);
    EXPECT_EQ(d.run("undo"), "undone: edited fragment 1 of frame 0.\n\n");
    EXPECT_EQ(cues(0), (std::vector<DplcEntry>{{2, 8}, {4, 20}}));

    // Positions wrap as the arrow keys wrap them: y is one signed byte.
    EXPECT_EQ(d.run("move_fragment 3 130"),
              "fragment 1 of frame 0:\nx 3, y 122, 2x2 cells, tile 2 (art tile 20),\nflip none, line 0, priority 0.\n\n");
    EXPECT_EQ(d.run("undo"), "undone: moved fragment 1 of frame 0.\n\n");

    const struct {
        const char* line;
        const char* reply;
    } refusals[] = {
        {"set_fragment", "use:\nset_fragment [x X] [y Y] [shape W H] [tile T]\n[flip none/h/v/hv] [line L] [priority 0/1].\n\n"},
        {"set_fragment size 2", "error:\nsize is not a field.\n\nuse:\nset_fragment [x X] [y Y] [shape W H] [tile T]\n"
                                "[flip none/h/v/hv] [line L] [priority 0/1].\n\n"},
        {"set_fragment shape 5 1", "error:\na shape is 1 to 4 cells across\nand 1 to 4 down.\n\nuse:\nset_fragment [x X] [y Y] "
                                   "[shape W H] [tile T]\n[flip none/h/v/hv] [line L] [priority 0/1].\n\n"},
        {"set_fragment flip x", "error:\na flip is none, h, v or hv.\n\nuse:\nset_fragment [x X] [y Y] [shape W H] [tile T]\n"
                                "[flip none/h/v/hv] [line L] [priority 0/1].\n\n"},
        {"set_fragment line 4", "error:\nline is 0 to 3.\n\nuse:\nset_fragment [x X] [y Y] [shape W H] [tile T]\n"
                                "[flip none/h/v/hv] [line L] [priority 0/1].\n\n"},
        {"set_fragment x ten", "error:\nten is not a number.\n\nuse:\nset_fragment [x X] [y Y] [shape W H] [tile T]\n"
                               "[flip none/h/v/hv] [line L] [priority 0/1].\n\n"},
        {"set_fragment x 1 y", "error:\ny needs a value.\n\nuse:\nset_fragment [x X] [y Y] [shape W H] [tile T]\n"
                               "[flip none/h/v/hv] [line L] [priority 0/1].\n\n"},
        {"move_fragment 1", "use:\nmove_fragment DX DY.\n\n"},
        {"set_fragment shape 4 4", "cannot change frame 0:\nits cues would load 18 tiles;\nthe tile budget is 16.\n\n"},
    };
    for (const auto& c : refusals) EXPECT_EQ(d.run(c.line), c.reply) << c.line;
    EXPECT_EQ(d->object->undoSteps(), steps);
}

}  // namespace
