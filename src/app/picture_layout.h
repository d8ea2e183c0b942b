#pragma once
// Where the 320 x 240 picture lies in the window, and which picture pixel the pointer is on.

#include <cstdint>

inline constexpr int MIN_WINDOW_SCALE = 1;
inline constexpr int MAX_WINDOW_SCALE = 4;

struct PictureRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

struct PicturePoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const PicturePoint&, const PicturePoint&) = default;
};

// Windowed, the picture fills the window (which is a whole multiple of it). Full screen, it is
// scaled by the largest whole factor that fits (at least 1) and centred, so every pixel stays
// square and sharp and nothing is cut off.
PictureRect pictureRect(int32_t windowWidth, int32_t windowHeight, bool fullScreen);

// The picture pixel under window pixel (x, y), rounding down; outside the picture (negative
// or past 319 / 239) when the pointer is beside it.
PicturePoint windowToPicture(int32_t x, int32_t y, const PictureRect& rect);
