#pragma once
// Single-key editing of the selected fragment and frame, read from the polled key state.

#include <array>
#include <cstdint>

#include "editor/key_state.h"

struct SpriteMappings;
struct ViewSettings;
struct IndexedImage;
struct Font;

// The selected fragment's values as the status display shows them.
struct StatusValues {
    int32_t shape = 0;
    int32_t firstTile = 0;
    int32_t priority = 0;
    int32_t hflip = 0;
    int32_t vflip = 0;
    int32_t paletteLine = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct KeyInput {
    const KeyState& now;
    const KeyState& previous;
    KeyPhase phase(int code) const { return keyPhase(now, previous, code); }
    bool pressed(int code) const { return phase(code) == KeyPhase::Pressed; }
};

class EditingKeys {
public:
    // True in the frame a key goes down and, while held, every frame from the eighth on.
    bool keyRepeat(const KeyInput& keys, int code);

    // The editing work for the selected fragment (edit mode on, selected frame in use):
    // disabled-frame notice, selection, shape, flips, palette line, tile, priority, the
    // blinking outline, position and the status text. runTime blinks the outline.
    void editFragment(SpriteMappings& mappings, const ViewSettings& view, const KeyInput& keys, IndexedImage& canvas,
                      const Font* font, double runTime);
    // Keys A and Z (palette-line offset) and S and X (frame selection), whatever the edit mode.
    void selectLineAndFrame(SpriteMappings& mappings, ViewSettings& view, const KeyInput& keys);

    const StatusValues& status() const { return status_; }
    int32_t repeatCounter(int code) const { return repeatCounters_[static_cast<size_t>(code & 255)]; }

private:
    std::array<int32_t, 256> repeatCounters_{};
    StatusValues status_{};
};

// Whether blinking elements show: the whole part of run time x 4 is odd.
inline bool blinkOn(double runTime) { return (static_cast<int64_t>(runTime * 4.0) & 1) != 0; }
