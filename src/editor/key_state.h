#pragma once
// Key codes of the polled keyboard state and the phase of a key between two frames.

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
inline constexpr int LCONTROL = 29, LSHIFT = 42, RSHIFT = 54, RCONTROL = 157;
inline constexpr int SPACE = 57;
inline constexpr int UP = 200, LEFT = 203, RIGHT = 205, DOWN = 208;
}  // namespace DIK

enum class KeyPhase { Up = 0, Pressed = 1, Held = 2, Released = 3 };

// One byte per key code; bit 7 set while the key is down.
using KeyState = std::array<uint8_t, 256>;

// The phase of key `code` from this frame's and the previous frame's state.
inline KeyPhase keyPhase(const KeyState& now, const KeyState& previous, int code) {
    if (code < 0 || code > 255) return KeyPhase::Up;
    const bool down = now[static_cast<size_t>(code)] >= 128;
    const bool before = previous[static_cast<size_t>(code)] >= 128;
    if (down) return before ? KeyPhase::Held : KeyPhase::Pressed;
    return before ? KeyPhase::Released : KeyPhase::Up;
}
