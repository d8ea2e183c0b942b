/*
 * Maps between window pixels and the 320 x 240 picture: pictureRect places the picture in the
 * window, and windowToPicture scales a pointer position back through that rectangle.
 */
#include "app/picture_layout.h"

#include <algorithm>

#include "video/display_frame.h"

namespace {

int32_t floorDivide(int64_t a, int64_t b) {
    int64_t q = a / b;
    // Division truncates toward zero, so a remainder with differing signs steps down one to reach
    // the floor: -320 / 640 truncates to 0 but gives -1 here, keeping points left of the picture
    // negative.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return static_cast<int32_t>(q);
}

}  // namespace

PictureRect pictureRect(int32_t windowWidth, int32_t windowHeight, bool fullScreen) {
    if (!fullScreen) return PictureRect{0, 0, std::max(windowWidth, 1), std::max(windowHeight, 1)};
    const int32_t factor = std::max(1, std::min(windowWidth / SCREEN_WIDTH, windowHeight / SCREEN_HEIGHT));
    const int32_t w = SCREEN_WIDTH * factor;
    const int32_t h = SCREEN_HEIGHT * factor;
    return PictureRect{(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

PicturePoint windowToPicture(int32_t x, int32_t y, const PictureRect& rect) {
    return PicturePoint{floorDivide((int64_t{x} - rect.x) * SCREEN_WIDTH, std::max(rect.width, 1)),
                        floorDivide((int64_t{y} - rect.y) * SCREEN_HEIGHT, std::max(rect.height, 1))};
}
