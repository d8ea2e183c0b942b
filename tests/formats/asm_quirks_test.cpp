// Sources that assemble and run although a tidy reader would refuse them: each loads to the
// frames the game reads (the bytes the assembler builds, read with the binary table rules),
// says where text and game disagree, writes back identical unedited, and after an edit
// rewrites a frame in place only where its text is its own; otherwise the frame becomes a new
// labelled block with its entry repointed, and the writer names it.

#include "support/asm_fixtures.h"
#include "support/asm_quirk_fixtures.h"

#include "formats/mappings_layout.h"

namespace asm_test {
namespace {

// Names a second source file and points at its text. The pointed-to string must outlive every view
// built from it.
struct Other {
    std::string name;
    const std::string* text;
};

// Builds the reader's list of other sources, one per Other, pairing each name with its text.
std::vector<AsmOtherSource> views(const std::vector<Other>& others) {
    std::vector<AsmOtherSource> out;
    for (const Other& other : others) out.push_back({other.name, *other.text});
    return out;
}

// One quirky source. `labels` and `records` are the expected frame label and record bytes for each
// table entry, in table order. `warnings` are the exact texts the reader reports.
struct QuirkCase {
    const char* name;
    const std::string* text;
    AsmKind kind;
    int version;
    std::vector<Other> others;
    std::vector<std::string> labels;
    std::vector<std::string> records;
    std::vector<std::string> warnings;
};

// EditCase::quirk indexes this list, so reordering it breaks the edit cases. In "a count larger
// than its rows", the second piece of word_1004 is the bytes "00 01 F8 05 00 04", which are
// word_100C's count and the first four bytes of its row.
const std::vector<QuirkCase> QUIRKS = {
    {"pieces after an end label", &QUIRK_AFTER_END, AsmKind::Mappings, 1, {},
     {".fly", ".fire"},
     {"01 F8 05 00 00 F8", "01 00 0C 00 04 F0"},
     {"line 13: \"\tspritePiece\t0, 8, 1, 1, 8, 0, 0, 0, 0\t; never read\": this piece follows \".fire_End\"; "
      "the game does not read it"}},
    {"a label inside a frame", &QUIRK_INSIDE, AsmKind::Mappings, 1, {},
     {".half", ".whole"},
     {"00", "02 F0 05 00 00 F8 00 05 00 04 F8"},
     {}},
    {"EQU, = and *", &QUIRK_CONSTANTS, AsmKind::Mappings, 1, {},
     {".glow", ".none"},
     {"02 FC 00 00 10 00 FC 00 00 11 08", "00"},
     {}},
    {"label arithmetic", &QUIRK_ARITHMETIC, AsmKind::Mappings, 1, {},
     {"byte_1006", "byte_100C+2", "byte_100C"},
     {"01 F8 01 00 00 FC", "00", "01 00 00 00 02 FC"},
     {}},
    {"an entry naming its table", &QUIRK_SELF, AsmKind::Mappings, 2, {},
     {"Map_obj99", "Map_obj99_0006", "Map_obj99_0010"},
     {"00 00", "00 01 F8 05 00 10 00 08 FF F8", "00 01 F0 01 08 14 08 0A 00 00"},
     {}},
    {"a count smaller than its rows", &QUIRK_SHORT_COUNT, AsmKind::Mappings, 3, {},
     {"word_2006", "word_2008", "word_2016"},
     {"00 00", "00 01 F0 0D 00 00 FF F0", "00 01 E8 05 00 10 FF F8"},
     {"line 7: \"\t\tdc.w 1\t; one piece read, two written\": the game reads 1 piece here, but the rows below hold 2"}},
    {"a count larger than its rows", &QUIRK_READS_ON, AsmKind::Mappings, 3, {},
     {"word_1004", "word_100C"},
     {"00 02 F0 05 00 00 FF F8 00 01 F8 05 00 04", "00 01 F8 05 00 04 FF F8"},
     {"line 4: \"word_1004:\tdc.w 2\t; reads on into the next frame\": the game reads 2 pieces here, but the rows "
      "below hold 1; it reads on into the bytes that follow"}},
    {"an entry naming an end label", &QUIRK_END_LABEL, AsmKind::Mappings, 3, {},
     {"Map_Pair_A", "Map_Pair_A_End", "Map_Pair_B"},
     {"00 01 F8 05 00 00 FF F8", "00 01 FC 00 00 04 FF FC", "00 01 FC 00 00 04 FF FC"},
     {}},
    {"a frame in another file", &QUIRK_SPLIT, AsmKind::Mappings, 3, {{"splash2.asm", &QUIRK_SPLIT_OTHER}},
     {"Frame_4004", "Frame_5004"},
     {"00 01 F0 0B 00 00 FF E8", "00 01 F8 05 00 08 FF F8"},
     {}},
    {"cues written for version 2", &QUIRK_CUES_V2, AsmKind::Dplc, 2, {},
     {"word_3004", "word_3006"},
     {"00 00", "00 02 F0 00 30 10"},
     {}},
    {"cues with rows their count does not read", &QUIRK_CUES_SHORT, AsmKind::Dplc, 3, {},
     {"word_4004", "word_400A"},
     {"00 01 00 12 00 31", "00 00 00 43"},
     {"line 7: \"word_400A:\tdc.w 0\": the game reads 1 entry here, but the rows below hold 3"}},
};

// On a failed load this returns an empty AsmLoad after flagging the failure, so the caller's later
// comparisons fail instead of dereferencing an empty result.
AsmLoad loadedWith(const QuirkCase& c, AsmReadNotes* notes = nullptr) {
    auto load = parseAsm(*c.text, c.kind, c.version, {}, views(c.others), notes);
    EXPECT_TRUE(load.ok()) << load.reason();
    return load ? std::move(*load) : AsmLoad{};
}

TEST(AsmQuirks, EachLoadsToTheFramesTheGameReadsAndNamesWhereTextAndGameDisagree) {
    for (const QuirkCase& c : QUIRKS) {
        SCOPED_TRACE(c.name);
        AsmReadNotes notes;
        const AsmLoad load = loadedWith(c, &notes);
        EXPECT_EQ(load.frameLabels, c.labels);
        EXPECT_EQ(hexRecords(load), c.records);
        // The warnings must appear both on the load and in the notes, word for word and in the
        // same order.
        EXPECT_EQ(load.warnings, c.warnings);
        EXPECT_EQ(notes.warnings, c.warnings);
    }
}

TEST(AsmQuirks, EachWritesBackIdenticalUnedited) {
    for (const QuirkCase& c : QUIRKS) {
        SCOPED_TRACE(c.name);
        const AsmLoad load = loadedWith(c);
        AsmWriteNotes notes;
        // An unedited write must reproduce the source exactly, including each quirk, with nothing
        // moved and no failure.
        EXPECT_EQ(writeAsm(&load.source, load.tableLabel, framesOf(load), c.kind, c.version, load.form, {}, &notes),
                  *c.text);
        EXPECT_TRUE(notes.moved.empty());
        EXPECT_TRUE(notes.failure.empty());
    }
}

// The bytes the assembler builds, and the binary loader reading them to the same frames.
TEST(AsmQuirks, TheBuiltBytesReadByTheBinaryLoaderGiveTheSameFrames) {
    // In QUIRK_SELF the table sits at offset 0 with entries 0000, 0006 and 0010. The first entry
    // names the table itself, so its frame reads the word 0000 as a count of zero: the record "00
    // 00".
    const AsmLoad self = loaded(QUIRK_SELF, AsmKind::Mappings, 2);
    EXPECT_EQ(hexString(self.bytes),
              "00 00 00 06 00 10 00 01 F8 05 00 10 00 08 FF F8 00 01 F0 01 08 14 08 0A 00 00");
    EXPECT_EQ(self.tableOffset, 0);
    for (const QuirkCase& c : QUIRKS) {
        if (c.kind != AsmKind::Mappings) continue;
        SCOPED_TRACE(c.name);
        const AsmLoad load = loadedWith(c);
        // The version number is cast straight to MappingFormat, so versions 1 to 3 must line up
        // with the binary layouts.
        const auto layout = static_cast<MappingFormat>(c.version);
        const auto parsed = parseMappings(load.bytes, load.tableOffset, layout);
        ASSERT_TRUE(parsed.ok()) << parsed.reason();
        // The binary parser may find more frames than the source table lists, so only the first
        // records.size() frames are compared.
        ASSERT_GE(parsed->frames.size(), load.records.size());
        for (size_t i = 0; i < load.records.size(); ++i) EXPECT_EQ(encodeRecord(parsed->frames[i], layout), load.records[i]);
    }
}

struct EditCase {
    const char* name;
    // An index into QUIRKS, not a copy, so the case picks up that quirk's text, kind, version and
    // other files.
    size_t quirk;  // in QUIRKS
    size_t frame;
    std::string record;
    std::string expected;
    // Each string is "frame (old label) -> new label", in the order the writer reports its moves.
    std::vector<std::string> moved;  // "frame (was) -> label"
};

// Replaces only the first occurrence. If `from` is absent the check fails and the text comes back
// unchanged.
std::string edited(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

const std::vector<EditCase>& editCases() {
    // Built once on first use, because each expected text is made by editing a QUIRKS string at
    // run time. Cases that stay in place expect no moves, and every moved frame's entry is
    // repointed to the new label.
    static const std::vector<EditCase> cases = {
        {"a frame with pieces after its end label, a tile changed: in place", 0, 1, "01 00 0C 00 05 F0",
         edited(QUIRK_AFTER_END, "-$10, 0, 4, 1, 4,", "-$10, 0, 4, 1, 5,"), {}},
        {"a piece added before the end label; the unread piece stays unread", 0, 1, "02 00 0C 00 04 F0 08 00 00 08 00",
         edited(QUIRK_AFTER_END, ".fire_End\n", "\tspritePiece\t0, 8, 1, 1, 8, 0, 0, 0, 0\n.fire_End\n"), {}},
        {"a frame whose bytes another entry reads: a new block at the end", 1, 1, "02 E8 05 00 00 F8 00 05 00 04 F8",
         "Map_Orb:\tmappingsTable\n"
         "\tmappingsTableEntry.w\t.half\n"
         "\tmappingsTableEntry.w\t.frame0\n"
         "\n"
         ".whole:\tspriteHeader\n"
         "\tspritePiece\t-8, -$10, 2, 2, 0, 0, 0, 0, 0\n"
         ".half:\tspritePiece\t-8, 0, 2, 2, 4, 0, 0, 0, 0\n"
         ".whole_End\n"
         "\n"
         ".frame0:\tspriteHeader\n"
         "\tspritePiece\t-8, -$18, 2, 2, 0, 0, 0, 0, 0\n"
         "\tspritePiece\t-8, 0, 2, 2, 4, 0, 0, 0, 0\n"
         ".frame0_End\n"
         "\n"
         "\teven\n",
         {"1 (.whole) -> .frame0"}},
        {"a label inside a frame: a new block before the first", 1, 0, "01 00 00 00 08 00",
         "Map_Orb:\tmappingsTable\n"
         "\tmappingsTableEntry.w\t.frame0\n"
         "\tmappingsTableEntry.w\t.whole\n"
         "\n"
         ".frame0:\tspriteHeader\n"
         "\tspritePiece\t0, 0, 1, 1, 8, 0, 0, 0, 0\n"
         ".frame0_End\n"
         "\n"
         ".whole:\tspriteHeader\n"
         "\tspritePiece\t-8, -$10, 2, 2, 0, 0, 0, 0, 0\n"
         ".half:\tspritePiece\t-8, 0, 2, 2, 4, 0, 0, 0, 0\n"
         ".whole_End\n"
         "\n"
         "\teven\n",
         {"0 (.half) -> .frame0"}},
        {"a frame holding a constant that points into it", 2, 0, "02 FC 00 00 10 04 FC 00 00 11 08",
         edited(edited(QUIRK_CONSTANTS, "\tmappingsTableEntry.w\t.glow\n", "\tmappingsTableEntry.w\t.frame0\n"), "\teven\n",
                ".frame0:\tspriteHeader\n"
                "\tspritePiece\t4, -4, 1, 1, $10, 0, 0, 0, 0\n"
                "\tspritePiece\t8, -4, 1, 1, $11, 0, 0, 0, 0\n"
                ".frame0_End\n"
                "\n"
                "\teven\n"),
         {"0 (.glow) -> .frame0"}},
        {"label arithmetic: a new block after the frame before it", 3, 1, "01 F0 00 00 03 FC",
         edited(edited(QUIRK_ARITHMETIC, "\tmappingsTableEntry.w\tbyte_100C+2\t; a zero two bytes in: an empty frame\n",
                       "\tmappingsTableEntry.w\tbyte_100E\n"),
                "byte_100C:\tspriteHeader\n",
                "byte_100E:\tspriteHeader\n"
                "\tspritePiece\t-4, -$10, 1, 1, 3, 0, 0, 0, 0\n"
                "byte_100E_End\n"
                "\n"
                "byte_100C:\tspriteHeader\n"),
         {"1 (byte_100C+2) -> byte_100E"}},
        {"a frame another entry reads two bytes into", 3, 2, "01 08 00 00 02 FC",
         edited(edited(QUIRK_ARITHMETIC, "\tmappingsTableEntry.w\tbyte_100C\n", "\tmappingsTableEntry.w\tbyte_100E\n"),
                "byte_100C:\tspriteHeader\n",
                "byte_100E:\tspriteHeader\n"
                "\tspritePiece\t-4, 8, 1, 1, 2, 0, 0, 0, 0\n"
                "byte_100E_End\n"
                "\n"
                "byte_100C:\tspriteHeader\n"),
         {"2 (byte_100C) -> byte_100E"}},
        {"the entry naming its table gets a frame of its own", 4, 0, "00 01 00 00 00 01 00 00 00 00",
         edited(edited(QUIRK_SELF, "\tmappingsTableEntry.w\tMap_obj99\n", "\tmappingsTableEntry.w\tMap_obj99_0012\n"),
                "Map_obj99_0006:\tspriteHeader\n",
                "Map_obj99_0012:\tspriteHeader\n"
                "\tspritePiece\t0, 0, 1, 1, 1, 0, 0, 0, 0\n"
                "Map_obj99_0012_End\n"
                "\n"
                "Map_obj99_0006:\tspriteHeader\n"),
         {"0 (Map_obj99) -> Map_obj99_0012"}},
        {"a short count, a piece moved: in place", 5, 1, "00 01 F0 0D 00 00 FF F8",
         edited(QUIRK_SHORT_COUNT, "$F0,  $D,   0,   0, $FF, $F0", "$F0,  $D,   0,   0, $FF, $F8"), {}},
        {"a short count, a piece added: the count grows, the unread row stays after it", 5, 1,
         "00 02 F0 0D 00 00 FF F0 00 05 00 20 00 10",
         edited(edited(QUIRK_SHORT_COUNT, "dc.w 1\t; one", "dc.w 2\t; one"), "$FF, $F0\n",
                "$FF, $F0\n\t\tdc.b    0,   5,   0, $20,   0, $10\n"),
         {}},
        {"a frame read by the one before it: a new block at the end", 6, 1, "00 01 F8 05 00 06 FF F8",
         edited(QUIRK_READS_ON, "\t\tdc.w word_100C-Map_Run_\n", "\t\tdc.w word_100E-Map_Run_\n") +
             "word_100E:\tdc.w 1\n"
             "\t\tdc.b  $F8,   5,   0,   6, $FF, $F8\n",
         {"1 (word_100C) -> word_100E"}},
        {"a frame an end label's entry reads: after it the new block would be read, so at the end", 7, 2,
         "00 01 FC 00 00 05 FF FC",
         edited(edited(QUIRK_END_LABEL, "\tmappingsTableEntry.w\tMap_Pair_B\n", "\tmappingsTableEntry.w\tMap_Pair_Frame0\n"),
                "\teven\n",
                // No blank line after it: the file's first frame has none.
                "Map_Pair_Frame0:\tspriteHeader\n"
                "\tspritePiece\t-4, -4, 1, 1, 5, 0, 0, 0, 0\n"
                "Map_Pair_Frame0_End\n"
                "\teven\n"),
         {"2 (Map_Pair_B) -> Map_Pair_Frame0"}},
        {"a frame of the other file: a new block in this one", 8, 1, "00 01 F8 05 00 09 FF F8",
         "Map_Splash_:\n"
         "\t\tdc.w Frame_4004-Map_Splash_\n"
         "\t\tdc.w Frame_5006-Map_Splash_\n"
         "Frame_4004:\tdc.w 1\n"
         "\t\tdc.b  $F0,  $B,   0,   0, $FF, $E8\n"
         "Frame_5006:\tdc.w 1\n"
         "\t\tdc.b  $F8,   5,   0,   9, $FF, $F8\n",
         {"1 (Frame_5004) -> Frame_5006"}},
        {"a frame the other file's table names too: it keeps its block", 8, 0, "00 01 F0 0B 00 00 FF F0",
         "Map_Splash_:\n"
         "\t\tdc.w Frame_5006-Map_Splash_\n"
         "\t\tdc.w Frame_5004-Map_Splash_\t; in the next file\n"
         "Frame_4004:\tdc.w 1\n"
         "\t\tdc.b  $F0,  $B,   0,   0, $FF, $E8\n"
         "Frame_5006:\tdc.w 1\n"
         "\t\tdc.b  $F0,  $B,   0,   0, $FF, $F0\n",
         {"0 (Frame_4004) -> Frame_5006"}},
        {"cues with an unread row after them: in place", 10, 1, "00 00 00 44", edited(QUIRK_CUES_SHORT, "$0043", "$0044"),
         {}},
    };
    return cases;
}

TEST(AsmQuirks, EditsRewriteOwnTextInPlaceAndMoveTheRestToNewBlocks) {
    for (const EditCase& e : editCases()) {
        SCOPED_TRACE(e.name);
        const QuirkCase& c = QUIRKS[e.quirk];
        const AsmLoad load = loadedWith(c);
        auto frames = framesOf(load);
        // Only one frame's record changes. Each other frame keeps the label and record it loaded
        // with, which is what lets the writer leave them where they are.
        frames[e.frame].record = hexBytes(e.record);
        AsmWriteNotes notes;
        const std::string text = writeAsm(&load.source, load.tableLabel, frames, c.kind, c.version, load.form, {}, &notes);
        EXPECT_EQ(text, e.expected);
        std::vector<std::string> moved;
        // The moves are flattened into strings so a mismatch prints in full.
        for (const auto& m : notes.moved) moved.push_back(std::to_string(m.frame) + " (" + m.was + ") -> " + m.label);
        EXPECT_EQ(moved, e.moved);
        EXPECT_TRUE(notes.failure.empty());
        // The text reads back to the frames asked for; the other file is never written.
        const auto back = parseAsm(text, c.kind, c.version, {}, views(c.others));
        ASSERT_TRUE(back.ok()) << back.reason();
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(back->records[i], frames[i].record) << i;
    }
}

// `labelElsewhere` is the label the reader reports as not defined in this file, or empty.
// `writtenVersion` is the version the reader finds the text written for, 0 when it names none.
struct RefusalCase {
    const char* name;
    std::string text;
    AsmKind kind;
    int version;
    std::vector<Other> others;
    std::string reason;
    std::string labelElsewhere;
    int writtenVersion;
};

// An other file whose only line uses an undefined name. Its failure must come back prefixed with
// the file's name.
const std::string UNDEFINED_OTHER = "Frame_9000:\tdc.w foo\n";

TEST(AsmQuirks, RefusalsNameTheLineAndWhatWouldLoadIt) {
    std::string deep;
    for (int k = 20; k > 0; --k) deep += "C" + std::to_string(k) + "\tEQU\tC" + std::to_string(k - 1) + "+1\n";
    // MACRO_LOCAL is appended so the text also holds a table, and the refusal can only come from
    // the constants.
    deep += "C0\tEQU\t1\n" + MACRO_LOCAL;
    const std::vector<RefusalCase> cases = {
        {"a label in another file", QUIRK_SPLIT, AsmKind::Mappings, 3, {},
         "line 3: \"\t\tdc.w Frame_5004-Map_Splash_\t; in the next file\": \"Frame_5004\" is not defined in this file",
         "Frame_5004", 0},
        {"a label that the files given do not define either", QUIRK_SPLIT, AsmKind::Mappings, 3,
         {{"cues.asm", &QUIRK_CUES_V2}},
         "line 3: \"\t\tdc.w Frame_5004-Map_Splash_\t; in the next file\": \"Frame_5004\" is not defined in this file or "
         "in cues.asm",
         "Frame_5004", 0},
        {"a table none of whose frames are here", "Map_M:\tmappingsTable\n\tmappingsTableEntry.w\tMap_M_0002\n",
         AsmKind::Mappings, 2, {},
         "line 2: \"\tmappingsTableEntry.w\tMap_M_0002\": \"Map_M_0002\" is not defined in this file", "", 0},
        {"a failure in a file given names it", QUIRK_SPLIT, AsmKind::Mappings, 3, {{"bad.asm", &UNDEFINED_OTHER}},
         "bad.asm: line 1: \"Frame_9000:\tdc.w foo\": \"foo\" is not a number", "", 0},
        {"cues written for version 2 read as version 3", QUIRK_CUES_V2, AsmKind::Dplc, 3, {},
         "the cues are written for dplc version 2:\neach count equals the entries after it,\nwhere version 3 counts one "
         "less",
         "", 2},
        {"a constant defined by itself", "X\tEQU\tX+1\n" + MACRO_LOCAL, AsmKind::Mappings, 1, {},
         "line 1: \"X\tEQU\tX+1\": \"X\" is defined in terms of itself", "", 0},
        {"constants nested past the limit", deep, AsmKind::Mappings, 1, {},
         "line 1: \"C20\tEQU\tC19+1\": constants nested too deeply at \"C4\"", "", 0},
        {"a constant without a name", "\tEQU\t1\n" + MACRO_LOCAL, AsmKind::Mappings, 1, {},
         "line 1: \"\tEQU\t1\": a constant needs a label on its line", "", 0},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        AsmReadNotes notes;
        const auto load = parseAsm(c.text, c.kind, c.version, {}, views(c.others), &notes);
        ASSERT_FALSE(load.ok());
        EXPECT_EQ(load.reason(), c.reason);
        // Only the first two cases name a label that may live elsewhere; the rest expect an empty
        // string.
        EXPECT_EQ(notes.labelElsewhere, c.labelElsewhere);
        EXPECT_EQ(notes.writtenVersion, c.writtenVersion);
    }
}

TEST(AsmQuirks, ConstantsLabelsAndTheCurrentPlaceInExpressions) {
    // Stands in for the reader's symbol lookup: Map is 0x100, Frame is 0x10A, and any other name
    // fails with the same message the reader uses.
    const AsmSymbols symbols = [](std::string_view name) -> Result<int64_t> {
        if (name == "Map") return 0x100;
        if (name == "Frame") return 0x10A;
        return fail("\"" + std::string(name) + "\" is not a number");
    };
    const std::vector<std::pair<const char*, int64_t>> values = {
        {"Frame-Map", 0xA}, {"Frame+2-Map", 0xC}, {"*+1", 0x41}, {"*", 0x40}, {"2**", 0x80}, {"(*-Map)/2", -0x60},
    };
    for (const auto& [text, value] : values) {
        // The third argument, 0x40, is the current place. So "*" is 0x40, "2**" is 2 × 0x40 =
        // 0x80, and "(*-Map)/2" is (0x40 − 0x100) / 2 = −0x60.
        const auto result = evaluateAsmExpression(text, symbols, 0x40);
        ASSERT_TRUE(result.ok()) << text << ": " << result.reason();
        EXPECT_EQ(*result, value) << text;
    }
    // The failure text comes from the symbol lookup itself, so only the lookup's message is
    // returned.
    EXPECT_EQ(evaluateAsmExpression("Frame-Other", symbols, 0).reason(), "\"Other\" is not a number");
}

}  // namespace
}  // namespace asm_test
