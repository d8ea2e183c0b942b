#include "editor/editing_keys.h"

#include <algorithm>
#include <cstdio>

#include "editor/status_display.h"
#include "editor/view_settings.h"
#include "model/sprite_object.h"
#include "video/display_frame.h"
#include "video/font.h"
#include "video/indexed_image.h"

namespace {

// The six tile-step key pairs: decrease, increase, step.
struct TileStep {
    int decrease, increase, step;
};
constexpr TileStep kTileSteps[] = {
    {DIK::K4, DIK::R, 1}, {DIK::K5, DIK::T, 16}, {DIK::K6, DIK::Y, 32},
    {DIK::K7, DIK::U, 64}, {DIK::K8, DIK::I, 128}, {DIK::K9, DIK::O, 256},
};

// Every key that edits the selected fragment or selects another: a press of any of them
// starts a new undo step, their repeats continue it.
constexpr int kEditingKeys[] = {DIK::D,  DIK::C,  DIK::F,  DIK::V,  DIK::Q,  DIK::W,    DIK::G,     DIK::B,
                                DIK::K4, DIK::K5, DIK::K6, DIK::K7, DIK::K8, DIK::K9,   DIK::R,     DIK::T,
                                DIK::Y,  DIK::U,  DIK::I,  DIK::O,  DIK::E,  DIK::LEFT, DIK::RIGHT, DIK::UP,
                                DIK::DOWN};

}  // namespace

bool EditingKeys::keyRepeat(const KeyInput& keys, int code) {
    int32_t& counter = repeatCounters_[static_cast<size_t>(code & 255)];
    switch (keys.phase(code)) {
    case KeyPhase::Released:
        counter = 0;
        return false;
    case KeyPhase::Held:
        if (counter == 0) return true;
        ++counter;
        return false;
    case KeyPhase::Pressed:
        counter = -7;
        return true;
    case KeyPhase::Up:
        return false;
    }
    return false;
}

HistoryRequest EditingKeys::historyKeys(const KeyInput& keys) const {
    if (!keys.ctrlDown()) return HistoryRequest::None;
    if (keys.pressed(DIK::Z)) return keys.shiftDown() ? HistoryRequest::Redo : HistoryRequest::Undo;
    if (keys.pressed(DIK::Y)) return HistoryRequest::Redo;
    return HistoryRequest::None;
}

ClipboardRequest EditingKeys::clipboardKeys(const KeyInput& keys) const {
    if (!keys.ctrlDown()) return ClipboardRequest::None;
    const bool frame = keys.shiftDown();
    if (keys.pressed(DIK::C)) return frame ? ClipboardRequest::CopyFrame : ClipboardRequest::CopyFragment;
    if (keys.pressed(DIK::V)) return frame ? ClipboardRequest::PasteFrame : ClipboardRequest::PasteFragment;
    if (keys.pressed(DIK::D)) return frame ? ClipboardRequest::DuplicateFrame : ClipboardRequest::DuplicateFragment;
    return ClipboardRequest::None;
}

