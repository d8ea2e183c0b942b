#pragma once
// Key codes, key phases and the typing tables that turn scan codes into character codes.

#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/key_state.h"

// Character code of a set-1 scan code on a US keyboard; 0 for none or scan codes above 127.
uint8_t scanCodeToChar(int scanCode);
// The shifted character of a code; codes without a shifted form map to themselves.
uint8_t shiftChar(uint8_t code);

extern const std::array<uint8_t, 128> ScanCodeMap;
extern const std::array<uint8_t, 256> ShiftMap;

inline constexpr uint8_t CHAR_SHIFT = 134;
