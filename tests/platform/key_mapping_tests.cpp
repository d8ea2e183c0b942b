/*
 * Checks the key tables that turn SDL scancodes into set-one scan codes for key messages and into
 * DirectInput codes for the 256-byte key state, and that turn scan codes into typed characters.
 * Each test starts from an SDL scancode, goes through setOneScanCode or directInputKeyCode, then
 * on to scanCodeToChar or fillKeyState. They pin the edge cases: keys without a code and
 * out-of-range values give 0, no two SDL keys share a DirectInput code, and fillKeyState writes
 * all 256 bytes of the state.
 */
#include "platform/key_mapping.h"

#include <SDL_keyboard.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "app/keyboard.h"

namespace {

// One row per key; both lookups are checked against the same scancode.
struct KeyCase {
    int key;        // SDL scancode, or a value outside their range
    int scanCode;   // set-1, as key messages carry it
    int keyCode;    // DirectInput
};

// Main-block keys have equal set-one and DirectInput codes; A, for example, is 30 in both.
TEST(KeyMapping, GivesSetOneScanCodesAndDirectInputCodes) {
    const KeyCase cases[] = {
        {SDL_SCANCODE_ESCAPE, 1, 1},
        {SDL_SCANCODE_1, 2, 2},
        {SDL_SCANCODE_4, 5, 5},
        {SDL_SCANCODE_9, 10, 10},
        {SDL_SCANCODE_0, 11, 11},
        {SDL_SCANCODE_BACKSPACE, 14, 14},
        {SDL_SCANCODE_TAB, 15, 15},
        {SDL_SCANCODE_Q, 16, 16},
        {SDL_SCANCODE_O, 24, 24},
        {SDL_SCANCODE_RETURN, 28, 28},
        {SDL_SCANCODE_LCTRL, 29, 29},
        {SDL_SCANCODE_A, 30, 30},
        {SDL_SCANCODE_G, 34, 34},
        {SDL_SCANCODE_GRAVE, 41, 41},
        {SDL_SCANCODE_LSHIFT, 42, 42},
        {SDL_SCANCODE_Z, 44, 44},
        {SDL_SCANCODE_B, 48, 48},
        {SDL_SCANCODE_M, 50, 50},
        {SDL_SCANCODE_RSHIFT, 54, 54},
        {SDL_SCANCODE_LALT, 56, 56},
        {SDL_SCANCODE_SPACE, 57, 57},
        {SDL_SCANCODE_F1, 59, 59},
        {SDL_SCANCODE_F10, 68, 68},
        {SDL_SCANCODE_F11, 87, 87},
        {SDL_SCANCODE_F12, 88, 88},
        {SDL_SCANCODE_KP_8, 72, 72},
        {SDL_SCANCODE_KP_PERIOD, 83, 83},
        // The cursor block: the number pad's scan codes, DirectInput codes with 128 added.
        {SDL_SCANCODE_UP, 72, 200},
        {SDL_SCANCODE_DOWN, 80, 208},
        {SDL_SCANCODE_LEFT, 75, 203},
        {SDL_SCANCODE_RIGHT, 77, 205},
        {SDL_SCANCODE_HOME, 71, 199},
        {SDL_SCANCODE_END, 79, 207},
        {SDL_SCANCODE_PAGEUP, 73, 201},
        {SDL_SCANCODE_PAGEDOWN, 81, 209},
        {SDL_SCANCODE_INSERT, 82, 210},
        {SDL_SCANCODE_DELETE, 83, 211},
        {SDL_SCANCODE_KP_ENTER, 28, 156},
        {SDL_SCANCODE_RCTRL, 29, 157},
        {SDL_SCANCODE_RALT, 56, 184},
        {SDL_SCANCODE_KP_DIVIDE, 53, 181},
        // Keys without a position of their own, and values that are no scancode at all.
        {SDL_SCANCODE_UNKNOWN, 0, 0},
        {SDL_SCANCODE_AUDIOPLAY, 0, 0},
        {-1, 0, 0},
        {SDL_NUM_SCANCODES, 0, 0},
    };
    // Both lookups are checked at the range ends: -1, and SDL_NUM_SCANCODES one past the last
    // scancode, must give 0.
    for (const KeyCase& c : cases) {
        EXPECT_EQ(setOneScanCode(c.key), c.scanCode) << "scancode " << c.key;
        EXPECT_EQ(directInputKeyCode(c.key), c.keyCode) << "scancode " << c.key;
    }
}

// Through the typing tables, every key of the main block types its US character.
TEST(KeyMapping, TypedKeysGiveTheirCharactersThroughScanCodeMap) {
    // Expected characters in the same order as the keys below; the last one is the space bar.
    const std::string typed = "`1234567890-=qwertyuiop[]asdfghjkl;'\\zxcvbnm,./ ";
    const SDL_Scancode keys[] = {
        SDL_SCANCODE_GRAVE, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
        SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0, SDL_SCANCODE_MINUS,
        SDL_SCANCODE_EQUALS, SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T,
        SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P, SDL_SCANCODE_LEFTBRACKET,
        SDL_SCANCODE_RIGHTBRACKET, SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F, SDL_SCANCODE_G,
        SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K, SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON,
        SDL_SCANCODE_APOSTROPHE, SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C,
        SDL_SCANCODE_V, SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M, SDL_SCANCODE_COMMA, SDL_SCANCODE_PERIOD,
        SDL_SCANCODE_SLASH, SDL_SCANCODE_SPACE};
    // The two lists are matched by position, so one missing or extra key would misalign every
    // later check.
    ASSERT_EQ(std::size(keys), typed.size());
    std::string got;
    for (SDL_Scancode key : keys) {
        // Goes through the set-one code, the same route a key message takes into the typing table.
        const uint8_t code = scanCodeToChar(setOneScanCode(key));
        got += code == 254 ? '`' : static_cast<char>(code);  // the grave key is the console toggle
    }
    EXPECT_EQ(got, typed);
    // Pins the grave key's real value, since the loop above replaces it with a backtick.
    EXPECT_EQ(scanCodeToChar(setOneScanCode(SDL_SCANCODE_GRAVE)), 254);

    // Keys outside the printable set. Return and keypad Enter share set-one code 28, so both type
    // 13; both Shifts type 134 even though their scan codes differ (42 and 54).
    const std::map<SDL_Scancode, int> controls = {
        {SDL_SCANCODE_ESCAPE, 27},  {SDL_SCANCODE_BACKSPACE, 127}, {SDL_SCANCODE_TAB, 9},
        {SDL_SCANCODE_RETURN, 13},  {SDL_SCANCODE_KP_ENTER, 13},   {SDL_SCANCODE_LSHIFT, 134},
        {SDL_SCANCODE_RSHIFT, 134}, {SDL_SCANCODE_LCTRL, 133},     {SDL_SCANCODE_LALT, 132},
        {SDL_SCANCODE_UP, 128},     {SDL_SCANCODE_DOWN, 129},      {SDL_SCANCODE_LEFT, 130},
        {SDL_SCANCODE_RIGHT, 131},  {SDL_SCANCODE_INSERT, 147},    {SDL_SCANCODE_DELETE, 148},
        {SDL_SCANCODE_PAGEDOWN, 149}, {SDL_SCANCODE_PAGEUP, 150},  {SDL_SCANCODE_HOME, 151},
        {SDL_SCANCODE_END, 152},    {SDL_SCANCODE_F1, 135},        {SDL_SCANCODE_F12, 146},
    };
    for (const auto& [key, code] : controls) {
        // The failure names the SDL key, since scancode numbers are hard to read.
        EXPECT_EQ(scanCodeToChar(setOneScanCode(key)), code) << SDL_GetScancodeName(key);
    }
}

TEST(KeyMapping, EveryKeyTheEditorReadsHasExactlyOneKey) {
    const int editorKeys[] = {DIK::ESCAPE, DIK::K4, DIK::K5, DIK::K6, DIK::K7, DIK::K8, DIK::K9, DIK::Q, DIK::W,
                              DIK::E, DIK::R, DIK::T, DIK::Y, DIK::U, DIK::I, DIK::O, DIK::A, DIK::S, DIK::D,
                              DIK::F, DIK::G, DIK::Z, DIK::X, DIK::C, DIK::V, DIK::B, DIK::M, DIK::SPACE,
                              DIK::UP, DIK::LEFT, DIK::RIGHT, DIK::DOWN};
    // Counts how many SDL scancodes land on each nonzero DirectInput code.
    std::map<int, int> keysPerCode;
    for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
        const int code = directInputKeyCode(scancode);
        // Each code must fit the 256-byte key state that fillKeyState writes.
        ASSERT_GE(code, 0);
        ASSERT_LE(code, 255);
        if (code != 0) ++keysPerCode[code];
    }
    // A count above 1 means two SDL keys would set the same key-state byte.
    for (const auto& [code, count] : keysPerCode) EXPECT_EQ(count, 1) << "key code " << code << " is shared";
    // operator[] inserts 0 for a code that no scancode reaches, so an unmapped editor key fails
    // with count 0.
    for (int code : editorKeys) EXPECT_EQ(keysPerCode[code], 1) << "key code " << code;
}

