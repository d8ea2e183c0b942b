// The assembly load and save commands on sources a tidy reader refused: "with" for a label in
// another file (and the refusal that says how to give it), the refusal of cues written for
// another version naming the command that reads them, the warnings where text and game
// disagree, text-identical saves, and the saves that name the frames they moved.

#include "support/asm_fixtures.h"
#include "support/asm_quirk_fixtures.h"

#include "commands/asm_file_commands.h"
#include "commands/dplc_commands.h"
#include "commands/save_command.h"

namespace asm_test {
namespace {

using mappings_test::describe;

// Like the plain asm fixture, but it also registers the DPLC assembly commands, delete_dplc and
// the generic save, all bound to the harness's document.
class AsmQuirkFiles : public mappings_test::MappingsHarness {
protected:
    AsmQuirkFiles() {
        auto& c = console_.commands();
        for (MappingFormat format : {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3}) {
            const std::string n = std::to_string(static_cast<int>(format));
            c.registerCommand("load_mappings_asm_s" + n, [this, format](CommandArgs& a, Console& o) {
                loadMappingsAsmCommand(*document, format, a, o);
            });
            c.registerCommand("save_mappings_asm_s" + n, [this, format](CommandArgs& a, Console& o) {
                saveMappingsAsmCommand(*document, format, a, o);
            });
            c.registerCommand("load_dplc_asm_s" + n,
                              [this, format](CommandArgs& a, Console& o) { loadDplcAsmCommand(*document, format, a, o); });
            c.registerCommand("save_dplc_asm_s" + n,
                              [this, format](CommandArgs& a, Console& o) { saveDplcAsmCommand(*document, format, a, o); });
        }
        c.registerCommand("delete_dplc", [this](CommandArgs&, Console& o) { deleteDplcCommand(*document, o); });
        c.registerCommand("save", [this](CommandArgs&, Console& o) { saveCommand(*document, o); });
    }
    void writeText(const std::string& name, const std::string& text) {
        writeFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    std::string text(const std::string& name) {
        const auto bytes = fileBytes(name);
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(AsmQuirkFiles, WithReadsTheOtherFileAndWithoutItTheRefusalSaysHowToGiveIt) {
    writeText("splash.asm", QUIRK_SPLIT);
    writeText("splash2.asm", QUIRK_SPLIT_OTHER);
    // The refusal is built once; the two load forms below differ only in the table name echoed
    // back in the suggested command.
    const std::string refused =
        "cannot load the mappings!\nsplash.asm: line 3: \"\t\tdc.w Frame_5004-Map_Splash_\t; in the next file\": "
        "\"Frame_5004\" is not defined in this file;\nif another file defines it, use \"load_mappings_asm_s3 FILE";
    // Without a table name the suggested command leaves the name out as well.
    EXPECT_EQ(run("load_mappings_asm_s3 splash.asm"), refused + " with OTHERFILE\".\n\n");
    // When a table is named, the suggestion repeats it before "with OTHERFILE".
    EXPECT_EQ(run("load_mappings_asm_s3 splash.asm Map_Splash_"), refused + " Map_Splash_ with OTHERFILE\".\n\n");
    // A missing other file gives its own error that names that file.
    EXPECT_EQ(run("load_mappings_asm_s3 splash.asm with none.asm"), "error:\nnone.asm: no such file or directory.\n\n");
    // None of the refused loads leaves mappings behind.
    EXPECT_FALSE(mappings->loaded());

    // With the other file given, the load succeeds, and frame 1 comes from splash2.asm.
    const std::string loaded = run("load_mappings_asm_s3 splash.asm Map_Splash_ with splash2.asm");
    EXPECT_NE(loaded.find("sonic 3 mappings successfully loaded"), std::string::npos) << loaded;
    EXPECT_EQ(describe(*mappings), "format 3, 2 frames, selected 0/0, loaded\n0: (-16 0B 0000 -24)\n1: (-8 05 0008 -8)\n");

    // The frame of the other file, edited, is written into this one as a new block.
    document->setFragment(1, 0, Piece(-8, 5, 0x0009, -8));
    // The count is taken before the save, so the check after it expects exactly one new warning.
    const uint64_t warnings = console_.warningCount();
    // Frame 1 has no block in splash.asm, so its edit is written there as a new block, Frame_5006,
    // and its entry is repointed; the file keeps its raw form.
    EXPECT_EQ(run("save_mappings_asm_s3 splash.asm"),
              "warning: frame 1 (Frame_5004) has no text of its own;\nit is written as the new block Frame_5006, its entry "
              "repointed.\nsaved frame 0 with 1 number of fragments.\nsaved frame 1 with 1 number of fragments.\n\n"
              "sonic 3 mappings successfully saved into splash.asm (raw form).\n\n");
    EXPECT_EQ(console_.warningCount(), warnings + 1);
    // Frame 0 keeps its text, and the new block follows it with the bytes written in padded
    // columns.
    EXPECT_EQ(text("splash.asm"),
              "Map_Splash_:\n"
              "\t\tdc.w Frame_4004-Map_Splash_\n"
              "\t\tdc.w Frame_5006-Map_Splash_\n"
              "Frame_4004:\tdc.w 1\n"
              "\t\tdc.b  $F0,  $B,   0,   0, $FF, $E8\n"
              "Frame_5006:\tdc.w 1\n"
              "\t\tdc.b  $F8,   5,   0,   9, $FF, $F8\n");
    // The file that supplied the frame is never written.
    EXPECT_EQ(text("splash2.asm"), QUIRK_SPLIT_OTHER);
}

TEST_F(AsmQuirkFiles, CuesWrittenForVersion2AreRefusedAsVersion3NamingTheCommandThatReadsThem) {
    writeText("hero.asm", QUIRK_CUES_V2);
    // The v3 reader refuses a file whose counts fit version 2, explains the difference in counting
    // and names the v2 command.
    EXPECT_EQ(run("load_dplc_asm_s3 hero.asm"),
              "cannot load the cues!\nhero.asm: the cues are written for dplc version 2:\neach count equals the entries "
              "after it,\nwhere version 3 counts one less;\nuse \"load_dplc_asm_s2 FILE\".\n\n");
    // A refusal leaves no cues loaded.
    EXPECT_FALSE(document->dplc().loaded);
    EXPECT_EQ(run("load_dplc_asm_s2 hero.asm"), "loaded the cues of 2 frames from\nhero.asm (dplc version 2).\n\n");
    // In version 2 a count word equals the entries after it, so frame 0 holds no cue and frame 1
    // holds two cues, the second 4 tiles from offset 0x10.
    ASSERT_EQ(document->dplcLists().size(), 2u);
    EXPECT_TRUE(document->dplcLists()[0].cues.empty());
    ASSERT_EQ(document->dplcLists()[1].cues.size(), 2u);
    EXPECT_EQ(document->dplcLists()[1].cues[0].tiles, 16);
    EXPECT_EQ(document->dplcLists()[1].cues[1].tiles, 4);
    EXPECT_EQ(document->dplcLists()[1].cues[1].offset, 0x10);
}

TEST_F(AsmQuirkFiles, LoadsWarnWhereTextAndGameDisagreeNamingTheFileAndLine) {
    writeText("boss.asm", QUIRK_SHORT_COUNT);
    // The warning comes before the load summary, and the load still succeeds; frame 1 is counted
    // as 1 fragment, following what the game reads and not the two rows written.
    EXPECT_EQ(run("load_mappings_asm_s3 boss.asm"),
              "warning: boss.asm: line 7: \"\t\tdc.w 1\t; one piece read, two written\": the game reads 1 piece here, but "
              "the rows below hold 2.\n\n"
              "Loaded mappings boss.asm.\n3 number of frames loaded.\n\n"
              "Frame 0 is disabled.\nFrame 1 has 1 number of fragments.\nFrame 2 has 1 number of fragments.\n\n"
              "sonic 3 mappings successfully loaded.\n\n");
    // warningCount counts from the start of the fixture, so the totals here accumulate.
    EXPECT_EQ(console_.warningCount(), 1u);
    writeText("flash.asm", QUIRK_CUES_SHORT);
    // The cue load adds two warnings, the short count and the frame-count mismatch with the
    // 3-frame mappings already loaded, for a total of 3.
    EXPECT_EQ(run("load_dplc_asm_s3 flash.asm"),
              "warning: flash.asm: line 7: \"word_400A:\tdc.w 0\": the game reads 1 entry here, but the rows below hold "
              "3.\n\nloaded the cues of 2 frames from\nflash.asm (dplc version 3).\n"
              "warning: the mappings have 3 frames\nand the cues 2.\n\n");
    EXPECT_EQ(console_.warningCount(), 3u);
}

// Every quirk fixture must load and save back as the same text with the matching command pair.
TEST_F(AsmQuirkFiles, EveryQuirkSavesBackIdentical) {
    const struct {
        const std::string* text;
        const char* load;
        const char* save;
    } files[] = {
        {&QUIRK_AFTER_END, "load_mappings_asm_s1", "save_mappings_asm_s1"},
        {&QUIRK_INSIDE, "load_mappings_asm_s1", "save_mappings_asm_s1"},
        {&QUIRK_CONSTANTS, "load_mappings_asm_s1", "save_mappings_asm_s1"},
        {&QUIRK_ARITHMETIC, "load_mappings_asm_s1", "save_mappings_asm_s1"},
        {&QUIRK_SELF, "load_mappings_asm_s2", "save_mappings_asm_s2"},
        {&QUIRK_SHORT_COUNT, "load_mappings_asm_s3", "save_mappings_asm_s3"},
        {&QUIRK_READS_ON, "load_mappings_asm_s3", "save_mappings_asm_s3"},
        {&QUIRK_END_LABEL, "load_mappings_asm_s3", "save_mappings_asm_s3"},
        {&QUIRK_CUES_SHORT, "load_dplc_asm_s3", "save_dplc_asm_s3"},
    };
    for (const auto& f : files) {
        // The whole fixture text is traced, so a failure shows which fixture broke.
        SCOPED_TRACE(*f.text);
        writeText("in.asm", *f.text);
        run(std::string(f.load) + " in.asm");
        run(std::string(f.save) + " out.asm");
        EXPECT_EQ(text("out.asm"), *f.text);
        // Both deletes run on every pass, whether mappings or cues were loaded, so the next pass
        // starts empty.
        run("delete_mappings");
        run("delete_dplc");
    }
}

TEST_F(AsmQuirkFiles, SaveWritesAFrameAnotherEntryReadsIntoAsANewBlockAndItsNoteSaysSo) {
    writeText("pole.asm", QUIRK_ARITHMETIC);
    run("load_mappings_asm_s1 pole.asm");
    // Edits frame 2, whose block frame 1's entry also reads into, two bytes further on.
    document->setFragment(2, 0, Piece(8, 0, 0x0002, -4));
    // The generic save writes back to the loaded file and reports the move as a note rather than a
    // warning: frame 2 gets a new block and only its own entry is repointed.
    EXPECT_EQ(run("save"),
              "saved the mappings into pole.asm.\nnote: frame 2 (byte_100C) has no text of its own;\nit is written as the "
              "new block byte_100E, its entry repointed\n\n");
    EXPECT_FALSE(document->modified());
    // Only the table part is compared, up to where byte_1006: starts in the fixture; frame 1's
    // entry keeps its +2 and its comment, so it still reads the old block.
    EXPECT_EQ(text("pole.asm").substr(0, QUIRK_ARITHMETIC.find("byte_1006:")),
              "Map_Pole:\tmappingsTable\n"
              "\tmappingsTableEntry.w\tbyte_1006\n"
              "\tmappingsTableEntry.w\tbyte_100C+2\t; a zero two bytes in: an empty frame\n"
              "\tmappingsTableEntry.w\tbyte_100E\n"
              "\n");
}

}  // namespace
}  // namespace asm_test
