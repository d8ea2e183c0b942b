#pragma once
// The 256-colour display palette and the presented 320 x 240 frame.

#include <array>
#include <cstdint>

#include "video/indexed_image.h"

inline constexpr int32_t SCREEN_WIDTH = 320;
inline constexpr int32_t SCREEN_HEIGHT = 240;

// One palette entry; read as a little-endian 32-bit word it is r | g << 8 | b << 16 | a << 24.
struct PaletteEntry {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
    bool operator==(const PaletteEntry&) const = default;
};

// Entries 0-63 are the four Genesis palette lines, 64 and 245-255 interface colours.
using Palette = std::array<PaletteEntry, 256>;

// The Genesis palette: four lines of 16 colours; colour 0 of a line is transparent in sprites.
inline constexpr int GENESIS_COLORS = 64;
inline constexpr int LINE_COLORS = 16;
// Entries a user's image may set (GIF and BMP colour tables); 245-255 keep the interface.
inline constexpr int USER_PALETTE_ENTRIES = 245;

// Interface colours.
inline constexpr int COLOR_TITLE_VERSION = 46;   // the version line of the title screen
inline constexpr int COLOR_PALETTE_MAP = 64;     // palette map ground, set when the editor starts
inline constexpr int COLOR_TITLE_TEXT = 245;     // the title prompt; grid lines
inline constexpr int COLOR_NOTICE = 246;         // disabled-frame notice, outline of a priority piece
inline constexpr int COLOR_OUTLINE = 247;        // selection outline, status text
inline constexpr int COLOR_BACKGROUND = 252;     // editor background, transparent in the overlays
inline constexpr int COLOR_CONSOLE_OUTPUT = 254;
inline constexpr int COLOR_CONSOLE_LINE = 255;

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

struct DisplayFrame {
    IndexedImage image;  // 320 x 240, the picture that gets presented
    Palette palette{};

    // A black palette and a frame cleared to index 0.
    DisplayFrame();

    void clearFrame(int index) { image.fill(index); }
    // Stores the colour with alpha 255; indices outside 0-255 are ignored.
    void setColor(int index, int red, int green, int blue);
    Rgb getColor(int index) const;
    // Entry i := the first three bytes of the i-th 4-byte record, for i < count (at most 256).
    void loadColors(const uint8_t* records, int count);
};
