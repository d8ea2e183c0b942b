/*
 * Builds once, during static initialization, a table from SDL scancode to set-1 code and E0 flag,
 * and answers the three exported functions from it. position() is the single gate: scancode 0,
 * out-of-range values and unfilled entries become null, which every caller turns into 0. The
 * DirectInput code adds 128 for E0 keys, so extended and plain keys never share a state slot.
 */
#include "platform/key_mapping.h"

#include <SDL_scancode.h>

namespace {

// One table slot. A scanCode of 0 marks a key the table leaves unmapped, because the table starts
// value-initialized.
struct KeyPosition {
    uint8_t scanCode = 0;  // set-1 code without prefix
    bool extended = false; // sent with the E0 prefix
};

std::array<KeyPosition, SDL_NUM_SCANCODES> buildPositions() {
    std::array<KeyPosition, SDL_NUM_SCANCODES> table{};
    auto put = [&table](SDL_Scancode key, int code, bool extended = false) {
        table[static_cast<size_t>(key)] = KeyPosition{static_cast<uint8_t>(code), extended};
    };
    // The main block, by position.
    put(SDL_SCANCODE_ESCAPE, 1);
    const SDL_Scancode digits[] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4, SDL_SCANCODE_5,
                                   SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8, SDL_SCANCODE_9, SDL_SCANCODE_0};
    // Codes run along each row: 1 gives 2 and 0 gives 11.
    for (int i = 0; i < 10; ++i) put(digits[i], 2 + i);
    put(SDL_SCANCODE_MINUS, 12);
    put(SDL_SCANCODE_EQUALS, 13);
    put(SDL_SCANCODE_BACKSPACE, 14);
    put(SDL_SCANCODE_TAB, 15);
    const SDL_Scancode top[] = {SDL_SCANCODE_Q, SDL_SCANCODE_W, SDL_SCANCODE_E, SDL_SCANCODE_R, SDL_SCANCODE_T,
                                SDL_SCANCODE_Y, SDL_SCANCODE_U, SDL_SCANCODE_I, SDL_SCANCODE_O, SDL_SCANCODE_P,
                                SDL_SCANCODE_LEFTBRACKET, SDL_SCANCODE_RIGHTBRACKET};
    // Codes run from Q at 16 to right bracket at 27; Return and left Ctrl then take 28 and 29
    // before the home row starts at 30.
    for (int i = 0; i < 12; ++i) put(top[i], 16 + i);
    put(SDL_SCANCODE_RETURN, 28);
    put(SDL_SCANCODE_LCTRL, 29);
    const SDL_Scancode home[] = {SDL_SCANCODE_A, SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_F,
                                 SDL_SCANCODE_G, SDL_SCANCODE_H, SDL_SCANCODE_J, SDL_SCANCODE_K,
                                 SDL_SCANCODE_L, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_APOSTROPHE};
    for (int i = 0; i < 11; ++i) put(home[i], 30 + i);
    put(SDL_SCANCODE_GRAVE, 41);
    put(SDL_SCANCODE_LSHIFT, 42);
    put(SDL_SCANCODE_BACKSLASH, 43);
    const SDL_Scancode bottom[] = {SDL_SCANCODE_Z, SDL_SCANCODE_X, SDL_SCANCODE_C,     SDL_SCANCODE_V,
                                   SDL_SCANCODE_B, SDL_SCANCODE_N, SDL_SCANCODE_M,     SDL_SCANCODE_COMMA,
                                   SDL_SCANCODE_PERIOD, SDL_SCANCODE_SLASH};
    for (int i = 0; i < 10; ++i) put(bottom[i], 44 + i);
    put(SDL_SCANCODE_RSHIFT, 54);
    put(SDL_SCANCODE_KP_MULTIPLY, 55);
    put(SDL_SCANCODE_LALT, 56);
    put(SDL_SCANCODE_SPACE, 57);
    put(SDL_SCANCODE_CAPSLOCK, 58);
    // Relies on SDL's F1 to F10 scancodes being consecutive. They give 59 to 68, while F11 and F12
    // sit apart at 87 and 88.
    for (int i = 0; i < 10; ++i) put(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), 59 + i);
    put(SDL_SCANCODE_NUMLOCKCLEAR, 69);
    put(SDL_SCANCODE_SCROLLLOCK, 70);
    // Number pad.
    put(SDL_SCANCODE_KP_7, 71);
    put(SDL_SCANCODE_KP_8, 72);
    put(SDL_SCANCODE_KP_9, 73);
    put(SDL_SCANCODE_KP_MINUS, 74);
    put(SDL_SCANCODE_KP_4, 75);
    put(SDL_SCANCODE_KP_5, 76);
    put(SDL_SCANCODE_KP_6, 77);
    put(SDL_SCANCODE_KP_PLUS, 78);
    put(SDL_SCANCODE_KP_1, 79);
    put(SDL_SCANCODE_KP_2, 80);
    put(SDL_SCANCODE_KP_3, 81);
    put(SDL_SCANCODE_KP_0, 82);
    put(SDL_SCANCODE_KP_PERIOD, 83);
    put(SDL_SCANCODE_NONUSBACKSLASH, 86);
    put(SDL_SCANCODE_F11, 87);
    put(SDL_SCANCODE_F12, 88);
    put(SDL_SCANCODE_F13, 100);
    put(SDL_SCANCODE_F14, 101);
    put(SDL_SCANCODE_F15, 102);
    // Extended keys: the same set-1 codes as their number-pad or main-block twins, with E0.
    put(SDL_SCANCODE_KP_ENTER, 28, true);
    put(SDL_SCANCODE_RCTRL, 29, true);
    put(SDL_SCANCODE_KP_DIVIDE, 53, true);
    put(SDL_SCANCODE_PRINTSCREEN, 55, true);
    put(SDL_SCANCODE_RALT, 56, true);
    put(SDL_SCANCODE_HOME, 71, true);
    put(SDL_SCANCODE_UP, 72, true);
    put(SDL_SCANCODE_PAGEUP, 73, true);
    put(SDL_SCANCODE_LEFT, 75, true);
    put(SDL_SCANCODE_RIGHT, 77, true);
    put(SDL_SCANCODE_END, 79, true);
    put(SDL_SCANCODE_DOWN, 80, true);
    put(SDL_SCANCODE_PAGEDOWN, 81, true);
    put(SDL_SCANCODE_INSERT, 82, true);
    put(SDL_SCANCODE_DELETE, 83, true);
    put(SDL_SCANCODE_LGUI, 91, true);
    put(SDL_SCANCODE_RGUI, 92, true);
    put(SDL_SCANCODE_APPLICATION, 93, true);
    return table;
}

