// The assembly load and save commands on the real document: every form loads to the model
// with its labels and saves back text-identical, tables are chosen by label, edits keep the
// file's style, binary and assembly convert into each other without loss, failures name the
// file and the line.

#include "support/asm_fixtures.h"
#include "commands/asm_file_commands.h"

namespace asm_test {
namespace {

using mappings_test::describe;

class AsmFiles : public mappings_test::MappingsHarness {
protected:
    // Each command is registered under the enum's integer value, while the tests call them by the
    // fixed names s1 to s3, so the enum values of the three layouts must be 1, 2 and 3 for the
    // commands to be found.
    AsmFiles() {
        for (MappingFormat format : {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3}) {
            const std::string n = std::to_string(static_cast<int>(format));
            // The lambda captures format by value, so each of the six commands keeps its own
            // layout; it also captures this and reads document at call time, so it always acts on
            // the harness's current document.
            console_.commands().registerCommand("load_mappings_asm_s" + n, [this, format](CommandArgs& a, Console& c) {
                loadMappingsAsmCommand(*document, format, a, c);
            });
            console_.commands().registerCommand("save_mappings_asm_s" + n, [this, format](CommandArgs& a, Console& c) {
                saveMappingsAsmCommand(*document, format, a, c);
            });
        }
    }
    // Writes the string's bytes unchanged, with no terminator and no line-ending conversion, so
    // that a later save can be compared with the fixture byte for byte.
    void writeText(const std::string& name, const std::string& text) {
        writeFile(name, std::vector<uint8_t>(text.begin(), text.end()));
    }
    // Reads the file back exactly as stored, so the comparisons below also see differences in
    // tabs, spacing and trailing newlines.
    std::string text(const std::string& name) {
        const auto bytes = fileBytes(name);
        return std::string(bytes.begin(), bytes.end());
    }
    // Collects the label of each of the first frameCount frames, in frame order, so a case can
    // check that every frame kept the name the file gave it.
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (int i = 0; i < mappings->frameCount; ++i) out.push_back(mappings->frames[static_cast<size_t>(i)].label);
        return out;
    }
};

// One load-and-save case: text points to a fixture, layout picks the command suffix, table is the
// optional table name appended to the load command (empty to take the default), model is the
// expected describe() output and labels the expected frame labels.
struct FormCase {
    const char* name;
    const std::string* text;
    int layout;
    const char* table;
    const char* model;
    std::vector<std::string> labels;
};

// Each case loads its fixture, checks the model, the labels and that the document is unmodified,
// then saves without a form word and expects the original text back.
TEST_F(AsmFiles, EveryFormLoadsWithItsLabelsAndSavesBackIdentical) {
    const FormCase cases[] = {
        {"macro, local labels", &MACRO_LOCAL, 1, "",
         "format 1, 3 frames, selected 0/0, loaded\n0: (-8 0D C923 -16) (12 02 1007 -4)\n1 disabled: (0 0F 0000 0)\n"
         "2: (-8 0D C923 -16) (12 02 1007 -4)\n",
         {".stand", ".empty", ".stand"}},
        {"macro, two-player piece", &MACRO_TWO_PLAYER, 2, "",
         "format 2, 2 frames, selected 0/0, loaded\n0: (-32 07 3010 8)\n1: (0 00 0003 -8)\n",
         {"Map_Two_0004", "Map_Two_000E"}},
        {"raw, the second of two tables", &RAW_TWO_TABLES, 3, "Map_ThingAlt",
         "format 3, 2 frames, selected 0/0, loaded\n0 disabled: (0 0F 0000 0)\n1: (8 05 1206 -8)\n",
         {"Frame_10A0", "Frame_10B0"}},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes to the same file names; the delete at the end of the loop clears the
        // document before the next case loads.
        writeText("in.asm", *c.text);
        const std::string n = std::to_string(c.layout);
        // With an empty table the command ends in a trailing space; the expected success of the
        // first two cases shows that this reads as no table name.
        const std::string output = run("load_mappings_asm_s" + n + " in.asm " + c.table);
        EXPECT_NE(output.find("successfully loaded"), std::string::npos) << output;
        EXPECT_EQ(describe(*mappings), c.model);
        EXPECT_EQ(labels(), c.labels);
        // A fresh load counts as unmodified; only later edits set the flag.
        EXPECT_FALSE(document->modified());
        // No form word is given, so the identical text below shows that the save keeps the form
        // and labels the file was read in.
        run("save_mappings_asm_s" + n + " out.asm");
        EXPECT_EQ(text("out.asm"), *c.text);
        // Without this the next case's load would start from the previous case's mappings.
        run("delete_mappings");
    }
}

// The table names are listed with a trailing underscore, while the table case above and the
// refusal below give them without it.
TEST_F(AsmFiles, AFileOfSeveralTablesNamesThemAndAMissingOneIsRefused) {
    writeText("two.asm", RAW_TWO_TABLES);
    // With no table named, the first table is loaded and the output lists every table along with
    // the way to choose another.
    EXPECT_EQ(run("load_mappings_asm_s3 two.asm"),
              "Loaded mappings two.asm.\n2 number of frames loaded.\n\n"
              "the file holds the tables Map_Thing_, Map_ThingAlt_;\nloaded Map_Thing_. name another after the file name.\n\n"
              "Frame 0 is disabled.\nFrame 1 has 2 number of fragments.\n\nsonic 3 mappings successfully loaded.\n\n");
    run("delete_mappings");
    EXPECT_EQ(run("load_mappings_asm_s3 two.asm Map_Other"),
              "cannot load the mappings!\ntwo.asm: no table named \"Map_Other\" (the file holds Map_Thing_, "
              "Map_ThingAlt_).\n\n");
    // A refused load leaves the document without mappings.
    EXPECT_FALSE(mappings->loaded());
}

TEST_F(AsmFiles, WhatTheReaderDoesNotUnderstandStopsTheLoadNamingTheLine) {
    writeText("bad.asm", "Map_Bad:\tmappingsTable\n\tmappingsTableEntry.w\t.a\n.a:\tspriteHeader\n"
                         "\tspritePiece\t-8, foo, 2, 2, 0, 0, 0, 0, 0\n.a_End\n");
    // The line count starts at 1 with the table label, and the message quotes the whole line, tab
    // included.
    EXPECT_EQ(run("load_mappings_asm_s2 bad.asm"),
              "cannot load the mappings!\nbad.asm: line 4: \"\tspritePiece\t-8, foo, 2, 2, 0, 0, 0, 0, 0\": \"foo\" is "
              "not a number.\n\n");
    writeText("missing.asm", "Map_M:\tmappingsTable\n\tmappingsTableEntry.w\tMap_M_0002\n");
    EXPECT_EQ(run("load_mappings_asm_s2 missing.asm"),
              "cannot load the mappings!\nmissing.asm: line 2: \"\tmappingsTableEntry.w\tMap_M_0002\": \"Map_M_0002\" is "
              "not defined in this file.\n\n");
    EXPECT_FALSE(mappings->loaded());
}

// After inserting a frame and moving a piece, the save keeps every existing label, 2P piece line
// and blank line, and the new frame gets a block and an entry in the same pattern.
TEST_F(AsmFiles, EditsKeepLabelsAndTheFilesPattern) {
    writeText("two.asm", MACRO_TWO_PLAYER);
    run("load_mappings_asm_s2 two.asm");
    editMode = true;
    document->select(1, 0);
    // With frame 1 selected, inc_frame inserts the new frame after it, so it becomes frame 2; the
    // expected file shows it as the third entry, Map_Two_0010.
    run("inc_frame");
    // The piece fields are copied, changed and written back through setFragment, which marks the
    // document modified, as the next check shows.
    Piece moved = mappings->frames[1].fragments[0].fields();
    moved.x = 16;
    document->setFragment(1, 0, moved);
    EXPECT_TRUE(document->modified());
    // The save goes back over the loaded file, and a successful save clears the modified flag.
    run("save_mappings_asm_s2 two.asm");
    EXPECT_FALSE(document->modified());
    // The moved piece's x is now written as $10 in the file's hex style, and the trailing even
    // line survives the save.
    EXPECT_EQ(text("two.asm"),
              "Map_Two:\tmappingsTable\n"
              "\tmappingsTableEntry.w\tMap_Two_0004\n"
              "\tmappingsTableEntry.w\tMap_Two_000E\n"
              "\tmappingsTableEntry.w\tMap_Two_0010\n"
              "\n"
              "Map_Two_0004:\tspriteHeader\n"
              "\tspritePiece2P\t8, -$20, 2, 4, $10, 0, 1, 1, 0, 9, 1, 0, 3, 1\n"
              "Map_Two_0004_End\n"
              "\n"
              "Map_Two_000E:\tspriteHeader\n"
              "\tspritePiece\t$10, 0, 1, 1, 3, 0, 0, 0, 0\n"
              "Map_Two_000E_End\n"
              "\n"
              "Map_Two_0010:\tspriteHeader\n"
              "\tspritePiece\t0, 0, 4, 4, 0, 0, 0, 0, 0\n"
              "Map_Two_0010_End\n"
              "\n"
              "\teven\n");
}

TEST_F(AsmFiles, BinaryAndAssemblyConvertWithoutLoss) {
    // A binary S2 file (frames of 1 and 2 pieces, one two-player word of its own) into both
    // forms and back: the same bytes.
    const std::string binary = "00 04 00 0E 00 01 F0 05 20 10 20 08 FF F8 00 02 E0 0F 81 23 12 34 00 0C 04 00 68 05 68 02 FF 9C";
    // hexBytes turns the space-separated hex string into raw bytes.
    writeFile("in.bin", hexBytes(binary));
    // Each assembly form gets the same round trip: binary into text, text back into the model, the
    // model back into binary.
    for (const char* form : {"macro", "raw"}) {
        SCOPED_TRACE(form);
        // The binary is loaded again on every pass because the end of each pass deletes the
        // mappings.
        run("load_mappings_s2 in.bin");
        // The word after the file name chooses the form, and the success line names the form that
        // was used.
        EXPECT_EQ(run(std::string("save_mappings_asm_s2 mid.asm ") + form),
                  "saved frame 0 with 1 number of fragments.\nsaved frame 1 with 2 number of fragments.\n\n"
                  "sonic 2 mappings successfully saved into mid.asm (" + std::string(form) + " form).\n\n");
        run("delete_mappings");
        run("load_mappings_asm_s2 mid.asm");
        run("save_mappings_s2 out.bin");
        // Comparing hex strings makes a mismatch print as readable hex.
        EXPECT_EQ(hexString(fileBytes("out.bin")), hexString(hexBytes(binary)));
        run("delete_mappings");
    }
    // Into another layout the usual conversion warnings apply.
    run("load_mappings_s2 in.bin");
    // Saving S2 data with the S1 command writes no form word; the check below expects the macro
    // form as the result.
    const std::string converted = run("save_mappings_asm_s1 one.asm");
    // rfind with a start position of 0 tests whether the output starts with the conversion
    // warning.
    EXPECT_EQ(converted.rfind("warning:\nconverting into sonic 1 mappings\nformat!\n\n", 0), 0u);
    EXPECT_NE(converted.find("successfully saved into one.asm (macro form)"), std::string::npos);
}

TEST_F(AsmFiles, ATableOfASharedFileWrittenInAnotherFormIsAFileOfItsOwn) {
    writeText("two.asm", RAW_TWO_TABLES);
    // Loads the second table of the shared file by name.
    run("load_mappings_asm_s3 two.asm Map_ThingAlt");
    // Into another file: the other table is named as left out, the file holds this table alone.
    const std::string saved = run("save_mappings_asm_s3 alt.asm macro");
    EXPECT_EQ(saved.rfind("warning: Map_Thing_ of two.asm left out:\nonly Map_ThingAlt_ is written.\n", 0), 0u) << saved;
    EXPECT_NE(saved.find("successfully saved into alt.asm (macro form)"), std::string::npos) << saved;
    run("delete_mappings");
    // alt.asm holds a single table, so it loads without a table name and gives the same model as
    // the shared file's table.
    EXPECT_NE(run("load_mappings_asm_s3 alt.asm").find("successfully loaded"), std::string::npos);
    EXPECT_EQ(describe(*mappings), "format 3, 2 frames, selected 0/0, loaded\n0 disabled: (0 0F 0000 0)\n1: (8 05 1206 -8)\n");
    // The left-out table's label must not appear anywhere in the new file.
    EXPECT_EQ(text("alt.asm").find("Map_Thing_:"), std::string::npos);
    run("delete_mappings");
    // Over the file it came from it would lose the other table: refused, the file untouched,
    // also after a save under another name.
    run("load_mappings_asm_s3 two.asm Map_ThingAlt");
    // A save under another name first, to show that it does not clear the refusal that follows.
    run("save_mappings_asm_s3 alt.asm macro");
    // Writing one table in another form over the shared file would drop the other table, so the
    // save is refused and the file is not touched.
    EXPECT_EQ(run("save_mappings_asm_s3 two.asm macro"),
              "error:\ntwo.asm also holds Map_Thing_;\nwritten in another form or layout,\nMap_ThingAlt_ alone would "
              "replace it.\nsave under another name.\n\n");
    EXPECT_EQ(text("two.asm"), RAW_TWO_TABLES);
    // In its own form and layout the file is written in place with both tables.
    EXPECT_NE(run("save_mappings_asm_s3 two.asm").find("successfully saved into two.asm"), std::string::npos);
    EXPECT_EQ(text("two.asm"), RAW_TWO_TABLES);
}

TEST_F(AsmFiles, ARawFrameNamedLikeAnotherFramesEndConvertsToMacroUnderANewLabel) {
    // In the macro form "Frame_A" ends at "Frame_A_End", which here is a frame of its own.
    writeText("raw.asm", "Map_X:\n\t\tdc.w Frame_A-Map_X, Frame_A_End-Map_X\n"
                         "Frame_A:\tdc.w 1\n\t\tdc.b $F0, 5, 0, 1, $FF, $F8\n"
                         "Frame_A_End:\tdc.w 0\n");
    // The model is captured in describe() form before the conversion so the macro round trip can
    // be checked against it.
    run("load_mappings_asm_s3 raw.asm");
    const std::string before = describe(*mappings);
    run("save_mappings_asm_s3 macro.asm macro");
    run("delete_mappings");
    // On failure the macro text is printed, so the clash of labels can be seen.
    EXPECT_NE(run("load_mappings_asm_s3 macro.asm").find("successfully loaded"), std::string::npos) << text("macro.asm");
    // An equal model shows that the renamed block still holds the same frames.
    EXPECT_EQ(describe(*mappings), before);
}

TEST_F(AsmFiles, QuotedNamesAndAFormWordAfterAName) {
    writeText("my obj.asm", MACRO_LOCAL);
    // A quoted file name may contain spaces.
    run("load_mappings_asm_s1 \"my obj.asm\"");
    EXPECT_TRUE(mappings->loaded());
    // An unquoted name with a space works too: the trailing word raw is taken as the form and the
    // words before it make up the name "new copy.asm".
    run("save_mappings_asm_s1 new copy.asm raw");
    // Starts-with check: the raw form keeps the fixture's comment line and its local label .stand.
    EXPECT_EQ(text("new copy.asm").rfind("; test object\nMap_Test:\n\t\tdc.w .stand-Map_Test\n", 0), 0u);  // raw, labels kept
    run("save_mappings_asm_s1 \"quoted name.asm\" macro");
    // Saving back in macro form rebuilds the fixture exactly.
    EXPECT_EQ(text("quoted name.asm"), MACRO_LOCAL);
}

}  // namespace
}  // namespace asm_test
