#pragma once
// Single-key editing of the selected fragment and frame, read from the polled key state.
// The keys change the object and say what to show; drawing is a separate step, so the
// same input path serves the keyboard today and the mouse later.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/key_state.h"
#include "render/sprite_renderer.h"

class SpriteObject;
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
    bool down(int code) const { return now[static_cast<size_t>(code & 255)] >= 128; }
    // While Ctrl is down the letter and digit keys do not edit (Ctrl+Z must not also act as Z).
    bool ctrlDown() const { return down(DIK::LCONTROL) || down(DIK::RCONTROL); }
    bool shiftDown() const { return down(DIK::LSHIFT) || down(DIK::RSHIFT); }
};

// What one frame of editing shows, in drawing order.
struct EditingDisplay {
    std::optional<int32_t> disabledFrame;  // the notice "frame N disabled! press 'm' to enable."
    std::optional<FragmentBox> outline;    // the selection outline, on its visible half-cycle
    int outlineColor = 0;
    bool showStatus = false;               // the status text of the values below
    int32_t frame = 0;
    int32_t fragment = 0;
    uint8_t imageLink = 0;
    StatusValues status;
    std::vector<std::string> extraStatusLines;  // below the usual status text
};

enum class HistoryRequest { None, Undo, Redo };
enum class ClipboardRequest { None, CopyFragment, PasteFragment, DuplicateFragment, CopyFrame, PasteFrame, DuplicateFrame };

class EditingKeys {
public:
    // True in the frame a key goes down and, while held, every frame from the eighth on.
    bool keyRepeat(const KeyInput& keys, int code);

    // Ctrl+Z asks to undo; Ctrl+Y and Ctrl+Shift+Z to redo (each once per press).
    HistoryRequest historyKeys(const KeyInput& keys) const;
    // Ctrl+C, Ctrl+V and Ctrl+D copy, paste and duplicate the selected fragment; with Shift
    // as well, the selected frame (each once per press).
    ClipboardRequest clipboardKeys(const KeyInput& keys) const;
    // The editing work for the selected fragment (edit mode on, selected frame in use):
    // disabled-frame notice, selection, shape, flips, palette line, tile, priority, the
    // blinking outline (runTime), position and the status values. A held key's auto-repeat
    // burst on one fragment is one undo step.
    EditingDisplay editFragment(SpriteObject& object, const ViewSettings& view, const KeyInput& keys,
                                double runTime);
    // Keys A and Z (palette-line offset) and S and X (frame selection), whatever the edit mode.
    void selectLineAndFrame(SpriteObject& object, ViewSettings& view, const KeyInput& keys);

    const StatusValues& status() const { return status_; }
    int32_t repeatCounter(int code) const { return repeatCounters_[static_cast<size_t>(code & 255)]; }

private:
    std::array<int32_t, 256> repeatCounters_{};
    StatusValues status_{};
    uint32_t burst_ = 0;  // numbers the presses, so a press and its repeats are one undo step
};

// Draws what editFragment asked for: notice, outline, status text.
void drawEditingDisplay(IndexedImage& canvas, const Font* font, const ViewSettings& view, const EditingDisplay& display);

// Whether blinking elements show: the whole part of run time x 4 is odd.
inline bool blinkOn(double runTime) { return (static_cast<int64_t>(runTime * 4.0) & 1) != 0; }
