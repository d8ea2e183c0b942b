/*
 * Converts between the per-frame records of assembly mappings and DPLC tables and the macro calls
 * that build them, in both directions. Arguments picks plain or symbol-aware expression
 * evaluation, fieldValue range-checks one argument, and fieldValues checks a whole call before any
 * bytes are built. The count helpers map a count field to its number of units and back, with DPLC
 * version 3 storing one less. asmNumber and asmHex format values for written source.
 */
#include "formats/asm_records.h"

#include <array>

#include "common/bytes.h"
#include "formats/asm_expression.h"
#include "model/piece.h"

namespace {

// One macro argument with the range its field takes.
struct Field {
    const char* name;
    int64_t low;
    int64_t high;
};

// How the arguments of one macro call are evaluated: numbers alone, or with the file's symbols.
struct Arguments {
    const AsmSymbols* symbols = nullptr;
    int64_t location = 0;

    Result<int64_t> value(std::string_view arg) const {
        return symbols != nullptr ? evaluateAsmExpression(arg, *symbols, location) : evaluateAsmExpression(arg);
    }
};

Result<int64_t> fieldValue(std::string_view arg, const Field& field, const Arguments& how) {
    auto value = how.value(arg);
    if (!value) return value;
    // Both bounds are inclusive, so pal 4 against 0 to 3 fails with "out of range for pal (0 to
    // 3)".
    if (*value < field.low || *value > field.high) {
        return fail("\"" + std::string(arg) + "\" is out of range for " + field.name + " (" + asmNumber(field.low) +
                    " to " + asmNumber(field.high) + ")");
    }
    return value;
}

// Evaluates args against fields, all or nothing.
template <size_t N>
Result<std::array<int64_t, N>> fieldValues(std::span<const std::string_view> args, const std::array<Field, N>& fields,
                                           std::string_view macro, const Arguments& how) {
    // The count is checked first, so a call with the wrong number of arguments reports no errors
    // about the arguments themselves.
    if (args.size() != N) {
        return fail(std::string(macro) + " takes " + std::to_string(N) + " arguments, not " +
                    std::to_string(args.size()));
    }
    std::array<int64_t, N> values{};
    for (size_t i = 0; i < N; ++i) {
        auto value = fieldValue(args[i], fields[i], how);
        // The first failing argument ends the call; its reason is rewrapped because the result
        // type differs.
        if (!value) return Failure{value.reason()};
        values[i] = *value;
    }
    return values;
}

// Any nonzero flag sets its bit, and the tile is ORed in unmasked, so callers must range-check
// every argument first.
uint32_t patternWord(int64_t tile, int64_t xflip, int64_t yflip, int64_t pal, int64_t pri) {
    return static_cast<uint32_t>((pri ? PATTERN_PRIORITY : 0) | pal << PATTERN_LINE_SHIFT | (yflip ? PATTERN_VFLIP : 0) |
                                 (xflip ? PATTERN_HFLIP : 0) | tile);
}

}  // namespace

int asmCountSize(int version) { return version == 1 ? 1 : 2; }

int asmUnitSize(AsmKind kind, int version) {
    if (kind == AsmKind::Dplc) return 2;
    // A version 1 piece takes 5 bytes, version 2 takes 8 with its two-player word, and any other
    // version takes 6.
    return version == 1 ? 5 : version == 2 ? 8 : 6;
}

int64_t asmUnitsOfCount(AsmKind kind, int version, uint32_t count) {
    // A stored $FFFF plus one wraps to 0 entries, and a stored 2 means 3 entries.
    if (kind == AsmKind::Dplc && version == 3) return (count + 1) & 0xFFFF;
    return count;
}

std::optional<uint32_t> asmCountOfUnits(AsmKind kind, int version, int64_t units) {
    // The limit follows the count field's width: one byte in version 1, a word otherwise.
    const int64_t limit = version == 1 ? 0xFF : 0xFFFF;
    if (units < 0 || units > limit) return std::nullopt;
    // Zero units stores $FFFF, and 3 units stores 2.
    if (kind == AsmKind::Dplc && version == 3) return static_cast<uint32_t>((units - 1) & 0xFFFF);
    return static_cast<uint32_t>(units);
}

