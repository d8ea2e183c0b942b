#pragma once
// Editing with the mouse (edit mode on, console hidden): a left click selects the piece drawn
// in front under the pointer and a drag moves it by whole pixels (one undo step a drag); a
// right drag moves the origin; the wheel steps frames; a click on the tile strip sets the
// selected piece's first tile. Positions are canvas pixels.

#include <cstdint>
#include <optional>

class SpriteObject;
struct ViewSettings;

struct MouseButtonInput {
    bool down = false;
    bool pressed = false;   // went down since the last frame
    bool released = false;  // went up since the last frame
    int32_t pressX = 0;     // where it went down
    int32_t pressY = 0;
};

struct MouseInput {
    int32_t x = 0;
    int32_t y = 0;
    MouseButtonInput left;
    MouseButtonInput right;
    int wheel = 0;  // steps, positive away from the user (earlier frames)
};

class MouseEditing {
public:
    // tileCount: the loaded tiles the strip shows (when view.tilesOn).
    void apply(SpriteObject& object, ViewSettings& view, const MouseInput& mouse, int32_t tileCount);
    // Forgets drags in progress (the console was shown, edit mode left).
    void cancel();

private:
    struct PieceDrag {
        int32_t frame = 0;
        int32_t fragment = 0;
        int32_t startX = 0;  // pointer where the drag began
        int32_t startY = 0;
        int32_t pieceX = 0;  // the piece's offsets then
        int32_t pieceY = 0;
        uint32_t burst = 0;
    };
    struct OriginDrag {
        int32_t startX = 0;
        int32_t startY = 0;
        int32_t originX = 0;
        int32_t originY = 0;
    };
    std::optional<PieceDrag> pieceDrag_;
    std::optional<OriginDrag> originDrag_;
    uint32_t bursts_ = 0;  // mouse edits count their own bursts, apart from the keys'
};
