// Reading mappings sources: every form and version to exact record bytes, table choice by
// label or alias, and the refusals with their line and reason.

#include "support/asm_fixtures.h"

#include "formats/asm_expression.h"

namespace asm_test {
namespace {

// One source to load. An empty `table` takes the first table in the file; `form` is the form the
// reader must detect.
struct LoadCase {
    const char* name;
    const std::string* text;
    AsmKind kind;
    int version;
    const char* table;
    AsmForm form;
    std::vector<std::string> labels;
    std::vector<std::string> records;
};

// The table is in source order, and each expectation lists one record per table entry. In the v3
// cue records, offset $123 with 16 tiles gives ($123 << 4) | 15 = $123F, and one tile at offset 0
// gives $0000.
const std::vector<LoadCase> LOAD_CASES = {
    // y F8, shape 0D, pattern C923 (pri, pal 2, xflip, tile $123), x F0; then 0C 02 1007 FC.
    {"macro v1", &MACRO_LOCAL, AsmKind::Mappings, 1, "", AsmForm::Macro,
     {".stand", ".empty", ".stand"},
     {"02 F8 0D C9 23 F0 0C 02 10 07 FC", "00", "02 F8 0D C9 23 F0 0C 02 10 07 FC"}},
    // Version 2 adds the derived two-player word (tile halved) and widens x.
    {"macro v2", &MACRO_LOCAL, AsmKind::Mappings, 2, "", AsmForm::Macro,
     {".stand", ".empty", ".stand"},
     {"00 02 F8 0D C9 23 C8 91 FF F0 0C 02 10 07 10 03 FF FC", "00 00",
      "00 02 F8 0D C9 23 C8 91 FF F0 0C 02 10 07 10 03 FF FC"}},
    {"macro v3", &MACRO_LOCAL, AsmKind::Mappings, 3, "", AsmForm::Macro,
     {".stand", ".empty", ".stand"},
     {"00 02 F8 0D C9 23 FF F0 0C 02 10 07 FF FC", "00 00", "00 02 F8 0D C9 23 FF F0 0C 02 10 07 FF FC"}},
    {"spritePiece2P", &MACRO_TWO_PLAYER, AsmKind::Mappings, 2, "", AsmForm::Macro,
     {"Map_Two_0004", "Map_Two_000E"},
     {"00 01 E0 07 30 10 E8 09 00 08", "00 01 00 00 00 03 00 01 FF F8"}},
    {"raw, first table", &RAW_TWO_TABLES, AsmKind::Mappings, 3, "", AsmForm::Raw,
     {"Frame_10A0", "Frame_10A2"},
     {"00 00", "00 02 F0 0F 00 00 FF F0 F0 05 20 10 00 F8"}},
    {"raw, table by alias", &RAW_TWO_TABLES, AsmKind::Mappings, 3, "Map_ThingAlt", AsmForm::Raw,
     {"Frame_10A0", "Frame_10B0"},
     {"00 00", "00 01 08 05 12 06 FF F8"}},
    {"dplc macro v1", &DPLC_MACRO, AsmKind::Dplc, 1, "", AsmForm::Macro,
     {".frame0", ".frame1", ".frame2"},
     {"02 F1 23 00 00", "00", "02 F1 23 00 00"}},
    {"dplc macro v2", &DPLC_MACRO, AsmKind::Dplc, 2, "", AsmForm::Macro,
     {".frame0", ".frame1", ".frame2"},
     {"00 02 F1 23 00 00", "00 00", "00 02 F1 23 00 00"}},
    // Version 3: count = entries - 1 ($FFFF for none), entry = offset << 4 | (tiles - 1).
    {"dplc macro v3", &DPLC_MACRO, AsmKind::Dplc, 3, "", AsmForm::Macro,
     {".frame0", ".frame1", ".frame2"},
     {"00 01 12 3F 00 00", "FF FF", "00 01 12 3F 00 00"}},
    {"dplc raw v3", &DPLC_RAW, AsmKind::Dplc, 3, "", AsmForm::Raw,
     {"word_2000", "word_2002"},
     {"FF FF", "00 01 01 23 45 6F"}},
    {"dplc raw v1", &DPLC_RAW_BYTES, AsmKind::Dplc, 1, "", AsmForm::Raw, {".a"}, {"02 F0 10 00 22"}},
};

TEST(AsmReader, EveryFormLoadsToExactRecords) {
    for (const LoadCase& c : LOAD_CASES) {
        SCOPED_TRACE(c.name);
        // `loaded` is the shared helper from the fixtures header; the fourth argument selects the
        // table by label.
        const AsmLoad load = loaded(*c.text, c.kind, c.version, c.table);
        EXPECT_EQ(load.form, c.form);
        EXPECT_EQ(load.frameLabels, c.labels);
        EXPECT_EQ(hexRecords(load), c.records);
    }
}

TEST(AsmReader, TablesAreListedWithTheirAliases) {
    // Asking for Map_ThingAlt_ selects that table. The load case above reached the same table by
    // its alias, Map_ThingAlt, and read the same frames.
    const AsmLoad load = loaded(RAW_TWO_TABLES, AsmKind::Mappings, 3, "Map_ThingAlt_");
    EXPECT_EQ(load.tableLabel, "Map_ThingAlt_");
    EXPECT_EQ(load.tableLabels, (std::vector<std::string>{"Map_Thing_", "Map_ThingAlt_"}));
    const auto tables = load.source.tables();
    ASSERT_EQ(tables.size(), 2u);
    // The alias belongs to the second table only. The first table, Map_Thing_, lists no alias.
    EXPECT_EQ(tables[1].aliases, std::vector<std::string>{"Map_ThingAlt"});
    EXPECT_EQ(tables[1].frameLabels, (std::vector<std::string>{"Frame_10A0", "Frame_10B0"}));
}

TEST(AsmReader, LineEndingsAndAMissingFinalNewlineReadAlike) {
    std::string crlf;
    // Each "\n" becomes "\r\n" and every other character is kept, so only the line endings differ
    // from the original.
    for (char c : MACRO_LOCAL) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string cut = MACRO_LOCAL;
    // Drops the final newline, so the last line ends at the end of the text.
    cut.pop_back();
    for (const std::string& text : {crlf, cut}) {
        EXPECT_EQ(hexRecords(loaded(text, AsmKind::Mappings, 1)),
                  hexRecords(loaded(MACRO_LOCAL, AsmKind::Mappings, 1)));
    }
}

TEST(AsmReader, AColonEndsALabelAtAnyIndent) {
    // "F:dc.w 1" reads as "F:\tdc.w 1", at column 0 as indented.
    const std::string spaced = "Map_R:\n\t\tdc.w F-Map_R\nF:\tdc.w 1\n\t\tdc.b 0, 5, 0, 0, 0, 0\n";
    for (const std::string text : {"Map_R:\n\t\tdc.w F-Map_R\nF:dc.w 1\n\t\tdc.b 0, 5, 0, 0, 0, 0\n",
                                   "Map_R:\n\t\tdc.w F-Map_R\n\tF:dc.w 1\n\t\tdc.b 0, 5, 0, 0, 0, 0\n"}) {
        SCOPED_TRACE(text);
        // A label ended by a colon reads the same whether the instruction follows directly or
        // after a tab, and whether the line starts at column 0 or is indented.
        EXPECT_EQ(hexRecords(loaded(text, AsmKind::Mappings, 3)), hexRecords(loaded(spaced, AsmKind::Mappings, 3)));
    }
}

// A text that must fail to load, with the exact reason expected. An empty `table` means the first
// table.
struct ErrorCase {
    std::string text;
    AsmKind kind;
    int version;
    std::string table;
    std::string reason;
};

std::string frameWith(const std::string& piece) {
    return "Map_E:\tmappingsTable\n\tmappingsTableEntry.w\tMap_E_0\nMap_E_0:\tspriteHeader\n" + piece +
           "\nMap_E_0_End\n\teven\n";
}

TEST(AsmReader, MalformedLinesNameTheLineAndTheReason) {
    // For "dc.w 2": a v3 count word of 2 bytes plus 2 pieces of 6 bytes each calls for 14 bytes,
    // but the one row given makes only 2 + 6 = 8.
    const std::vector<ErrorCase> cases = {
        {frameWith("\tspritePiece\t-8, foo, 2, 2, 0, 0, 0, 0, 0"), AsmKind::Mappings, 1, "",
         "line 4: \"\tspritePiece\t-8, foo, 2, 2, 0, 0, 0, 0, 0\": \"foo\" is not a number"},
        {frameWith("\tspriteBlock\t1, 2"), AsmKind::Mappings, 1, "",
         "line 4: \"\tspriteBlock\t1, 2\": \"spriteBlock\" is not a known macro or directive"},
        {"\tinclude \"other.asm\"\n", AsmKind::Mappings, 1, "",
         "line 1: \"\tinclude \"other.asm\"\": \"include\" is not supported: the table must be in this file"},
        {frameWith("\tif SonicMappingsVer=1"), AsmKind::Mappings, 1, "",
         "line 4: \"\tif SonicMappingsVer=1\": conditional assembly (\"if\") is not supported"},
        {"Map_E:\tmappingsTable\n\tmappingsTableEntry.w\t.gone\n", AsmKind::Mappings, 1, "",
         "line 2: \"\tmappingsTableEntry.w\t.gone\": \".gone\" is not defined in this file"},
        {frameWith("\tspritePiece\t0, 0, 1, 1, 0, 0, 0, 4, 0"), AsmKind::Mappings, 2, "",
         "line 4: \"\tspritePiece\t0, 0, 1, 1, 0, 0, 0, 4, 0\": \"4\" is out of range for pal (0 to 3)"},
        {frameWith("\tspritePiece\t0, 0, 5, 1, 0, 0, 0, 0, 0"), AsmKind::Mappings, 3, "",
         "line 4: \"\tspritePiece\t0, 0, 5, 1, 0, 0, 0, 0, 0\": \"5\" is out of range for a size in tiles (1 to 4)"},
        {frameWith("\tspritePiece\t$100, 0, 1, 1, 0, 0, 0, 0, 0"), AsmKind::Mappings, 1, "",
         "line 4: \"\tspritePiece\t$100, 0, 1, 1, 0, 0, 0, 0, 0\": \"$100\" is out of range for x (-$80 to $FF)"},
        {frameWith("\tspritePiece\t0, 0, 1, 1, $800, 0, 0, 0, 0"), AsmKind::Mappings, 2, "",
         "line 4: \"\tspritePiece\t0, 0, 1, 1, $800, 0, 0, 0, 0\": \"$800\" is out of range for tile (0 to $7FF)"},
        {frameWith("\tspritePiece\t0, 0, 1, 1, 0, 0, 0, 0"), AsmKind::Mappings, 1, "",
         "line 4: \"\tspritePiece\t0, 0, 1, 1, 0, 0, 0, 0\": spritePiece takes 9 arguments, not 8"},
        {"Map_R:\n\t\tdc.w F-Map_R\nF:\tdc.w 1\n\t\tdc.b 0, 256, 0, 0, 0, 0\n", AsmKind::Mappings, 3, "",
         "line 4: \"\t\tdc.b 0, 256, 0, 0, 0, 0\": \"256\" does not fit a byte"},
        {"Map_R:\n\t\tdc.w F-Map_R\nF:\tdc.w 2\n\t\tdc.b 0, 5, 0, 0, 0, 0\n", AsmKind::Mappings, 3, "",
         "line 3: \"F:\tdc.w 2\": the count of 2 calls for 14 bytes in the frame; its rows hold 8"},
        {"Map_R:\n\t\tdc.w F-Other\nF:\tdc.w 0\n", AsmKind::Mappings, 3, "",
         "line 2: \"\t\tdc.w F-Other\": entries must be relative to the table's own label, not \"Other\""},
        {"Map_E:\tmappingsTable\n\tmappingsTableEntry.w\tF\nF:\tspriteHeader\n", AsmKind::Mappings, 1, "",
         "line 3: \"F:\tspriteHeader\": \"spriteHeader\" without \"F_End\""},
        {"Map_E:\tmappingsTable\n\tmappingsTableEntry.w\tF\nF:\tdplcHeader\nF_End\n", AsmKind::Mappings, 1, "",
         "line 3: \"F:\tdplcHeader\": \"dplcHeader\" does not belong in sprite mappings"},
        {"F:\tdc.w 0\nF:\tdc.w 0\n", AsmKind::Mappings, 3, "", "line 2: \"F:\tdc.w 0\": label \"F\" is defined twice"},
        {"F:\tdc.w 0\n", AsmKind::Mappings, 3, "", "the file holds no mappings table"},
        {"F+dc.w 0\n", AsmKind::Mappings, 3, "", "line 1: \"F+dc.w 0\": cannot read \"+dc.w 0\""},
        {MACRO_TWO_PLAYER, AsmKind::Mappings, 2, "Map_One",
         "no table named \"Map_One\" (the file holds Map_Two)"},
    };
    for (const ErrorCase& c : cases) {
        // Each text is loaded with no other files, so every undefined label is reported as missing
        // from this file.
        const auto load = parseAsm(c.text, c.kind, c.version, c.table);
        ASSERT_FALSE(load.ok()) << c.text;
        EXPECT_EQ(load.reason(), c.reason);
    }
}

TEST(AsmReader, ATableNamingMissingFramesOnlyFailsWhenChosen) {
    const std::string text = RAW_TWO_TABLES + "Map_Other:\n\t\tdc.w Frame_9999-Map_Other\n";
    // The broken table is never read when another table is chosen, so the load still succeeds.
    EXPECT_TRUE(parseAsm(text, AsmKind::Mappings, 3, "Map_Thing_").ok());
    EXPECT_EQ(parseAsm(text, AsmKind::Mappings, 3, "Map_Other").reason(),
              "line 15: \"\t\tdc.w Frame_9999-Map_Other\": \"Frame_9999\" is not defined in this file");
}

TEST(AsmExpression, NumbersOperatorsAndPrecedence) {
    // These cases pin precedence and rounding. "1<<4+1" is 32, so + binds tighter than <<. " 1 | 2
    // & 3 " is 3, so & binds before |. "-7/2" is −3, so division truncates toward zero. "10-2-3"
    // is 5, so subtraction groups from the left.
    const std::vector<std::pair<const char*, int64_t>> values = {
        {"$F2-2", 0xF0},  {"-(8)", -8},       {"%1010", 10},      {"1+2*3", 7},   {"(1+2)*3", 9},
        {"1<<4+1", 32},   {"$FF&$F0|1", 0xF1}, {"-$10", -16},     {"7/2", 3},     {"~0&$FF", 0xFF},
        {"2*3<<1", 12},   {" 1 | 2 & 3 ", 3},  {"$7FF>>1", 0x3FF}, {"-7/2", -3},  {"10-2-3", 5},
    };
    for (const auto& [text, value] : values) {
        const auto result = evaluateAsmExpression(text);
        ASSERT_TRUE(result.ok()) << text << ": " << result.reason();
        EXPECT_EQ(*result, value) << text;
    }
    const std::vector<std::pair<const char*, const char*>> errors = {
        {"foo", "\"foo\" is not a number"},
        {"1+Map_X", "\"Map_X\" is not a number"},
        {"$G1", "\"$G1\" is not a number"},
        {"1/0", "division by zero"},
        {"(1+2", "\"(1+2\" is incomplete"},
        {"1 2", "unexpected \"2\" in \"1 2\""},
        {"$FFFFFFFFFFFFFFFFF", "value too large"},
        {"", "empty expression"},
    };
    // With no symbol lookup, any name fails as "is not a number". A 17-digit hex value overflows
    // 64 bits and is refused as too large.
    for (const auto& [text, reason] : errors) EXPECT_EQ(evaluateAsmExpression(text).reason(), reason) << text;
}

}  // namespace
}  // namespace asm_test
