// DPLC files in the three versions and both assembly forms, their lists kept in step with the
// mappings' frames through the document, dplc_entry and build_dplc.

#include "support/asm_fixtures.h"
#include "commands/dplc_commands.h"
#include "formats/dplc_layout.h"

namespace mappings_test {
namespace {

// Formats each cue as tiles@offset in decimal, separated by spaces; an empty list gives an empty
// string, which the checks rely on for frames without cues.
std::string cueText(const std::vector<DplcEntry>& cues) {
    std::string text;
    for (const DplcEntry& cue : cues) text += (text.empty() ? "" : " ") + std::to_string(cue.tiles) + "@" + std::to_string(cue.offset);
    return text;
}

struct BinaryCase {
    MappingFormat version;
    const char* hex;
};

// Frame 0: 4 tiles from 0, 1 tile from 16; frame 1: 16 tiles from 32; frame 2 (v3 only): none.
const BinaryCase BINARY_CASES[] = {
    {MappingFormat::S1, "00 04 00 09  02 30 00 00 10  01 F0 20"},
    {MappingFormat::S2, "00 04 00 0A  00 02 30 00 00 10  00 01 F0 20"},
    {MappingFormat::S3, "00 06 00 0C 00 10  00 01 00 03 01 00  00 00 02 0F  FF FF"},
};

// Each version is parsed, written back with its source and entries to give identical bytes, and
// written afresh to give the same frames.
TEST(DplcLayout, EveryVersionReadsItsEntriesAndWritesThemBackIdentical) {
    for (const BinaryCase& c : BINARY_CASES) {
        SCOPED_TRACE(static_cast<int>(c.version));
        const auto bytes = hexBytes(c.hex);
        const auto parsed = parseDplc(bytes, 0, c.version);
        // The parse result converts to false on failure, and reason() then gives the cause.
        ASSERT_TRUE(parsed) << parsed.reason();
        EXPECT_EQ(cueText(parsed->frames[0]), "4@0 1@16");
        EXPECT_EQ(cueText(parsed->frames[1]), "16@32");
        // Only the version 3 data has the third frame, which holds no cues.
        EXPECT_EQ(parsed->frames.size(), c.version == MappingFormat::S3 ? 3u : 2u);
        // Passing the parsed source and its entries lets the writer reproduce the original layout
        // byte for byte.
        EXPECT_EQ(serializeDplc(parsed->frames, c.version, parsed->source.get(), parsed->source->entries), bytes);
        // Written afresh the frames read back the same.
        const auto fresh = serializeDplc(parsed->frames, c.version);
        ASSERT_TRUE(fresh);
        EXPECT_EQ(parseDplc(*fresh, 0, c.version)->frames, parsed->frames);
    }
    // Entry words per version.
    EXPECT_EQ(encodeDplcEntry({16, 0x123}, MappingFormat::S1), 0xF123);
    EXPECT_EQ(encodeDplcEntry({16, 0x123}, MappingFormat::S3), 0x123F);
    // In version 2 a top nibble of 0 means 1 tile, so 0x0010 is 1 tile from 0x010; in version 3,
    // 0xFFFF gives 16 tiles from 0xFFF.
    EXPECT_EQ(decodeDplcEntry(0x0010, MappingFormat::S2), (DplcEntry{1, 0x010}));
    EXPECT_EQ(decodeDplcEntry(0xFFFF, MappingFormat::S3), (DplcEntry{16, 0xFFF}));
    // An entry of 0 reads the table's own first word as its count; in version 3 a count of 0
    // is one entry, the table's second word. An edit elsewhere that changes that word writes
    // the frame as a record of its own, so every frame still reads back as it was.
    const auto alias = hexBytes("00 00 00 00");
    const auto both = parseDplc(alias, 0, MappingFormat::S3);
    ASSERT_TRUE(both);
    EXPECT_EQ(cueText(both->frames[0]), "1@0");
    EXPECT_EQ(cueText(both->frames[1]), "1@0");
    std::vector<DplcFrame> edited = both->frames;
    // Adding a cue to frame 1 changes the shared word, and the rebuilt bytes must still read back
    // as the edited frames.
    edited[1].push_back(DplcEntry{16, 0xFFF});
    const auto rebuilt = serializeDplc(edited, MappingFormat::S3, both->source.get(), both->source->entries);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(parseDplc(*rebuilt, 0, MappingFormat::S3)->frames, edited);
    // Version 1 counts are bytes: 255 entries at most.
    EXPECT_FALSE(serializeDplc(std::vector<DplcFrame>{DplcFrame(256, DplcEntry{})}, MappingFormat::S1).has_value());
    EXPECT_TRUE(serializeDplc(std::vector<DplcFrame>{DplcFrame(256, DplcEntry{})}, MappingFormat::S2).has_value());
    // Refusals name the frame and cause, as for mappings.
    EXPECT_EQ(parseDplc(hexBytes("00 02 00 05"), 0, MappingFormat::S2).reason(), "frame 0 runs past the end of the file");
}

// Registers the binary and assembly DPLC commands of each version together with delete_dplc,
// dplc_entry and build_dplc, all acting on the harness's document.
class DplcFiles : public MappingsHarness {
protected:
    DplcFiles() {
        auto& c = console_.commands();
        for (MappingFormat f : {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3}) {
            const std::string n = std::to_string(static_cast<int>(f));
            c.registerCommand("load_dplc_s" + n, [this, f](CommandArgs& a, Console& o) { loadDplcCommand(*document, f, a, o); });
            c.registerCommand("save_dplc_s" + n, [this, f](CommandArgs& a, Console& o) { saveDplcCommand(*document, f, a, o); });
            c.registerCommand("load_dplc_asm_s" + n,
                              [this, f](CommandArgs& a, Console& o) { loadDplcAsmCommand(*document, f, a, o); });
            c.registerCommand("save_dplc_asm_s" + n,
                              [this, f](CommandArgs& a, Console& o) { saveDplcAsmCommand(*document, f, a, o); });
        }
        c.registerCommand("delete_dplc", [this](CommandArgs&, Console& o) { deleteDplcCommand(*document, o); });
        c.registerCommand("dplc_entry", [this](CommandArgs& a, Console& o) { dplcEntryCommand(*document, a, o); });
        c.registerCommand("build_dplc", [this](CommandArgs& a, Console& o) { buildDplcCommand(*document, a, o); });
    }
    // Reads the cues that the document keeps on a mappings frame, so the checks see what the model
    // holds and not just the file.
    std::string cuesOf(int frame) { return cueText(mappings->frames[static_cast<size_t>(frame)].cues); }
    void writeText(const std::string& name, const std::string& text) {
        writeFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
};

TEST_F(DplcFiles, BinaryAndAssemblyFilesLoadAndSaveBackIdentical) {
    // Three one-piece frames give the cues frames to attach to; the version 3 data also carries
    // three lists.
    fillMappings(*document, {1, 1, 1}, MappingFormat::S2);
    for (const BinaryCase& c : BINARY_CASES) {
        const std::string n = std::to_string(static_cast<int>(c.version));
        SCOPED_TRACE(n);
        writeFile("in.bin", hexBytes(c.hex));
        // The output is not checked; the cues shown on the frames are.
        const std::string output = run("load_dplc_s" + n + " in.bin");
        EXPECT_EQ(cuesOf(0), "4@0 1@16");
        EXPECT_EQ(cuesOf(1), "16@32");
        run("save_dplc_s" + n + " out.bin");
        // Binary saves must give back the loaded bytes in each version.
        EXPECT_EQ(hexString(fileBytes("out.bin")), hexString(hexBytes(c.hex)));
        run("delete_dplc");
    }
    const struct {
        const std::string* text;
        MappingFormat version;
    } texts[] = {{&asm_test::DPLC_MACRO, MappingFormat::S2}, {&asm_test::DPLC_RAW, MappingFormat::S3}};
    for (const auto& t : texts) {
        const std::string n = std::to_string(static_cast<int>(t.version));
        writeText("in.asm", *t.text);
        run("load_dplc_asm_s" + n + " in.asm");
        EXPECT_TRUE(document->dplc().loaded);
        run("save_dplc_asm_s" + n + " out.asm");
        const auto out = fileBytes("out.asm");
        EXPECT_EQ(std::string(out.begin(), out.end()), *t.text);
        run("delete_dplc");
    }
}

TEST_F(DplcFiles, AFileOfTwoTablesNamesThemAndKeepsTheOtherOnSave) {
    // Version 2: count word = entries; $F000 = 16 tiles from art tile 0.
    const std::string two = "DPLC_A:\n\t\tdc.w F0-DPLC_A\nDPLC_B:\n\t\tdc.w F0-DPLC_B, F1-DPLC_B\n"
                            "F0:\tdc.w 0\nF1:\tdc.w 1\n\t\tdc.w $F000\n";
    writeText("two.asm", two);
    // With no table named, the first table is loaded and the output names both tables.
    EXPECT_EQ(run("load_dplc_asm_s2 two.asm"),
              "loaded the cues of 1 frames from\ntwo.asm (dplc version 2).\n\n"
              "the file holds the tables DPLC_A, DPLC_B;\nloaded DPLC_A. name another after the file name.\n\n");
    run("delete_dplc");
    // DPLC_B has two entries: F0 has a count of 0, so in version 2 it holds no cue, and F1 has one
    // cue, $F000.
    run("load_dplc_asm_s2 two.asm DPLC_B");
    ASSERT_EQ(document->dplcLists().size(), 2u);
    EXPECT_EQ(cueText(document->dplcLists()[1].cues), "16@0");
    // Writing DPLC_B alone in macro form over the shared file would lose DPLC_A, so the save is
    // refused and the file kept byte for byte.
    EXPECT_EQ(run("save_dplc_asm_s2 two.asm macro"),
              "error:\ntwo.asm also holds DPLC_A;\nwritten in another form or layout,\nDPLC_B alone would replace "
              "it.\nsave under another name.\n\n");
    const auto kept = fileBytes("two.asm");
    EXPECT_EQ(std::string(kept.begin(), kept.end()), two);
    // Saving under a new name is allowed, and the output starts by warning that DPLC_A is left
    // out.
    EXPECT_EQ(run("save_dplc_asm_s2 b.asm macro").rfind("warning: DPLC_A of two.asm left out:\nonly DPLC_B is written.\n", 0),
              0u);
}

TEST_F(DplcFiles, DifferentFrameCountsLoadBothAndWarn) {
    // Two frames of mappings against three lists of cues.
    fillMappings(*document, {1, 1}, MappingFormat::S3);
    writeFile("three.bin", hexBytes(BINARY_CASES[2].hex));
    // Both are loaded anyway, with a warning that gives the two counts.
    EXPECT_EQ(run("load_dplc_s3 three.bin"),
              "loaded the cues of 3 frames from\nthree.bin (dplc version 3).\n"
              "warning: the mappings have 2 frames\nand the cues 3.\n\n");
    // The list with no frame is kept and saved after the others.
    run("save_dplc_s3 out.bin");
    EXPECT_EQ(hexString(fileBytes("out.bin")), hexString(hexBytes(BINARY_CASES[2].hex)));
    // Frames and lists stay in step: an inserted frame has an empty list, a deleted one takes its own.
    editMode = true;
    document->select(0, 0);
    // With frame 0 selected the new frame goes in at 1; it has an empty cue list but is still
    // marked hasCues, and the old frame 1 moves to 2.
    run("inc_frame");
    EXPECT_EQ(cuesOf(0), "4@0 1@16");
    EXPECT_TRUE(mappings->frames[1].hasCues);
    EXPECT_EQ(cuesOf(1), "");
    EXPECT_EQ(cuesOf(2), "16@32");
    document->select(2, 0);
    // Deleting frame 2 removes its 16@32 list with it, and the inserted empty frame stays at 1.
    run("dec_frame");
    EXPECT_EQ(cuesOf(1), "");
}

TEST_F(DplcFiles, DplcEntrySetsAddsAndRemovesAndUndoes) {
    fillMappings(*document, {1, 1}, MappingFormat::S2);
    writeFile("in.bin", hexBytes(BINARY_CASES[1].hex));
    run("load_dplc_s2 in.bin");
    document->select(1, 0);
    // Arguments are cue index, tile count and art offset on the selected frame; an index equal to
    // the cue count appends a new cue.
    EXPECT_EQ(run("dplc_entry 1 3 0x40"), "cue 1 of frame 1: 3 tiles from art tile $040.\n\n");
    EXPECT_EQ(cuesOf(1), "16@32 3@64");
    // An existing index replaces that cue in place.
    EXPECT_EQ(run("dplc_entry 0 2 5"), "cue 0 of frame 1: 2 tiles from art tile $005.\n\n");
    // A tile count of 0 removes the cue, leaving only 3@64.
    EXPECT_EQ(run("dplc_entry 0 0 0"), "removed cue 0 of frame 1.\n\n");
    EXPECT_EQ(cuesOf(1), "3@64");
    // Valid indexes run from 0 to the cue count, and refusals change nothing.
    EXPECT_EQ(run("dplc_entry 5 1 0"), "error:\nframe 1 has 1 cues; the number must be 0 to 1.\n\n");
    EXPECT_EQ(run("dplc_entry 0 17 0"), "error:\na cue loads 1 to 16 tiles (0 removes it).\n\n");
    EXPECT_EQ(run("dplc_entry 0 1 4096"), "error:\nthe art offset must be 0 to 4095.\n\n");
    // The three undos take back the three accepted edits; the refused calls added no undo step.
    document->undo();
    document->undo();
    document->undo();
    EXPECT_EQ(cuesOf(1), "16@32");
    // The saved file follows the edits.
    document->redo();
    run("save_dplc_s2 out.bin");
    EXPECT_EQ(hexString(fileBytes("out.bin")), "00 04 00 0A 00 02 30 00 00 10 00 02 F0 20 20 40");
}

TEST(BuildCues, RunsOfConsecutiveTilesMergeUpTo16AndPiecesFollowTheLoadedOrder) {
    // Builds a piece with only a tile pattern and a shape set.
    auto piece = [](uint16_t pattern, uint8_t shape) {
        StoredFragment fragment;
        fragment.fields.pattern = pattern;
        fragment.fields.shape = shape;
        return fragment;
    };
    // 2x2 at tile 9 (9-12), 1x4 at tile 5 (5-8), 4x4 at 100 (100-115) and 1x2 at 116 with both
    // flips and line 3, a 1x1 sharing tile 10.
    const std::vector<StoredFragment> fragments = {piece(9, 0x05), piece(5, 0x03), piece(100, 0x0F),
                                                   piece(0x7800 | 116, 0x01), piece(10, 0x00)};
    // Tiles 5-8 and 9-12 join into 8@5, tile 10 of the 1x1 is already loaded, 100-115 gives 16@100
    // and 116-117 gives 2@116, so 8 + 16 + 2 = 26 tiles.
    const BuiltCues built = buildCues(fragments);
    EXPECT_EQ(cueText(built.cues), "8@5 16@100 2@116");
    EXPECT_EQ(built.tiles, 26);
    std::vector<int> tiles;
    for (const StoredFragment& f : built.fragments) tiles.push_back(f.fields.pattern);
    // Patterns are renumbered into the loaded order: 9 becomes 4, 5 becomes 0, 100 becomes 8, 116
    // becomes 24 with its high bits 0x7800 kept, and 10 becomes 5.
    EXPECT_EQ(tiles, (std::vector<int>{4, 0, 8, 0x7800 | 24, 5}));
}

TEST_F(DplcFiles, BuildDplcRefusesFramesOverTheBudgetByName) {
    LoadedMappings loaded = numberedFrames({1, 1, 1}, MappingFormat::S2);
    for (StoredFrame& frame : loaded.frames) frame.fragments[0].fields.shape = 0x0F;  // 16 tiles each
    // Frame 2 gets a second 16-tile piece, so it needs 32 tiles in all.
    loaded.frames[2].fragments.push_back(loaded.frames[2].fragments[0]);
    loaded.frames[2].fragments[1].fields.pattern = 0x300;  // 32 tiles
    document->load(std::move(loaded));
    // Without art, the build is refused before any budget check.
    EXPECT_EQ(run("build_dplc"), "error:\nno dplc art loaded: load the art the\npieces number with dplc_art first.\n\n");
    // Puts 800 tiles of 32 bytes each in place as art through a document change.
    document->change(ObjectChange{{}, ArtWrite{0, std::vector<uint8_t>(800 * 32, 0x11), 800}, {}, "art"});
    // A budget of 20 is below frame 2's 32 tiles; the refusal names the frame and loads no cues.
    EXPECT_EQ(run("build_dplc 20"), "cannot build the cues!\nthe tile budget is 20:\nframe 2 needs 32 tiles.\n\n");
    EXPECT_FALSE(document->dplc().loaded);
    // With the default budget: one cue for each of frames 0 and 1 and two for frame 2 make 4 cues
    // of 16 tiles, 64 tiles in all.
    EXPECT_EQ(run("build_dplc"), "cues built for 3 frames: 4 cues\nload 64 tiles; the pieces now number\nthe loaded tiles.\n\n");
    EXPECT_TRUE(document->dplc().loaded);
    EXPECT_EQ(cuesOf(2), "16@512 16@768");
    // Frame 2's second piece now points past the first piece's 16 loaded tiles.
    EXPECT_EQ(mappings->frames[2].fragments[1].pattern, 16);
    // Built again from its own lists: the same lists and pieces.
    const std::string firstBuild = describe(*mappings) + cuesOf(0) + "|" + cuesOf(1) + "|" + cuesOf(2);
    EXPECT_EQ(run("build_dplc"), "cues built for 3 frames: 4 cues\nload 64 tiles; the pieces now number\nthe loaded tiles.\n\n");
    EXPECT_EQ(describe(*mappings) + cuesOf(0) + "|" + cuesOf(1) + "|" + cuesOf(2), firstBuild);
    document->undo();
    document->undo();
    // After two undos no cues are loaded and the original pattern 0x300 is back.
    EXPECT_FALSE(document->dplc().loaded);
    EXPECT_EQ(mappings->frames[2].fragments[1].pattern, 0x300);
}

TEST_F(DplcFiles, BuildDplcWarnsOfListsThatReadPastTheArt) {
    LoadedMappings loaded = numberedFrames({1, 1}, MappingFormat::S2);
    // Frame 1's piece reads tiles 12-15, but the art below holds only 14 tiles.
    loaded.frames[1].fragments[0].fields.pattern = 0x0C;  // tiles 12-15 of a 2 x 2 piece (shape 5)
    document->load(std::move(loaded));
    document->change(ObjectChange{{}, ArtWrite{0, std::vector<uint8_t>(14 * 32, 0x11), 14}, {}, "art"});
    // The build still succeeds, and the warning names the frame, the cue, the tile range and the
    // art size.
    EXPECT_EQ(run("build_dplc"), "cues built for 2 frames: 2 cues\nload 8 tiles; the pieces now number\nthe loaded tiles.\n\n"
                                 "warning: frame 1 cue 0 reads art tiles 12-15;\nits art holds 14.\n\n");
}

}  // namespace
}  // namespace mappings_test
