#pragma once
// The records an assembly mappings source stands for, one per frame, big-endian, in the
// layout SonicMappingsVer / SonicDplcVer selects:
//   mappings 1: count byte n, n pieces of y(1) shape(1) pattern(2) x(1)
//   mappings 2: count word n, n pieces of y(1) shape(1) pattern(2) twoPlayerPattern(2) x(2)
//   mappings 3: count word n, n pieces of y(1) shape(1) pattern(2) x(2)
//   DPLC 1:     count byte n, n entry words (tiles-1)<<12 | offset
//   DPLC 2:     count word n, entries as version 1
//   DPLC 3:     count word n-1 ($FFFF: no entries), entry words offset<<4 | (tiles-1)
// and the macro calls that make them:
//   spritePiece x, y, width, height, tile, xflip, yflip, pal, pri
//   spritePiece2P (the same nine), tile2, xflip2, yflip2, pal2, pri2
//   dplcEntry tiles, offset
// shape = (width-1)<<2 | (height-1); pattern = pri<<15 | pal<<13 | yflip<<12 | xflip<<11 | tile.
//
// The S1 and S2 macro files build the pattern differently (S1 ORs in tile&$7FF, S2 adds the
// tile to the flags and derives the two-player word as (tile>>1)|(tile&$8000) where S1 uses
// (tile>>1)&$7FF). Tiles are read as 0-$7FF, the range where both files give the same bytes
// in every version, so no choice between them is needed.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "formats/asm_expression.h"
#include "model/object_parts.h"

enum class AsmKind { Mappings, Dplc };

// Bytes of a record's count field: 1 in version 1, else 2.
int asmCountSize(int version);
// Bytes of one piece (5, 8 or 6 by version) or of one DPLC entry (2).
int asmUnitSize(AsmKind kind, int version);
// Pieces or entries a count field stands for (a DPLC 3 count of $FFFF stands for none).
int64_t asmUnitsOfCount(AsmKind kind, int version, uint32_t count);
// The count field for that many units; nothing beyond the field's range.
std::optional<uint32_t> asmCountOfUnits(AsmKind kind, int version, int64_t units);

// The bytes of one spritePiece (9 arguments) or spritePiece2P (14) in the version's layout,
// or why not: a wrong number of arguments, an argument that is no number, or one out of
// range for its field (x and y must fit their bytes or words; width and height 1-4; tile
// 0-$7FF; flags 0 or 1; pal 0-3). With symbols, arguments may name labels and constants,
// and "*" is `location`.
Result<std::vector<uint8_t>> spritePieceBytes(std::span<const std::string_view> args, bool twoPlayer,
                                              int version, const AsmSymbols* symbols = nullptr, int64_t location = 0);
// The two bytes of one dplcEntry tiles (1-16), offset (0-$FFF).
Result<std::vector<uint8_t>> dplcEntryBytes(std::span<const std::string_view> args, int version,
                                            const AsmSymbols* symbols = nullptr, int64_t location = 0);

// The macro call that gives a piece's bytes back: spritePiece when an S2 two-player word is
// the derived one, else spritePiece2P. Shape bits above the low four, which no macro can
// express, are left out.
struct AsmPieceCall {
    bool twoPlayer = false;
    std::vector<int64_t> args;
};
AsmPieceCall spritePieceCall(std::span<const uint8_t> piece, int version);
// tiles, offset of one entry word.
std::vector<int64_t> dplcEntryArgs(std::span<const uint8_t> entry, int version);

// Numbers as the disassemblies write them: 0-9 in decimal, larger magnitudes in hexadecimal
// ("-$10", "8", "$1C").
std::string asmNumber(int64_t value);
// "$" and at least `digits` upper-case hexadecimal digits ("$0FDF").
std::string asmHex(uint32_t value, int digits);
