#pragma once
// Hand-written mappings sources in the forms the disassemblies use, shared by the reader and
// writer tests, and small helpers around parseAsm / writeAsm.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/asm_source.h"
#include "support/mappings_harness.h"

namespace asm_test {

using mappings_test::hexBytes;
using mappings_test::hexString;

// Macro form, S1 style: local labels, a frame named twice, an empty frame, tabs and spaces.
inline const std::string MACRO_LOCAL =
    "; test object\n"
    "Map_Test:\tmappingsTable\n"
    "\tmappingsTableEntry.w\t.stand\n"
    "\tmappingsTableEntry.w .empty\n"
    "\tmappingsTableEntry.w\t.stand\n"
    "\n"
    ".stand:\tspriteHeader\n"
    "\tspritePiece\t-$10, -8, 4, 2, $123, 1, 0, 2, 1\t; body\n"
    " \tspritePiece -4,$C,1,3,7,0,1,0,0\n"
    ".stand_End\n"
    "\n"
    ".empty:\tspriteHeader\n"
    ".empty_End\n"
    "\n"
    "\teven\n";

// Macro form, S2 style: address-like global labels and a two-player piece.
inline const std::string MACRO_TWO_PLAYER =
    "Map_Two:\tmappingsTable\n"
    "\tmappingsTableEntry.w\tMap_Two_0004\n"
    "\tmappingsTableEntry.w\tMap_Two_000E\n"
    "\n"
    "Map_Two_0004:\tspriteHeader\n"
    "\tspritePiece2P\t8, -$20, 2, 4, $10, 0, 1, 1, 0, 9, 1, 0, 3, 1\n"
    "Map_Two_0004_End\n"
    "\n"
    "Map_Two_000E:\tspriteHeader\n"
    "\tspritePiece\t-8, 0, 1, 1, 3, 0, 0, 0, 0\n"
    "Map_Two_000E_End\n"
    "\n"
    "\teven\n";

// Raw form, S3 style: two tables (one with two labels) sharing a frame, index comments, a
// comment between rows, expressions and several entries on one line.
inline const std::string RAW_TWO_TABLES =
    "Map_Thing_:\n"
    "\t\tdc.w Frame_10A0-Map_Thing_; 0\n"
    "\t\tdc.w Frame_10A2-Map_Thing_; 1\n"
    "Map_ThingAlt:\n"
    "Map_ThingAlt_:\n"
    "\t\tdc.w Frame_10A0-Map_ThingAlt_, Frame_10B0-Map_ThingAlt_\n"
    "Frame_10A0:\tdc.w 0\n"
    "Frame_10A2:\tdc.w 2\n"
    "\t\tdc.b  $F0,  $F,   0,   0, $FF, $F0\n"
    "\t\t; the arm sits two pixels lower\n"
    "\t\tdc.b  $F2-2,   5, $20, $10,   0, -(8)\n"
    "Frame_10B0:\tdc.w 1\n"
    "\t\tdc.b  %1000, 1*4|1, $10+2, 12/4<<1, $FF, $F8&$FC\n";

// DPLC macro form; frames 0 and 2 of the table are one block with two labels.
inline const std::string DPLC_MACRO =
    ".offsets:\tmappingsTable\n"
    "\tmappingsTableEntry.w\t.frame0\n"
    "\tmappingsTableEntry.w\t.frame1\n"
    "\tmappingsTableEntry.w\t.frame2\n"
    "\n"
    ".frame2:\n"
    ".frame0:\tdplcHeader\n"
    "\tdplcEntry\t$10, $123\n"
    "\tdplcEntry\t1, 0\n"
    ".frame0_End\n"
    "\n"
    ".frame1:\tdplcHeader\n"
    ".frame1_End\n"
    "\n"
    "\teven\n";

// DPLC raw form with word rows.
inline const std::string DPLC_RAW =
    "PLC_Raw_:\n"
    "\t\tdc.w word_2000-PLC_Raw_\n"
    "\t\tdc.w word_2002-PLC_Raw_\n"
    "word_2000:\tdc.w $FFFF\n"
    "word_2002:\tdc.w 1\n"
    "\t\tdc.w $0123\n"
    "\t\tdc.w $456F\n";

// DPLC raw form with a count byte and byte rows.
inline const std::string DPLC_RAW_BYTES =
    "PLC_One:\n"
    "\t\tdc.w .a-PLC_One\n"
    ".a:\tdc.b 2\n"
    "\t\tdc.b $F0, $10\n"
    "\t\tdc.b 0, $22\n"
    "\t\teven\n";

inline AsmLoad loaded(const std::string& text, AsmKind kind, int version, const std::string& table = "") {
    auto load = parseAsm(text, kind, version, table);
    EXPECT_TRUE(load.ok()) << load.reason();
    return load ? std::move(*load) : AsmLoad{};
}

// The loaded table as frames to write, unchanged.
inline std::vector<AsmFrameOut> framesOf(const AsmLoad& load) {
    std::vector<AsmFrameOut> frames;
    for (size_t i = 0; i < load.records.size(); ++i) frames.push_back({load.frameLabels[i], load.records[i]});
    return frames;
}

inline std::vector<std::string> hexRecords(const AsmLoad& load) {
    std::vector<std::string> hex;
    for (const auto& record : load.records) hex.push_back(hexString(record));
    return hex;
}

}  // namespace asm_test
