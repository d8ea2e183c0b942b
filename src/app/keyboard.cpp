/*
 * Builds two lookup tables once, at static initialisation: one from scan codes to the editor's
 * character codes, and one from a character to its shifted form, which scanCodeToChar and
 * shiftChar then read.
 */
#include "app/keyboard.h"

namespace {

std::array<uint8_t, 128> buildScanCodeMap() {
    std::array<uint8_t, 128> map{};
    // put writes a string's characters at consecutive scan codes starting from first, so put(16,
    // "qwertyuiop[]") sets q at 16 and ] at 27; codes never written stay 0, meaning no character.
    auto put = [&map](int first, const char* chars) {
        for (int i = 0; chars[i] != 0; ++i) map[static_cast<size_t>(first + i)] = static_cast<uint8_t>(chars[i]);
    };
    put(2, "1234567890-=");
    put(16, "qwertyuiop[]");
    put(30, "asdfghjkl;'");
    put(43, "\\");
    put(44, "zxcvbnm,./");
    put(55, "*");
    put(57, " ");
    put(74, "-");
    put(76, "5");
    put(78, "+");
    map[1] = 27;     // Escape
    map[14] = 127;   // Backspace
    map[15] = 9;     // Tab
    map[28] = 13;    // Enter
    map[29] = 133;   // Ctrl
    map[41] = 254;   // grave / tilde: console toggle
    map[42] = 134;   // left Shift
    map[54] = 134;   // right Shift
    map[56] = 132;   // Alt
    for (int i = 0; i < 10; ++i) map[static_cast<size_t>(59 + i)] = static_cast<uint8_t>(135 + i);  // F1-F10
    map[69] = 255;   // Num Lock
    map[71] = 151;   // Home
    map[72] = 128;   // Up
    map[73] = 150;   // Page Up
    map[75] = 130;   // Left
    map[77] = 131;   // Right
    map[79] = 152;   // End
    map[80] = 129;   // Down
    map[81] = 149;   // Page Down
    map[82] = 147;   // Insert
    map[83] = 148;   // Delete
    map[87] = 145;   // F11
    map[88] = 146;   // F12
    return map;
}

std::array<uint8_t, 256> buildShiftMap() {
    std::array<uint8_t, 256> map{};
    // Starting from the identity means codes with no shifted form, including all those above 127,
    // come back unchanged.
    for (int i = 0; i < 256; ++i) map[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int c = 'a'; c <= 'z'; ++c) map[static_cast<size_t>(c)] = static_cast<uint8_t>(c - 'a' + 'A');
    const char* plain = "1234567890-=,./;'[]\\`";
    const char* shifted = "!@#$%^&*()_+<>?:\"{}|~";
    // plain and shifted pair up by position, so '1' becomes '!' and '`' becomes '~'.
    for (int i = 0; plain[i] != 0; ++i) map[static_cast<unsigned char>(plain[i])] = static_cast<uint8_t>(shifted[i]);
    return map;
}

}  // namespace

const std::array<uint8_t, 128> ScanCodeMap = buildScanCodeMap();
const std::array<uint8_t, 256> ShiftMap = buildShiftMap();

uint8_t scanCodeToChar(int scanCode) {
    // The table has 128 entries, so this check keeps negative and larger codes from indexing past
    // it.
    if (scanCode < 0 || scanCode > 127) return 0;
    return ScanCodeMap[static_cast<size_t>(scanCode)];
}

uint8_t shiftChar(uint8_t code) { return ShiftMap[code]; }
