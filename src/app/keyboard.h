#pragma once
// Key codes, key phases and the typing tables that turn scan codes into character codes.

#include <array>
#include <cstddef>
#include <cstdint>

// DirectInput key codes (keyboard positions; extended keys have 128 added).
namespace DIK {
inline constexpr int ESCAPE = 1;
inline constexpr int K4 = 5, K5 = 6, K6 = 7, K7 = 8, K8 = 9, K9 = 10;
inline constexpr int Q = 16, W = 17, E = 18, R = 19, T = 20, Y = 21, U = 22, I = 23, O = 24;
inline constexpr int A = 30, S = 31, D = 32, F = 33, G = 34;
inline constexpr int Z = 44, X = 45, C = 46, V = 47, B = 48, M = 50;
inline constexpr int SPACE = 57;
inline constexpr int UP = 200, LEFT = 203, RIGHT = 205, DOWN = 208;
}  // namespace DIK

enum class KeyPhase { Up = 0, Pressed = 1, Held = 2, Released = 3 };

using KeyState = std::array<uint8_t, 256>;

// The phase of key `code` from this frame's and the previous frame's state (bit 7 = down).
KeyPhase keyPhase(const KeyState& now, const KeyState& previous, int code);

// Character code of a set-1 scan code on a US keyboard; 0 for none or scan codes above 127.
uint8_t scanCodeToChar(int scanCode);
// The shifted character of a code; codes without a shifted form map to themselves.
uint8_t shiftChar(uint8_t code);

extern const std::array<uint8_t, 128> ScanCodeMap;
extern const std::array<uint8_t, 256> ShiftMap;

inline constexpr uint8_t CHAR_SHIFT = 134;
