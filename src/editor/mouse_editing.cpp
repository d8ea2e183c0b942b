#include "editor/mouse_editing.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "editor/tile_strip.h"
#include "editor/view_settings.h"
#include "model/sprite_object.h"
#include "render/sprite_renderer.h"

namespace {

// Burst numbers of mouse edits have the top bit set, so they never join a key burst.
constexpr uint32_t MOUSE_BURST = 0x80000000u;

// The fragment of the frame under (x, y): the lowest number, as fragment 0 is drawn in front.
std::optional<int32_t> fragmentAt(const SpriteMappings& mappings, int32_t frame, const ViewSettings& view, int32_t x,
                                  int32_t y) {
    const MappingFrame& f = mappings.frames[static_cast<size_t>(frame)];
    const RenderSettings where{view.originX, view.originY, view.paletteLineOffset};
    for (int32_t k = 0; k < std::min<int32_t>(f.fragmentCount, MAX_FRAGMENTS); ++k) {
        const MappingFragment& piece = f.fragments[static_cast<size_t>(k)];
        const FragmentBox box = fragmentBox(piece.x, piece.y, piece.shape, where);
        if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) return k;
    }
    return std::nullopt;
}

// value + (now - start), kept inside 32 bits however far the pointer went.
int32_t shifted(int32_t value, int32_t now, int32_t start) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} + now - start, INT32_MIN, INT32_MAX));
}

}  // namespace

void MouseEditing::cancel() {
    pieceDrag_.reset();
    originDrag_.reset();
}

void MouseEditing::apply(SpriteObject& object, ViewSettings& view, const MouseInput& mouse, int32_t tileCount) {
    // The origin follows a right drag, whatever is loaded.
    if (mouse.right.pressed) originDrag_ = OriginDrag{mouse.right.pressX, mouse.right.pressY, view.originX, view.originY};
    if (originDrag_) {
        view.originX = shifted(originDrag_->originX, mouse.x, originDrag_->startX);
        view.originY = shifted(originDrag_->originY, mouse.y, originDrag_->startY);
        if (!mouse.right.down) originDrag_.reset();
    }

    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        pieceDrag_.reset();
        return;
    }
    // The wheel steps frames as S and X do, one frame a step.
    for (int step = 0; step < std::abs(mouse.wheel); ++step) {
        const int32_t frame = mappings.currentFrame + (mouse.wheel > 0 ? -1 : 1);
        if (frame < 0 || frame >= mappings.frameCount) break;
        object.select(frame, 0);
        pieceDrag_.reset();
    }

    const int32_t frame = mappings.currentFrame;
    if (frame < 0 || frame >= mappings.frameCount) return;
    const MappingFrame& f = mappings.frames[static_cast<size_t>(frame)];
    if (!f.inUse() || f.disabled) {
        pieceDrag_.reset();
        return;
    }

    if (mouse.left.pressed) {
        pieceDrag_.reset();
        const int32_t selected = std::clamp<int32_t>(mappings.currentFragment, 0, f.fragmentCount - 1);
        const std::optional<int32_t> tile =
            view.tilesOn ? tileStripTileAt(view, mouse.left.pressX, mouse.left.pressY, tileCount) : std::nullopt;
        if (tile) {
            Piece fields = f.fragments[static_cast<size_t>(selected)].fields();
            fields.setTile(*tile);
            object.setFragment(frame, selected, fields, MOUSE_BURST | ++bursts_);
        } else if (const auto hit = fragmentAt(mappings, frame, view, mouse.left.pressX, mouse.left.pressY)) {
            object.select(frame, *hit);
            const MappingFragment& piece = f.fragments[static_cast<size_t>(*hit)];
            pieceDrag_ = PieceDrag{frame, *hit, mouse.left.pressX, mouse.left.pressY, piece.x, piece.y, MOUSE_BURST | ++bursts_};
        }
    }
    if (!pieceDrag_) return;
    if (pieceDrag_->frame != frame || pieceDrag_->fragment >= f.fragmentCount) {
        pieceDrag_.reset();
        return;
    }
    // Whole pixels from where the drag began, wrapping as the arrow keys do.
    Piece fields = f.fragments[static_cast<size_t>(pieceDrag_->fragment)].fields();
    int32_t x = shifted(pieceDrag_->pieceX, mouse.x, pieceDrag_->startX);
    const int32_t y = shifted(pieceDrag_->pieceY, mouse.y, pieceDrag_->startY);
    if (mappings.format == MappingFormat::S1) x = static_cast<int8_t>(static_cast<uint8_t>(x));
    fields.x = static_cast<int16_t>(static_cast<uint16_t>(x));
    fields.y = static_cast<int8_t>(static_cast<uint8_t>(y));
    object.setFragment(pieceDrag_->frame, pieceDrag_->fragment, fields, pieceDrag_->burst);
    if (!mouse.left.down) pieceDrag_.reset();
}