TEST(KeyMapping, FillsTheKeyStateFromSdlKeyboardState) {
    // Pressed keys A, Up and Right Shift map to DirectInput 30, 200 and 54.
    uint8_t sdlKeys[SDL_NUM_SCANCODES] = {};
    sdlKeys[SDL_SCANCODE_A] = 1;
    sdlKeys[SDL_SCANCODE_UP] = 1;
    sdlKeys[SDL_SCANCODE_RSHIFT] = 1;
    sdlKeys[SDL_SCANCODE_AUDIOPLAY] = 1;  // no key code: ignored
    std::array<uint8_t, 256> state;
    // 0x55 in every byte shows that fillKeyState writes all 256 entries, not just the pressed
    // ones.
    state.fill(0x55);
    fillKeyState(sdlKeys, SDL_NUM_SCANCODES, state);
    for (int code = 0; code < 256; ++code) {
        const bool down = code == 30 || code == 200 || code == 54;
        EXPECT_EQ(state[static_cast<size_t>(code)], down ? 0x80 : 0) << "key code " << code;
    }
    // A shorter state array (an older SDL) reads only what it has.
    fillKeyState(sdlKeys, SDL_SCANCODE_B, state);
    // A length of SDL_SCANCODE_B covers A, which lies below it, but not Up, so byte 30 stays 0x80
    // and byte 200 is cleared.
    EXPECT_EQ(state[30], 0x80);
    EXPECT_EQ(state[200], 0);
    // A null array of length 0 clears the whole state.
    fillKeyState(nullptr, 0, state);
    for (uint8_t byte : state) EXPECT_EQ(byte, 0);
}

}  // namespace