Result<std::vector<uint8_t>> spritePieceBytes(std::span<const std::string_view> args, bool twoPlayer,
                                              int version, const AsmSymbols* symbols, int64_t location) {
    const Arguments how{symbols, location};
    // Negative values reach the signed minimum and positive values the unsigned maximum, so -8 and
    // $F8 both fit the version 1 byte.
    const Field x = version == 1 ? Field{"x", -0x80, 0xFF} : Field{"x", -0x8000, 0xFFFF};
    const Field y{"y", -0x80, 0xFF};
    const Field size{"a size in tiles", 1, 4};
    const Field tile{"tile", 0, PATTERN_TILE_MASK};
    const Field flag{"a flag", 0, 1};
    const Field pal{"pal", 0, 3};
    // Fourteen slots hold both call forms; the one-player path fills only the first nine.
    std::array<int64_t, 14> v{};
    if (twoPlayer) {
        auto values = fieldValues<14>(
            args, {{x, y, size, size, tile, flag, flag, pal, flag, tile, flag, flag, pal, flag}}, "spritePiece2P", how);
        if (!values) return Failure{values.reason()};
        v = *values;
    } else {
        auto values = fieldValues<9>(args, {{x, y, size, size, tile, flag, flag, pal, flag}}, "spritePiece", how);
        if (!values) return Failure{values.reason()};
        std::copy(values->begin(), values->end(), v.begin());
    }
    // A width of 2 and height of 2 give (1<<2)|1 = 5.
    const uint32_t shape = static_cast<uint32_t>((v[2] - 1) << 2 | (v[3] - 1));
    const uint32_t pattern = patternWord(v[4], v[5], v[6], v[7], v[8]);
    // Without the second set, the two-player word halves the tile and keeps the flags.
    const uint32_t second = twoPlayer ? patternWord(v[9], v[10], v[11], v[12], v[13])
                                      : patternWord(v[4] >> 1, v[5], v[6], v[7], v[8]);
    std::vector<uint8_t> bytes;
    // The order is y, shape and pattern, then x: a byte in version 1, or a word that the
    // two-player word precedes in version 2.
    putByte(bytes, static_cast<uint32_t>(v[1]));
    putByte(bytes, shape);
    putBE16(bytes, pattern);
    if (version == 1) {
        putByte(bytes, static_cast<uint32_t>(v[0]));
    } else {
        if (version == 2) putBE16(bytes, second);
        putBE16(bytes, static_cast<uint32_t>(v[0]));
    }
    return bytes;
}

Result<std::vector<uint8_t>> dplcEntryBytes(std::span<const std::string_view> args, int version,
                                            const AsmSymbols* symbols, int64_t location) {
    auto values = fieldValues<2>(args, {{{"tiles", 1, DPLC_MAX_TILES}, {"offset", 0, DPLC_MAX_OFFSET}}}, "dplcEntry",
                                 Arguments{symbols, location});
    if (!values) return Failure{values.reason()};
    const auto [tiles, offset] = *values;
    // Tiles 3 and offset $10 give $102 in version 3 and $2010 otherwise.
    const int64_t word = version == 3 ? offset << 4 | (tiles - 1) : (tiles - 1) << 12 | offset;
    std::vector<uint8_t> bytes;
    putBE16(bytes, static_cast<uint32_t>(word));
    return bytes;
}

AsmPieceCall spritePieceCall(std::span<const uint8_t> piece, int version) {
    // Y is signed, so a stored $F8 reads as -8.
    const auto y = static_cast<int8_t>(byteAt(piece, 0));
    const uint8_t shape = byteAt(piece, 1);
    const uint16_t pattern = readBE16(piece, 2);
    int64_t x = 0;
    // X sits at byte 4 in version 1, at word 6 in version 2 (after the second pattern word at 4)
    // and at word 4 in version 3; any other version leaves it 0.
    if (version == 1) x = static_cast<int8_t>(byteAt(piece, 4));
    if (version == 2) x = static_cast<int16_t>(readBE16(piece, 6));
    if (version == 3) x = static_cast<int16_t>(readBE16(piece, 4));

    auto patternFields = [](uint16_t word) {
        // A Piece is built from the pattern word alone so that its field accessors can split the
        // word.
        const Piece piece(0, 0, word, 0);
        return std::array<int64_t, 5>{piece.tile(), piece.hflip(), piece.vflip(), piece.paletteLine(), piece.priority()};
    };
    AsmPieceCall call;
    // Shape 5 gives width 2 and height 2; bits above the low four are ignored.
    call.args = {x, y, (shape >> 2 & 3) + 1, (shape & 3) + 1};
    for (int64_t field : patternFields(pattern)) call.args.push_back(field);
    if (version == 2) {
        const uint16_t second = readBE16(piece, 4);
        const auto f = patternFields(pattern);
        // The call becomes two-player only when the stored second word differs from the one
        // spritePiece would derive, so one-player pieces read back as spritePiece.
        if (second != patternWord(f[0] >> 1, f[1], f[2], f[3], f[4])) {
            call.twoPlayer = true;
            for (int64_t field : patternFields(second)) call.args.push_back(field);
        }
    }
    return call;
}

std::vector<int64_t> dplcEntryArgs(std::span<const uint8_t> entry, int version) {
    const uint16_t word = readBE16(entry, 0);
    // This undoes dplcEntryBytes, so $102 in version 3 gives tiles 3 and offset $10.
    if (version == 3) return {(word & 0xF) + 1, word >> 4};
    return {(word >> 12) + 1, word & DPLC_MAX_OFFSET};
}

std::string asmNumber(int64_t value) {
    // The magnitude is negated in unsigned arithmetic, so the most negative int64 does not
    // overflow.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string text = value < 0 ? "-" : "";
    // -16 gives "-$10" and 28 gives "$1C".
    if (magnitude < 10) return text + static_cast<char>('0' + magnitude);
    std::string digits;
    for (uint64_t rest = magnitude; rest != 0; rest >>= 4) digits.insert(digits.begin(), "0123456789ABCDEF"[rest & 15]);
    return text + "$" + digits;
}

std::string asmHex(uint32_t value, int digits) {
    std::string text;
    uint32_t rest = value;
    // The do-while writes a digit even for 0, and the loop pads to `digits`, so asmHex($FDF, 4)
    // gives "$0FDF".
    do {
        text.insert(text.begin(), "0123456789ABCDEF"[rest & 15]);
        rest >>= 4;
    } while (rest != 0 || static_cast<int>(text.size()) < digits);
    return "$" + text;
}
