#pragma once
// Keyboard positions: SDL scancodes to PC set-1 scan codes (the typing path) and to
// DirectInput key codes (the polled key state). Pure tables; no window needed.

#include <array>
#include <cstdint>

// Set-1 scan code that a key message carries for the key, without the E0 prefix of the
// extended keys (Up gives 72, like the number pad's 8); 0 for keys without one.
int setOneScanCode(int sdlScancode);

// DirectInput key code of the key: its set-1 code, with 128 added for the extended keys
// (Up 200, Left 203, Right 205, Down 208); 0 for keys without one.
int directInputKeyCode(int sdlScancode);

// Fills the 256-byte key state by DirectInput key codes from SDL's keyboard state (one byte
// per SDL scancode, non-zero while down): 0x80 for every key down, 0 for the rest.
void fillKeyState(const uint8_t* sdlKeys, int count, std::array<uint8_t, 256>& state);
