// Tables laid out as real game files lay them out: frames out of table order, an entry of 0,
// an empty-frame word, shared frames, two-player words the derivation does not give, files
// with and without a pad byte. Each loads its real frames and saves back byte-identical;
// edits rewrite only what changed; a wrong layout is noticed; `load_mappings` picks one.

#include "support/mappings_harness.h"

namespace mappings_test {
namespace {

class RealTables : public MappingsHarness {
protected:
    RealTables() {
        console_.commands().registerCommand(
            "load_mappings", [this](CommandArgs& a, Console& c) { loadMappingsAnyLayoutCommand(*document, a, c); });
    }
    // Loads, saves unedited in the same layout and gives back the saved bytes.
    std::string roundTrip(const std::string& hex, int layout) {
        writeFile("in.smp", hexBytes(hex));
        const std::string n = std::to_string(layout);
        const std::string loaded = run("load_mappings_s" + n + " in.smp");
        EXPECT_NE(loaded.find("successfully loaded"), std::string::npos) << loaded;
        run("save_mappings_s" + n + " out.smp");
        return hexString(fileBytes("out.smp"));
    }
};

struct TableCase {
    const char* what;
    int layout;
    const char* hex;
    const char* model;  // after loading
};

TEST_F(RealTables, RealLayoutsLoadTheirFramesAndSaveBackByteIdentical) {
    const TableCase cases[] = {
        {"frames stored in another order than the table", 2,
         "00 0E 00 04  00 01 11 05 00 20 00 10 00 30  00 01 22 0A 80 07 80 03 FF E0",
         "format 2, 2 frames, selected 0/0, loaded\n0: (34 0A 8007 -32)\n1: (17 05 0020 48)\n"},
        {"an entry of 0 is an empty frame; two entries share a record", 2,
         "00 00 00 06 00 06  00 01 F0 05 00 20 00 10 FF F8",
         "format 2, 3 frames, selected 0/0, loaded\n0 disabled: (0 0F 0000 0)\n1: (-16 05 0020 -8)\n2: (-16 05 0020 -8)\n"},
        {"an empty-frame word between the table and the first frame", 3,
         "00 08 00 06 00 08  00 00  00 01 E8 0A 20 05 00 0C",
         "format 3, 3 frames, selected 0/0, loaded\n0: (-24 0A 2005 12)\n1 disabled: (0 0F 0000 0)\n2: (-24 0A 2005 12)\n"},
        {"a two-player word the derivation does not give", 2,
         "00 02  00 02  F0 05 00 20 12 34 FF F8  00 05 00 41 00 20 00 00",
         "format 2, 1 frames, selected 0/0, loaded\n0: (-16 05 0020 -8) (0 05 0041 0)\n"},
        {"an odd S1 file with its pad byte", 1, "00 04 00 0A  01 F0 05 20 10 F8  02 E0 0F 81 23 0C 04 00 68 05 9C  00",
         "format 1, 2 frames, selected 0/0, loaded\n0: (-16 05 2010 -8)\n1: (-32 0F 8123 12) (4 00 6805 -100)\n"},
        {"an odd S1 file without one", 1, "00 04 00 0A  01 F0 05 20 10 F8  02 E0 0F 81 23 0C 04 00 68 05 9C",
         "format 1, 2 frames, selected 0/0, loaded\n0: (-16 05 2010 -8)\n1: (-32 0F 8123 12) (4 00 6805 -100)\n"},
    };
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(roundTrip(c.hex, c.layout), hexString(hexBytes(c.hex)));
        EXPECT_EQ(describe(*mappings), c.model);
        run("delete_mappings");
    }
}

TEST_F(RealTables, AnEditRewritesOnlyWhatChanged) {
    // Frames 1 and 2 share one record; frame 0 is the table's own first word.
    writeFile("in.smp", hexBytes("00 00 00 06 00 06  00 01 F0 05 00 20 00 10 FF F8"));
    run("load_mappings_s2 in.smp");
    Piece moved = mappings->frames[1].fragments[0].fields();
    moved.x = 4;
    document->setFragment(1, 0, moved);
    run("save_mappings out.smp");
    // Frame 2 keeps the shared record; frame 1's new record follows it; frame 0 stays entry 0.
    EXPECT_EQ(hexString(fileBytes("out.smp")), "00 00 00 10 00 06 "
                                               "00 01 F0 05 00 20 00 10 FF F8 "
                                               "00 01 F0 05 00 20 00 10 00 04");
    // Undone, the file is the loaded one again.
    document->undo();
    run("save_mappings out.smp");
    EXPECT_EQ(hexString(fileBytes("out.smp")), "00 00 00 06 00 06 00 01 F0 05 00 20 00 10 FF F8");

    // An unshared frame changes in its own place; the others stay where they were.
    run("delete_mappings");
    writeFile("order.smp", hexBytes("00 0E 00 04  00 01 11 05 00 20 00 10 00 30  00 01 22 0A 80 07 80 03 FF E0"));
    run("load_mappings_s2 order.smp");
    Piece shape = mappings->frames[1].fragments[0].fields();
    shape.shape = 0x0F;
    document->setFragment(1, 0, shape);
    run("save_mappings out.smp");
    EXPECT_EQ(hexString(fileBytes("out.smp")), "00 0E 00 04 00 01 11 0F 00 20 00 10 00 30 00 01 22 0A 80 07 80 03 FF E0");
}

TEST_F(RealTables, UnchangedPiecesKeepTheirTwoPlayerWordsAndChangedOnesGetTheDerivedOne) {
    writeFile("in.smp", hexBytes("00 02  00 02  F0 05 00 20 12 34 FF F8  00 05 00 41 00 20 00 00"));
    run("load_mappings_s2 in.smp");
    Piece second = mappings->frames[0].fragments[1].fields();
    second.y = 8;  // a move keeps the pattern, so the word stays too
    document->setFragment(0, 1, second);
    run("save_mappings a.smp");
    EXPECT_EQ(hexString(fileBytes("a.smp")), "00 02 00 02 F0 05 00 20 12 34 FF F8 08 05 00 41 00 20 00 00");
    Piece first = mappings->frames[0].fragments[0].fields();
    first.pattern = 0x0022;  // a new pattern derives its word
    document->setFragment(0, 0, first);
    run("save_mappings b.smp");
    EXPECT_EQ(hexString(fileBytes("b.smp")), "00 02 00 02 F0 05 00 22 00 11 FF F8 08 05 00 41 00 20 00 00");
}

TEST_F(RealTables, ConvertingNamesEveryPieceThatDoesNotFit) {
    run("create_mappings_s2");
    editMode = true;
    run("add_fragment");
    run("add_fragment");
    Piece wide = mappings->frames[0].fragments[1].fields();
    wide.x = 200;
    document->setFragment(0, 1, wide);
    wide.x = -129;
    document->setFragment(0, 2, wide);
    EXPECT_EQ(run("save_mappings_s1 narrow.smp"),
              "warning:\nconverting into sonic 1 mappings\nformat!\n\n"
              "warning: frame 0 fragment 1: x = 200 does not fit\nsonic 1 mappings; saved as -56.\n"
              "warning: frame 0 fragment 2: x = -129 does not fit\nsonic 1 mappings; saved as 127.\n"
              "saved frame 0 with 3 number of fragments.\n\nsonic 1 mappings successfully saved into narrow.smp.\n\n");

    // After twenty pieces the rest are counted.
    run("delete_mappings");
    LoadedMappings loaded = numberedFrames({25}, MappingFormat::S3);
    for (StoredFragment& piece : loaded.frames[0].fragments) piece.fields.x = 1000;
    document->load(std::move(loaded));
    const std::string output = run("save_mappings_s1 many.smp");
    EXPECT_NE(output.find("warning: frame 0 fragment 19: x = 1000"), std::string::npos);
    EXPECT_EQ(output.find("fragment 20: x"), std::string::npos);
    EXPECT_NE(output.find("warning: 5 more pieces do not fit sonic 1 mappings.\n"), std::string::npos);
}

TEST_F(RealTables, AWrongLayoutIsNoticedAndLoadMappingsPicksTheOneThatFits) {
    // S2 bytes: read as S3 the table and records leave bytes over, read as S2 they cover it all.
    writeFile("s2.smp", hexBytes("00 02 00 01 F0 05 00 20 00 10 FF F8"));
    EXPECT_EQ(run("load_mappings_s3 s2.smp"),
              "warning: this file looks like sonic 2 mappings.\nLoaded mappings s2.smp.\n1 number of frames loaded.\n\n"
              "Frame 0 has 1 number of fragments.\n\nsonic 3 mappings successfully loaded.\n\n");
    run("delete_mappings");
    EXPECT_EQ(run("load_mappings s2.smp"), "Loaded mappings s2.smp.\n1 number of frames loaded.\n\n"
                                           "Frame 0 has 1 number of fragments.\n\nsonic 2 mappings successfully loaded.\n\n");
    EXPECT_EQ(mappings->format, MappingFormat::S2);
    run("delete_mappings");

    writeFile("any.smp", hexBytes("00 02 00 00"));  // one empty frame in every layout
    EXPECT_EQ(run("load_mappings any.smp"),
              "cannot tell the layout!\nany.smp fits sonic 1, sonic 2 and sonic 3 mappings;\n"
              "use load_mappings_s1, load_mappings_s2 and load_mappings_s3.\n\n");
    writeFile("none.smp", hexBytes("00 02 7F"));
    EXPECT_EQ(run("load_mappings none.smp"), "cannot load the mappings!\nnone.smp fits no mappings layout.\n\n");
    EXPECT_FALSE(mappings->loaded());
}

}  // namespace
}  // namespace mappings_test
