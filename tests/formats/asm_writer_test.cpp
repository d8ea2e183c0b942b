// Writing mappings sources: unedited files come back byte for byte, edits change only what
// they must (in the file's style, with labels that follow its pattern), and conversions and
// new files re-read to the same records.

#include <random>

#include "support/asm_fixtures.h"

namespace asm_test {
namespace {

// A source to round-trip. An empty `table` selects the first table in the file.
struct Fixture {
    const char* name;
    const std::string* text;
    AsmKind kind;
    int version;
    const char* table;
};

const std::vector<Fixture> FIXTURES = {
    {"macro v1", &MACRO_LOCAL, AsmKind::Mappings, 1, ""},
    {"macro v2", &MACRO_LOCAL, AsmKind::Mappings, 2, ""},
    {"spritePiece2P", &MACRO_TWO_PLAYER, AsmKind::Mappings, 2, ""},
    {"raw, first table", &RAW_TWO_TABLES, AsmKind::Mappings, 3, ""},
    {"raw, second table", &RAW_TWO_TABLES, AsmKind::Mappings, 3, "Map_ThingAlt"},
    {"dplc macro v1", &DPLC_MACRO, AsmKind::Dplc, 1, ""},
    {"dplc macro v3", &DPLC_MACRO, AsmKind::Dplc, 3, ""},
    {"dplc raw v3", &DPLC_RAW, AsmKind::Dplc, 3, ""},
    {"dplc raw v1", &DPLC_RAW_BYTES, AsmKind::Dplc, 1, ""},
};

// Writes in the form the source was read in, with no new-file name and no notes.
std::string written(const AsmLoad& load, const std::vector<AsmFrameOut>& frames, AsmKind kind, int version) {
    return writeAsm(&load.source, load.tableLabel, frames, kind, version, load.form);
}

std::string crlf(const std::string& text) {
    std::string out;
    // Each "\n" becomes "\r\n". Each written text must then keep those endings as read.
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

TEST(AsmWriter, UneditedFilesComeBackIdentical) {
    for (const Fixture& f : FIXTURES) {
        std::string cut = *f.text;
        cut.pop_back();
        // Each fixture is tried three ways: as it stands, with CRLF endings, and without its final
        // newline. Each must come back byte for byte.
        for (const std::string& text : {*f.text, crlf(*f.text), cut}) {
            SCOPED_TRACE(std::string(f.name) + (text.back() == '\n' ? "" : ", no final newline"));
            const AsmLoad load = loaded(text, f.kind, f.version, f.table);
            EXPECT_EQ(written(load, framesOf(load), f.kind, f.version), text);
        }
    }
}

// The text with one occurrence of `from` replaced by `to` (which must be there).
std::string edited(std::string text, const std::string& from, const std::string& to) {
    // Only the first occurrence is replaced. A `from` that is absent fails the check and leaves
    // the text unchanged.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// A v1 record: count byte 02, then two 5-byte pieces. The first piece is y F8, shape 0D, pattern
// C923, x F0.
const std::string STAND_V1 = "02 F8 0D C9 23 F0 0C 02 10 07 FC";
// .stand with its second piece one tile further (pattern 1008).
const std::string STAND_V1_MOVED = "02 F8 0D C9 23 F0 0C 02 10 08 FC";

TEST(AsmWriter, AChangedFrameIsRewrittenInPlaceWithItsLabel) {
    const AsmLoad load = loaded(MACRO_LOCAL, AsmKind::Mappings, 1);
    auto frames = framesOf(load);
    // Frames 0 and 2 both name .stand. Changing both keeps the block owned by one record, so it
    // can be rewritten in place.
    frames[0].record = frames[2].record = hexBytes(STAND_V1_MOVED);
    // Only the changed piece line is rewritten, in the file's style for new lines.
    EXPECT_EQ(written(load, frames, AsmKind::Mappings, 1),
              edited(MACRO_LOCAL, " \tspritePiece -4,$C,1,3,7,0,1,0,0", " \tspritePiece -4, $C, 1, 3, 8, 0, 1, 0, 0"));
}

TEST(AsmWriter, AChangedPieceKeepsItsCommentAndAddedPiecesFollowTheRow) {
    const AsmLoad load = loaded(MACRO_LOCAL, AsmKind::Mappings, 1);
    auto frames = framesOf(load);
    // First piece moved to y 0, a third piece added: 3 pieces.
    frames[0].record = frames[2].record = hexBytes("03 00 0D C9 23 F0 0C 02 10 07 FC 00 00 00 01 00");
    EXPECT_EQ(written(load, frames, AsmKind::Mappings, 1),
              edited(edited(MACRO_LOCAL, "-$10, -8, 4, 2, $123, 1, 0, 2, 1\t; body", "-$10, 0, 4, 2, $123, 1, 0, 2, 1\t; body"),
                     ".stand_End", "\tspritePiece\t0, 0, 1, 1, 1, 0, 0, 0, 0\n.stand_End"));
}

TEST(AsmWriter, AChangedSharedFrameSplitsOffWithANewLabel) {
    const AsmLoad load = loaded(MACRO_LOCAL, AsmKind::Mappings, 1);
    auto frames = framesOf(load);
    // Only frame 2 changes. Frame 0 still needs the old .stand, so frame 2 cannot rewrite that
    // block and gets one of its own.
    frames[2].record = hexBytes(STAND_V1_MOVED);
    // Local labels without a numbered pattern get .frameN; the new block follows the block of
    // the frame before it in the table (.empty).
    const std::string expected =
        "; test object\n"
        "Map_Test:\tmappingsTable\n"
        "\tmappingsTableEntry.w\t.stand\n"
        "\tmappingsTableEntry.w .empty\n"
        "\tmappingsTableEntry.w\t.frame0\n"
        "\n"
        ".stand:\tspriteHeader\n"
        "\tspritePiece\t-$10, -8, 4, 2, $123, 1, 0, 2, 1\t; body\n"
        " \tspritePiece -4,$C,1,3,7,0,1,0,0\n"
        ".stand_End\n"
        "\n"
        ".empty:\tspriteHeader\n"
        ".empty_End\n"
        "\n"
        ".frame0:\tspriteHeader\n"
        "\tspritePiece\t-$10, -8, 4, 2, $123, 1, 0, 2, 1\n"
        "\tspritePiece\t-4, $C, 1, 3, 8, 0, 1, 0, 0\n"
        ".frame0_End\n"
        "\n"
        "\teven\n";
    EXPECT_EQ(written(load, frames, AsmKind::Mappings, 1), expected);
}

TEST(AsmWriter, ADeletedFrameLosesItsBlockAndEntry) {
    const AsmLoad load = loaded(MACRO_LOCAL, AsmKind::Mappings, 1);
    auto frames = framesOf(load);
    // After the erase, no entry names .empty any more, so both its table line and its block, with
    // the blank line after it, go.
    frames.erase(frames.begin() + 1);
    EXPECT_EQ(written(load, frames, AsmKind::Mappings, 1),
              edited(edited(MACRO_LOCAL, "\tmappingsTableEntry.w .empty\n", ""), ".empty:\tspriteHeader\n.empty_End\n\n",
                     ""));
}

TEST(AsmWriter, NewFrameLabelsFollowTheFilesPattern) {
    struct Case {
        const char* name;
        const std::string* text;
        AsmKind kind;
        int version;
        const char* table;
        std::string label;
    };
    const std::vector<Case> cases = {
        {"address-like, 4 digits", &MACRO_TWO_PLAYER, AsmKind::Mappings, 2, "", "Map_Two_0010"},
        {"address-like, raw", &RAW_TWO_TABLES, AsmKind::Mappings, 3, "", "Frame_10A4"},
        {"numbered local", &DPLC_MACRO, AsmKind::Dplc, 2, "", ".frame3"},
        {"other local names", &MACRO_LOCAL, AsmKind::Mappings, 3, "", ".frame0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AsmLoad load = loaded(*c.text, c.kind, c.version, c.table);
        auto frames = framesOf(load);
        // The added frame has no label, so the writer has to invent one, and it copies the last
        // record so it is valid for the kind and version.
        frames.push_back({"", frames.back().record});
        const std::string text = written(load, frames, c.kind, c.version);
        const AsmLoad back = loaded(text, c.kind, c.version, c.table);
        EXPECT_EQ(back.frameLabels.back(), c.label);
        EXPECT_EQ(back.records.back(), frames.back().record);
    }
}

TEST(AsmWriter, RawEditsKeepCommentsExpressionsAndTheOtherTable) {
    const AsmLoad load = loaded(RAW_TWO_TABLES, AsmKind::Mappings, 3);
    auto frames = framesOf(load);
    // Frame_10A2: first piece moved right; Frame_10A0 (shared with the other table) gains a
    // piece, so it gets a new block and the other table keeps the old one; one frame added.
    frames[1].record = hexBytes("00 02 F0 0F 00 00 FF F8 F0 05 20 10 00 F8");
    // A v3 record: count 0001, then y 00, shape 00, pattern 0001, x 0000.
    frames[0].record = hexBytes("00 01 00 00 00 01 00 00");
    frames.push_back({"", hexBytes("00 00")});
    const std::string expected =
        "Map_Thing_:\n"
        "\t\tdc.w Frame_10A4-Map_Thing_; 0\n"
        "\t\tdc.w Frame_10A2-Map_Thing_; 1\n"
        "\t\tdc.w Frame_10A6-Map_Thing_; 2\n"
        "Map_ThingAlt:\n"
        "Map_ThingAlt_:\n"
        "\t\tdc.w Frame_10A0-Map_ThingAlt_, Frame_10B0-Map_ThingAlt_\n"
        "Frame_10A0:\tdc.w 0\n"
        "Frame_10A4:\tdc.w 1\n"
        "\t\tdc.b    0,   0,   0,   1,   0,   0\n"
        "Frame_10A2:\tdc.w 2\n"
        "\t\tdc.b  $F0,  $F,   0,   0, $FF, $F8\n"
        "\t\t; the arm sits two pixels lower\n"
        "\t\tdc.b  $F2-2,   5, $20, $10,   0, -(8)\n"
        "Frame_10A6:\tdc.w 0\n"
        "Frame_10B0:\tdc.w 1\n"
        "\t\tdc.b  %1000, 1*4|1, $10+2, 12/4<<1, $FF, $F8&$FC\n";
    EXPECT_EQ(written(load, frames, AsmKind::Mappings, 3), expected);
}

TEST(AsmWriter, DplcFramesEmptiedAndAddedInVersion3) {
    const AsmLoad load = loaded(DPLC_RAW, AsmKind::Dplc, 3);
    auto frames = framesOf(load);
    // In v3 an empty cue frame has count $FFFF, one less than zero entries.
    frames[1].record = hexBytes("FF FF");
    // Count 0 means one entry in v3. The entry is $0123 and is written as is.
    frames.push_back({"", hexBytes("00 00 01 23")});
    EXPECT_EQ(written(load, frames, AsmKind::Dplc, 3),
              "PLC_Raw_:\n"
              "\t\tdc.w word_2000-PLC_Raw_\n"
              "\t\tdc.w word_2002-PLC_Raw_\n"
              "\t\tdc.w word_2004-PLC_Raw_\n"
              "word_2000:\tdc.w $FFFF\n"
              "word_2002:\tdc.w $FFFF\n"
              "word_2004:\tdc.w 0\n"
              "\t\tdc.w $0123\n");
}

TEST(AsmWriter, ConversionsBetweenFormsKeepLabelsAndRecords) {
    const AsmLoad macro = loaded(MACRO_LOCAL, AsmKind::Mappings, 3);
    // Converting macro to raw keeps the leading comment, the table label and the frame labels. A
    // shared frame gets one block, referenced twice.
    EXPECT_EQ(writeAsm(&macro.source, macro.tableLabel, framesOf(macro), AsmKind::Mappings, 3, AsmForm::Raw),
              "; test object\n"
              "Map_Test:\n"
              "\t\tdc.w .stand-Map_Test\n"
              "\t\tdc.w .empty-Map_Test\n"
              "\t\tdc.w .stand-Map_Test\n"
              ".stand:\tdc.w 2\n"
              "\t\tdc.b  $F8,  $D, $C9, $23, $FF, $F0\n"
              "\t\tdc.b   $C,   2, $10,   7, $FF, $FC\n"
              ".empty:\tdc.w 0\n");
    const AsmLoad raw = loaded(DPLC_RAW, AsmKind::Dplc, 3);
    // Raw to macro splits each v3 entry word back into arguments: $0123 is offset $12 with 3 + 1 =
    // 4 tiles, and $456F is offset $456 with $F + 1 = 16 tiles.
    EXPECT_EQ(writeAsm(&raw.source, raw.tableLabel, framesOf(raw), AsmKind::Dplc, 3, AsmForm::Macro),
              "PLC_Raw_:\tmappingsTable\n"
              "\tmappingsTableEntry.w\tword_2000\n"
              "\tmappingsTableEntry.w\tword_2002\n"
              "\n"
              "word_2000:\tdplcHeader\n"
              "word_2000_End\n"
              "\n"
              "word_2002:\tdplcHeader\n"
              "\tdplcEntry\t4, $12\n"
              "\tdplcEntry\t$10, $456\n"
              "word_2002_End\n"
              "\n"
              "\teven\n");
    // Another version is a conversion too: the labels stay, the records are the new ones.
    const AsmLoad v1 = loaded(MACRO_LOCAL, AsmKind::Mappings, 1);
    // The v1 source's text and labels are written with frames loaded at v3, so the v3 reread must
    // match the v3 load.
    const std::string v2 = writeAsm(&v1.source, v1.tableLabel, framesOf(macro), AsmKind::Mappings, 3, AsmForm::Macro);
    const AsmLoad back = loaded(v2, AsmKind::Mappings, 3);
    EXPECT_EQ(back.frameLabels, macro.frameLabels);
    EXPECT_EQ(back.records, macro.records);
}

TEST(AsmWriter, ANewFileWithoutASource) {
    const std::vector<AsmFrameOut> frames = {
        {"a", hexBytes("00 01 F8 05 80 10 FF F0")}, {"", hexBytes("00 00")}, {"a", hexBytes("00 01 F8 05 80 10 FF F0")}};
    // With no source, the table label is made from the file name, with space and dot each turned
    // into an underscore. Shape 05 becomes a 2 by 2 piece, pattern 8010 becomes tile $10 with
    // priority 1, and x FFF0 becomes -$10.
    EXPECT_EQ(writeAsm(nullptr, {}, frames, AsmKind::Mappings, 3, AsmForm::Macro, "Test object.asm"),
              "Test_object_asm:\tmappingsTable\n"
              "\tmappingsTableEntry.w\t.frame0\n"
              "\tmappingsTableEntry.w\t.frame1\n"
              "\tmappingsTableEntry.w\t.frame0\n"
              "\n"
              ".frame0:\tspriteHeader\n"
              "\tspritePiece\t-$10, -8, 2, 2, $10, 0, 0, 0, 1\n"
              ".frame0_End\n"
              "\n"
              ".frame1:\tspriteHeader\n"
              ".frame1_End\n"
              "\n"
              "\teven\n");
    // With no name given, the raw table is called Map_Sprite.
    EXPECT_EQ(writeAsm(nullptr, {}, frames, AsmKind::Mappings, 3, AsmForm::Raw),
              "Map_Sprite:\n"
              "\t\tdc.w .frame0-Map_Sprite\n"
              "\t\tdc.w .frame1-Map_Sprite\n"
              "\t\tdc.w .frame0-Map_Sprite\n"
              ".frame0:\tdc.w 1\n"
              "\t\tdc.b  $F8,   5, $80, $10, $FF, $F0\n"
              ".frame1:\tdc.w 0\n");
}

// Random records of a kind and version: 0-4 frames of 0-3 pieces or entries.
std::vector<std::vector<uint8_t>> randomRecords(std::mt19937& random, AsmKind kind, int version) {
    // Between 0 and 4 records, each with 0 to 3 units.
    std::vector<std::vector<uint8_t>> records(random() % 5);
    for (auto& record : records) {
        const uint32_t units = random() % 4;
        // A DPLC v3 count is the number of units minus one, kept to 16 bits. So 0 units gives
        // 0xFFFF and 3 units gives 2.
        const uint32_t count = kind == AsmKind::Dplc && version == 3 ? (units - 1) & 0xFFFF : units;
        // Version 1 has a one-byte count; versions 2 and 3 have a big-endian two-byte count.
        if (version == 1) {
            record.push_back(static_cast<uint8_t>(count));
        } else {
            record.push_back(static_cast<uint8_t>(count >> 8));
            record.push_back(static_cast<uint8_t>(count));
        }
        // After the count, each unit is random bytes, asmUnitSize(kind, version) bytes per unit.
        for (int b = 0; b < static_cast<int>(units) * asmUnitSize(kind, version); ++b) {
            record.push_back(static_cast<uint8_t>(random()));
        }
    }
    return records;
}

// What the macro form keeps of a record: shape bits above the low four are not expressible.
std::vector<uint8_t> macroExpressible(std::vector<uint8_t> record, AsmKind kind, int version) {
    if (kind == AsmKind::Dplc) return record;
    // In each piece the shape is the byte after the y byte. With v1's one-byte count the first
    // shape sits at offset 2, and with a two-byte count at offset 3.
    for (size_t at = asmCountSize(version) + 1; at < record.size(); at += asmUnitSize(kind, version)) record[at] &= 0x0F;
    return record;
}

// Any records, written new or as edits of a generated file, in either form, read back the same.
TEST(AsmWriter, GeneratedFramesSurviveWritingAndEditing) {
    // A fixed seed of 7, so a failing round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        // The kind alternates each round, the version steps through 1 to 3 every two rounds, and
        // the form flips every six. Each run of 12 rounds covers all 12 combinations.
        const AsmKind kind = round % 2 == 0 ? AsmKind::Mappings : AsmKind::Dplc;
        const int version = 1 + round / 2 % 3;
        const AsmForm form = round / 6 % 2 == 0 ? AsmForm::Macro : AsmForm::Raw;
        SCOPED_TRACE("round " + std::to_string(round));
        auto expect = [&](const std::vector<std::vector<uint8_t>>& records) {
            std::vector<std::vector<uint8_t>> expected;
            for (const auto& r : records) expected.push_back(form == AsmForm::Macro ? macroExpressible(r, kind, version) : r);
            return expected;
        };
        std::vector<AsmFrameOut> frames;
        for (auto& record : randomRecords(random, kind, version)) frames.push_back({"", record});
        // A table needs at least one frame, so rounds that drew none are skipped.
        if (frames.empty()) continue;
        const std::string text = writeAsm(nullptr, {}, frames, kind, version, form, "Map_Gen");
        const AsmLoad load = loaded(text, kind, version);
        std::vector<std::vector<uint8_t>> records;
        for (const auto& f : frames) records.push_back(f.record);
        // Macro form keeps only the low four shape bits, so the expectation masks the same bits
        // before comparing.
        ASSERT_EQ(load.records, expect(records)) << text;

        // Edit: change one frame, drop one, repeat one, add two; labels as loaded.
        std::vector<AsmFrameOut> edit = framesOf(load);
        const auto extra = randomRecords(random, kind, version);
        // A random frame takes the first extra record, if any was drawn, whatever its label.
        if (!extra.empty()) edit[random() % edit.size()].record = extra[0];
        // Erasing only when more than one frame remains keeps `edit` non-empty, so the modulo on
        // the next line never divides by zero.
        if (edit.size() > 1) edit.erase(edit.begin() + static_cast<long>(random() % edit.size()));
        // Duplicates a random frame, label and all, so two entries share one label.
        edit.push_back(edit[random() % edit.size()]);
        // Up to two more extra records are inserted unlabelled at random positions, which can
        // include the end.
        for (size_t k = 1; k < extra.size() && k < 3; ++k) {
            edit.insert(edit.begin() + static_cast<long>(random() % (edit.size() + 1)), AsmFrameOut{"", extra[k]});
        }
        const std::string again = writeAsm(&load.source, load.tableLabel, edit, kind, version, form);
        const AsmLoad back = loaded(again, kind, version);
        records.clear();
        for (const auto& f : edit) records.push_back(f.record);
        ASSERT_EQ(back.records, expect(records)) << text << "----\n" << again;
        // Unchanged frames keep their labels.
        for (size_t i = 0; i < edit.size(); ++i) {
            for (size_t k = 0; k < load.frameLabels.size(); ++k) {
                // A frame counts as unchanged only when both its label and record match some
                // loaded frame. Only those must keep their label after the rewrite.
                if (edit[i].label == load.frameLabels[k] && edit[i].record == load.records[k]) {
                    EXPECT_EQ(back.frameLabels[i], edit[i].label);
                }
            }
        }
    }
}

}  // namespace
}  // namespace asm_test