const std::array<KeyPosition, SDL_NUM_SCANCODES> Positions = buildPositions();

const KeyPosition* position(int sdlScancode) {
    // Scancode 0, SDL's unknown key, is rejected like the out-of-range values.
    if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return nullptr;
    const KeyPosition& key = Positions[static_cast<size_t>(sdlScancode)];
    return key.scanCode == 0 ? nullptr : &key;
}

}  // namespace

int setOneScanCode(int sdlScancode) {
    const KeyPosition* key = position(sdlScancode);
    return key == nullptr ? 0 : key->scanCode;
}

int directInputKeyCode(int sdlScancode) {
    const KeyPosition* key = position(sdlScancode);
    if (key == nullptr) return 0;
    // Delete, set-1 code 83 with E0, gives 211. The largest code, Application, gives 221, which is
    // below 256, so every code fits the state array.
    return key->extended ? key->scanCode + 128 : key->scanCode;
}

void fillKeyState(const uint8_t* sdlKeys, int count, std::array<uint8_t, 256>& state) {
    state.fill(0);
    if (sdlKeys == nullptr) return;
    // The cap applies because no scancode at or past SDL_NUM_SCANCODES has a table entry. A count
    // of 1 or less leaves every key up, since the loop starts past the unknown scancode 0.
    if (count > SDL_NUM_SCANCODES) count = SDL_NUM_SCANCODES;
    for (int scancode = 1; scancode < count; ++scancode) {
        if (sdlKeys[scancode] == 0) continue;
        const int code = directInputKeyCode(scancode);
        if (code != 0) state[static_cast<size_t>(code)] = 0x80;
    }
}
