#pragma once
// Hand-written sources in the forms that assemble and run although a tidy reader would refuse
// them: pieces after an end label, a label inside another frame, EQU, "=" and "*", label
// arithmetic, an entry naming its own table, counts smaller or larger than the rows after
// them, an entry naming an end label, a table whose frames sit in another file, cues written
// for another version. Comments give the bytes the assembler builds where they matter.

#include <string>

namespace asm_test {

// S1 macro form: two pieces after .fire_End, which the count (made from .fire_End) leaves out.
inline const std::string QUIRK_AFTER_END =
    "; pieces after an end label\n"
    "Map_Bee:\tmappingsTable\n"
    "\tmappingsTableEntry.w\t.fly\n"
    "\tmappingsTableEntry.w\t.fire\n"
    "\n"
    ".fly:\tspriteHeader\n"
    "\tspritePiece\t-8, -8, 2, 2, 0, 0, 0, 0, 0\n"
    ".fly_End\n"
    "\n"
    ".fire:\tspriteHeader\n"
    "\tspritePiece\t-$10, 0, 4, 1, 4, 0, 0, 0, 0\n"
    ".fire_End\n"
    "\tspritePiece\t0, 8, 1, 1, 8, 0, 0, 0, 0\t; never read\n"
    "\n"
    "\teven\n";

// S1 macro form: .half labels the second piece of .whole, so its count is that piece's y (0).
inline const std::string QUIRK_INSIDE =
    "Map_Orb:\tmappingsTable\n"
    "\tmappingsTableEntry.w\t.half\n"
    "\tmappingsTableEntry.w\t.whole\n"
    "\n"
    ".whole:\tspriteHeader\n"
    "\tspritePiece\t-8, -$10, 2, 2, 0, 0, 0, 0, 0\n"
    ".half:\tspritePiece\t-8, 0, 2, 2, 4, 0, 0, 0, 0\n"
    ".whole_End\n"
    "\n"
    "\teven\n";

// S1 macro form: a constant by "=", another by EQU one byte past where it stands (the second
// piece's shape byte, 0: an empty frame), both inside .glow.
inline const std::string QUIRK_CONSTANTS =
    "Spark_Tile = $10\n"
    "Map_Spark:\tmappingsTable\n"
    "\tmappingsTableEntry.w\t.glow\n"
    "\tmappingsTableEntry.w\t.none\n"
    "\n"
    ".glow:\tspriteHeader\n"
    "\tspritePiece\t0, -4, 1, 1, Spark_Tile, 0, 0, 0, 0\n"
    ".none\tEQU\t*+1\n"
    "\tspritePiece\t8, -4, 1, 1, Spark_Tile+1, 0, 0, 0, 0\n"
    ".glow_End\n"
    "\n"
    "\teven\n";

// S1 macro form: byte_100C+2 is the shape byte of byte_100C's piece (1x1: 0), an empty frame.
inline const std::string QUIRK_ARITHMETIC =
    "Map_Pole:\tmappingsTable\n"
    "\tmappingsTableEntry.w\tbyte_1006\n"
    "\tmappingsTableEntry.w\tbyte_100C+2\t; a zero two bytes in: an empty frame\n"
    "\tmappingsTableEntry.w\tbyte_100C\n"
    "\n"
    "byte_1006:\tspriteHeader\n"
    "\tspritePiece\t-4, -8, 1, 2, 0, 0, 0, 0, 0\n"
    "byte_1006_End\n"
    "\n"
    "byte_100C:\tspriteHeader\n"
    "\tspritePiece\t-4, 0, 1, 1, 2, 0, 0, 0, 0\n"
    "byte_100C_End\n"
    "\n"
    "\teven\n";

// S2 macro form: the first entry names the table, whose first word (that entry, 0) is the count.
inline const std::string QUIRK_SELF =
    "Map_obj99:\tmappingsTable\n"
    "\tmappingsTableEntry.w\tMap_obj99\n"
    "\tmappingsTableEntry.w\tMap_obj99_0006\n"
    "\tmappingsTableEntry.w\tMap_obj99_0010\n"
    "\n"
    "Map_obj99_0006:\tspriteHeader\n"
    "\tspritePiece\t-8, -8, 2, 2, $10, 0, 0, 0, 0\n"
    "Map_obj99_0006_End\n"
    "\n"
    "Map_obj99_0010:\tspriteHeader\n"
    "\tspritePiece\t0, -$10, 1, 2, $14, 1, 0, 0, 0\n"
    "Map_obj99_0010_End\n"
    "\n"
    "\teven\n";

// S3 raw form: word_2008 counts one piece and holds two rows.
inline const std::string QUIRK_SHORT_COUNT =
    "Map_Boss_:\n"
    "\t\tdc.w word_2006-Map_Boss_\n"
    "\t\tdc.w word_2008-Map_Boss_\n"
    "\t\tdc.w word_2016-Map_Boss_\n"
    "word_2006:\tdc.w 0\n"
    "word_2008:\n"
    "\t\tdc.w 1\t; one piece read, two written\n"
    "\t\tdc.b  $F0,  $D,   0,   0, $FF, $F0\n"
    "\t\tdc.b  $F0,  $D,   0,   8,   0,   0\n"
    "word_2016:\tdc.w 1\n"
    "\t\tdc.b  $E8,   5,   0, $10, $FF, $F8\n";

// S3 raw form: word_1004 counts two pieces and holds one; the second is word_100C's first
// six bytes.
inline const std::string QUIRK_READS_ON =
    "Map_Run_:\n"
    "\t\tdc.w word_1004-Map_Run_\n"
    "\t\tdc.w word_100C-Map_Run_\n"
    "word_1004:\tdc.w 2\t; reads on into the next frame\n"
    "\t\tdc.b  $F0,   5,   0,   0, $FF, $F8\n"
    "word_100C:\tdc.w 1\n"
    "\t\tdc.b  $F8,   5,   0,   4, $FF, $F8\n";

// S3 macro form: an entry names Map_Pair_A_End, which stands where Map_Pair_B begins.
inline const std::string QUIRK_END_LABEL =
    "Map_Pair:\tmappingsTable\n"
    "\tmappingsTableEntry.w\tMap_Pair_A\n"
    "\tmappingsTableEntry.w\tMap_Pair_A_End\n"
    "\tmappingsTableEntry.w\tMap_Pair_B\n"
    "\n"
    "Map_Pair_A:\tspriteHeader\n"
    "\tspritePiece\t-8, -8, 2, 2, 0, 0, 0, 0, 0\n"
    "Map_Pair_A_End\n"
    "Map_Pair_B:\tspriteHeader\n"
    "\tspritePiece\t-4, -4, 1, 1, 4, 0, 0, 0, 0\n"
    "Map_Pair_B_End\n"
    "\n"
    "\teven\n";

// S3 raw form, two files that name each other's frames.
inline const std::string QUIRK_SPLIT =
    "Map_Splash_:\n"
    "\t\tdc.w Frame_4004-Map_Splash_\n"
    "\t\tdc.w Frame_5004-Map_Splash_\t; in the next file\n"
    "Frame_4004:\tdc.w 1\n"
    "\t\tdc.b  $F0,  $B,   0,   0, $FF, $E8\n";
inline const std::string QUIRK_SPLIT_OTHER =
    "Map_Splash2_:\n"
    "\t\tdc.w Frame_5004-Map_Splash2_\n"
    "\t\tdc.w Frame_4004-Map_Splash2_\t; in the file before\n"
    "Frame_5004:\tdc.w 1\n"
    "\t\tdc.b  $F8,   5,   0,   8, $FF, $F8\n";

// Raw cues as the players' are written: each count equals the entries after it (version 2).
inline const std::string QUIRK_CUES_V2 =
    "PLC_Hero_:\n"
    "\t\tdc.w word_3004-PLC_Hero_\n"
    "\t\tdc.w word_3006-PLC_Hero_\n"
    "word_3004:\tdc.w 0\n"
    "word_3006:\tdc.w 2\n"
    "\t\tdc.w $F000\n"
    "\t\tdc.w $3010\n";

// Raw version 3 cues: word_400A reads one entry (count 0) and two more words follow it, a
// frame no entry names.
inline const std::string QUIRK_CUES_SHORT =
    "PLC_Flash_:\n"
    "\t\tdc.w word_4004-PLC_Flash_\n"
    "\t\tdc.w word_400A-PLC_Flash_\n"
    "word_4004:\tdc.w 1\n"
    "\t\tdc.w $0012\n"
    "\t\tdc.w $0031\n"
    "word_400A:\tdc.w 0\n"
    "\t\tdc.w $0043\n"
    "\t\tdc.w 0\t; a frame no entry names\n"
    "\t\tdc.w $0057\n";

}  // namespace asm_test
