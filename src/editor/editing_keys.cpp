#include "editor/editing_keys.h"

#include <algorithm>
#include <cstdio>

#include "editor/status_display.h"
#include "editor/view_settings.h"
#include "mappings/sprite_mappings.h"
#include "video/font.h"
#include "video/indexed_image.h"
#include "video/sprite_renderer.h"

namespace {

// The six tile-step key pairs: decrease, increase, step.
struct TileStep {
    int decrease, increase, step;
};
constexpr TileStep kTileSteps[] = {
    {DIK::K4, DIK::R, 1}, {DIK::K5, DIK::T, 16}, {DIK::K6, DIK::Y, 32},
    {DIK::K7, DIK::U, 64}, {DIK::K8, DIK::I, 128}, {DIK::K9, DIK::O, 256},
};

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

void EditingKeys::editFragment(SpriteMappings& mappings, const ViewSettings& view, const KeyInput& keys,
                               IndexedImage& canvas, const Font* font, double runTime) {
    if (mappings.currentFrame < 0 || mappings.currentFrame >= MAX_FRAMES) return;
    MappingFrame& frame = mappings.frames[static_cast<size_t>(mappings.currentFrame)];
    if (!frame.inUse()) return;

    if (frame.disabled) {
        if (font != nullptr) {
            char text[64];
            std::snprintf(text, sizeof text, "frame %d disabled! press 'm' to enable.", mappings.currentFrame);
            font->drawText(canvas, 10, 112, text, 246);
        }
        if (keys.pressed(DIK::M)) frame.disabled = 0;
        return;
    }

    if (keys.pressed(DIK::M)) frame.disabled = 1;

    // Fragment selection; a selection past the frame's fragments comes back with C.
    if (keyRepeat(keys, DIK::D)) {
        mappings.currentFragment = std::max(mappings.currentFragment - 1, 0);
    } else if (keyRepeat(keys, DIK::C)) {
        mappings.currentFragment = std::min(mappings.currentFragment + 1, frame.fragmentCount - 1);
    }
    const int32_t selected = std::clamp(mappings.currentFragment, 0, MAX_FRAGMENTS - 1);
    MappingFragment& fragment = frame.fragments[static_cast<size_t>(selected)];

    if (keyRepeat(keys, DIK::F)) {
        fragment.shape = static_cast<uint8_t>(std::max(fragment.shape - 1, 0));
    } else if (keyRepeat(keys, DIK::V)) {
        fragment.shape = static_cast<uint8_t>(std::min(fragment.shape + 1, 15));
    }

    uint32_t pattern = fragment.pattern;
    if (keys.pressed(DIK::Q)) pattern ^= 0x0800;
    if (keys.pressed(DIK::W)) pattern ^= 0x1000;

    int32_t line = static_cast<int32_t>((pattern >> 13) & 3);
    if (keys.pressed(DIK::G)) {
        line = std::max(line - 1, 0);
    } else if (keys.pressed(DIK::B)) {
        line = std::min(line + 1, 3);
    }
    pattern = (pattern & ~0x6000u) | (static_cast<uint32_t>(line) << 13);

    int32_t tile = static_cast<int32_t>(pattern & 0x7FF);
    for (const TileStep& pair : kTileSteps) {
        if (keyRepeat(keys, pair.decrease)) {
            tile = (tile - pair.step) & 0x7FF;
        } else if (keyRepeat(keys, pair.increase)) {
            tile = (tile + pair.step) & 0x7FF;
        }
    }
    pattern = (pattern & ~0x7FFu) | static_cast<uint32_t>(tile);

    if (keys.pressed(DIK::E)) pattern ^= 0x8000;

    fragment.pattern = static_cast<uint16_t>(pattern);
    status_.priority = (pattern >> 15) & 1;
    status_.vflip = (pattern >> 12) & 1;
    status_.hflip = (pattern >> 11) & 1;
    status_.shape = fragment.shape;
    status_.paletteLine = line;
    status_.firstTile = tile;

    // The outline shows where the fragment was before this frame's arrow keys.
    if (blinkOn(runTime)) {
        const RenderSettings where{view.originX, view.originY, view.paletteLineOffset};
        if (const auto box = fragmentBox(mappings, mappings.currentFrame, selected, where)) {
            canvas.drawRect(box->left, box->top, box->right, box->bottom, status_.priority ? 246 : 247);
        }
    }

    int32_t x = fragment.x;
    int32_t y = fragment.y;
    if (keyRepeat(keys, DIK::LEFT)) --x;
    if (keyRepeat(keys, DIK::RIGHT)) ++x;
    if (keyRepeat(keys, DIK::UP)) --y;
    if (keyRepeat(keys, DIK::DOWN)) ++y;
    if (mappings.format == MappingFormat::S1) x = static_cast<int8_t>(static_cast<uint8_t>(x));  // one signed byte
    fragment.x = static_cast<int16_t>(static_cast<uint16_t>(x));
    fragment.y = static_cast<int8_t>(static_cast<uint8_t>(y));
    status_.x = fragment.x;
    status_.y = fragment.y;

    if (view.statusOn && font != nullptr) {
        drawStatusDisplay(canvas, *font, view, mappings.currentFrame, mappings.currentFragment, fragment.imageLink,
                          status_);
    }
}

void EditingKeys::selectLineAndFrame(SpriteMappings& mappings, ViewSettings& view, const KeyInput& keys) {
    if (keys.pressed(DIK::A)) {
        view.paletteLineOffset = view.paletteLineOffset - 1 < 0 ? 3 : view.paletteLineOffset - 1;
    } else if (keys.pressed(DIK::Z)) {
        view.paletteLineOffset = view.paletteLineOffset + 1 > 3 ? 0 : view.paletteLineOffset + 1;
    }

    if (!mappings.loaded()) return;
    if (keyRepeat(keys, DIK::S)) {
        if (mappings.currentFrame > 0) {
            --mappings.currentFrame;
            mappings.currentFragment = 0;
        }
    } else if (keyRepeat(keys, DIK::X)) {
        if (mappings.currentFrame < mappings.frameCount - 1) {
            ++mappings.currentFrame;
            mappings.currentFragment = 0;
        } else {
            mappings.currentFrame = mappings.frameCount - 1;
        }
    }
}