EditingDisplay EditingKeys::editFragment(SpriteObject& object, const ViewSettings& view, const KeyInput& keys,
                                         double runTime) {
    EditingDisplay display;
    const SpriteMappings& mappings = object.mappings();
    const int32_t frameIndex = mappings.currentFrame;
    if (frameIndex < 0 || frameIndex >= MAX_FRAMES) return display;
    const MappingFrame& frame = mappings.frames[static_cast<size_t>(frameIndex)];
    if (!frame.inUse()) return display;
    // Ctrl turns the letters and digits into shortcuts: they are read (their repeat state
    // stays right) but do not edit.
    const bool letters = !keys.ctrlDown();

    if (frame.disabled) {
        display.disabledFrame = frameIndex;
        if (letters && keys.pressed(DIK::M)) object.setDisabled(frameIndex, false);
        return display;
    }

    if (letters && keys.pressed(DIK::M)) object.setDisabled(frameIndex, true);
    for (int code : kEditingKeys) {
        if (keys.pressed(code)) {
            ++burst_;
            break;
        }
    }

    // Fragment selection; a selection past the frame's fragments comes back with C.
    int32_t selection = mappings.currentFragment;
    if (keyRepeat(keys, DIK::D)) {
        if (letters) selection = std::max(selection - 1, 0);
    } else if (keyRepeat(keys, DIK::C)) {
        if (letters) selection = std::min(selection + 1, frame.fragmentCount - 1);
    }
    if (selection != mappings.currentFragment) object.select(frameIndex, selection);
    const int32_t selected = std::clamp(selection, 0, MAX_FRAGMENTS - 1);
    const MappingFragment& fragment = frame.fragments[static_cast<size_t>(selected)];
    Piece fields = fragment.fields();

    if (keyRepeat(keys, DIK::F)) {
        if (letters) fields.shape = static_cast<uint8_t>(std::max(fields.shape - 1, 0));
    } else if (keyRepeat(keys, DIK::V)) {
        if (letters) fields.shape = static_cast<uint8_t>(std::min(fields.shape + 1, 15));
    }

    if (letters && keys.pressed(DIK::Q)) fields.pattern ^= PATTERN_HFLIP;
    if (letters && keys.pressed(DIK::W)) fields.pattern ^= PATTERN_VFLIP;

    int32_t line = fields.paletteLine();
    if (keys.pressed(DIK::G)) {
        if (letters) line = std::max(line - 1, 0);
    } else if (keys.pressed(DIK::B)) {
        if (letters) line = std::min(line + 1, 3);
    }
    fields.setPaletteLine(line);

    int32_t tile = fields.tile();
    for (const TileStep& pair : kTileSteps) {
        if (keyRepeat(keys, pair.decrease)) {
            if (letters) tile = (tile - pair.step) & PATTERN_TILE_MASK;
        } else if (keyRepeat(keys, pair.increase)) {
            if (letters) tile = (tile + pair.step) & PATTERN_TILE_MASK;
        }
    }
    fields.setTile(tile);

    if (letters && keys.pressed(DIK::E)) fields.pattern ^= PATTERN_PRIORITY;

    status_.priority = fields.priority() ? 1 : 0;
    status_.vflip = fields.vflip() ? 1 : 0;
    status_.hflip = fields.hflip() ? 1 : 0;
    status_.shape = fields.shape;
    status_.paletteLine = line;
    status_.firstTile = tile;

    // The outline shows where the fragment was before this frame's arrow keys.
    if (blinkOn(runTime)) {
        const RenderSettings where{view.originX, view.originY, view.paletteLineOffset};
        display.outline = fragmentBox(fields.x, fields.y, fields.shape, where);
        display.outlineColor = status_.priority ? COLOR_NOTICE : COLOR_OUTLINE;
    }

    int32_t x = fields.x;
    int32_t y = fields.y;
    if (keyRepeat(keys, DIK::LEFT)) --x;
    if (keyRepeat(keys, DIK::RIGHT)) ++x;
    if (keyRepeat(keys, DIK::UP)) --y;
    if (keyRepeat(keys, DIK::DOWN)) ++y;
    if (mappings.format == MappingFormat::S1) x = static_cast<int8_t>(static_cast<uint8_t>(x));  // one signed byte
    fields.x = static_cast<int16_t>(static_cast<uint16_t>(x));
    fields.y = static_cast<int8_t>(static_cast<uint8_t>(y));
    status_.x = fields.x;
    status_.y = fields.y;
    object.setFragment(frameIndex, selected, fields, burst_);

    display.showStatus = view.statusOn;
    display.frame = frameIndex;
    display.fragment = mappings.currentFragment;
    display.imageLink = fragment.imageLink;
    display.status = status_;
    display.extraStatusLines.push_back(positionStatusLine(frameIndex, mappings.frameCount, mappings.currentFragment,
                                                          frame.fragmentCount));
    if (!frame.label.empty()) display.extraStatusLines.push_back(frame.label);
    if (frame.hasCues) {
        for (std::string& line : cueStatusLines(frame.cues, (SCREEN_WIDTH - view.statusX) / 8)) {
            display.extraStatusLines.push_back(std::move(line));
        }
    }
    return display;
}

void EditingKeys::selectLineAndFrame(SpriteObject& object, ViewSettings& view, const KeyInput& keys) {
    const bool letters = !keys.ctrlDown();
    if (keys.pressed(DIK::A)) {
        if (letters) view.paletteLineOffset = view.paletteLineOffset - 1 < 0 ? 3 : view.paletteLineOffset - 1;
    } else if (keys.pressed(DIK::Z)) {
        if (letters) view.paletteLineOffset = view.paletteLineOffset + 1 > 3 ? 0 : view.paletteLineOffset + 1;
    }

    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) return;
    if (keyRepeat(keys, DIK::S)) {
        if (letters && mappings.currentFrame > 0) object.select(mappings.currentFrame - 1, 0);
    } else if (keyRepeat(keys, DIK::X)) {
        if (!letters) return;
        if (mappings.currentFrame < mappings.frameCount - 1) {
            object.select(mappings.currentFrame + 1, 0);
        } else {
            object.select(mappings.frameCount - 1, mappings.currentFragment);
        }
    }
}

void drawEditingDisplay(IndexedImage& canvas, const Font* font, const ViewSettings& view, const EditingDisplay& display) {
    if (display.disabledFrame) {
        if (font != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "frame %d disabled! press 'm' to enable.", *display.disabledFrame);
            font->drawText(canvas, 10, 112, text, COLOR_NOTICE);
        }
        return;
    }
    if (display.outline) {
        const FragmentBox& box = *display.outline;
        canvas.drawRect(box.left, box.top, box.right, box.bottom, display.outlineColor);
    }
    if (display.showStatus && font != nullptr) {
        drawStatusDisplay(canvas, *font, view, display.frame, display.fragment, display.imageLink, display.status,
                          display.extraStatusLines);
    }
}
