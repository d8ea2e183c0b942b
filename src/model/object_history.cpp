// The object's one undo history: recording steps, undoing and redoing them, and knowing
// part by part what differs from the files on disk.

#include "model/sprite_object.h"

#include <algorithm>
#include <utility>

namespace {

// Estimates the memory one stored frame holds: the struct itself plus the reserved capacity of its
// label, fragment list, cue entries and cue label. Capacity is counted rather than size because
// reserved memory stays held. The images the fragments point to are not counted.
size_t storedBytes(const StoredFrame& frame) {
    return sizeof(StoredFrame) + frame.label.capacity() + frame.fragments.capacity() * sizeof(StoredFragment) +
           frame.cues.cues.capacity() * sizeof(DplcEntry) + frame.cues.label.capacity();
}

// Counts only the lists waiting in extra: each list's struct plus its entries' capacity. The
// DplcState itself is not counted here.
size_t stateBytes(const DplcState& dplc) {
    size_t bytes = 0;
    for (const StoredCues& cues : dplc.extra) bytes += sizeof(StoredCues) + cues.cues.capacity() * sizeof(DplcEntry);
    return bytes;
}

// The two table file names are counted by capacity. Each art file and palette origin adds only its
// struct size, so their own file names are not counted.
size_t originBytes(const ObjectOrigins& origins) {
    return sizeof(ObjectOrigins) + origins.mappings.fileName.capacity() + origins.cues.fileName.capacity() +
           (origins.tiles.size() + origins.dplcArt.size()) * sizeof(ArtFile) +
           origins.palette.size() * sizeof(PaletteOrigin);
}

}  // namespace

// Frame inserts, moves and deletes touch the cues part too, but only while a DPLC is loaded,
// because then every frame carries its list. With a DPLC loaded the result is the bits of Mappings
// and Cues (0b11); without one it is Mappings alone (0b1).
PartSet SpriteObject::framesParts() const {
    return static_cast<PartSet>(partBit(ObjectPart::Mappings) | (state_.dplc.loaded ? partBit(ObjectPart::Cues) : 0));
}

// savedAt_ holds, per part, the history position at which that part matched its file on disk.
// nullopt means no reachable position matches. revision_ is bumped so that unsavedParts recomputes
// its cached answer.
void SpriteObject::record(Step step) {
    ++revision_;
    // A new change ends the redo list; a part saved in it is saved no more, unless none of
    // the steps thrown away changed it.
    for (ObjectPart part : ALL_OBJECT_PARTS) {
        std::optional<size_t>& saved = savedAt_[static_cast<size_t>(part)];
        // Only a saved position lying in the redo list, past position_, can be lost by cutting
        // that list.
        if (!saved || *saved <= position_) continue;
        // Example: position_ 3 and Palette saved at 5. If steps 3 and 4 left Palette alone, the
        // current state equals the saved one, and Palette becomes saved at 3. If either step
        // touched Palette, the saved state is gone.
        saved = touchedBetween(part, position_, *saved) ? std::nullopt : std::optional<size_t>{position_};
    }
    // Each dropped redo step takes its bytes out of historyBytes_, so the byte total stays equal
    // to the sum over history_.
    while (history_.size() > position_) {
        historyBytes_ -= stepBytes(history_.back());
        history_.pop_back();
    }
    historyBytes_ += stepBytes(step);
    history_.push_back(std::move(step));
    ++position_;
    // Any recorded step closes an open burst. setFragment reopens it after its own record when it
    // has a burst number.
    mergeOpen_ = false;
    // The oldest steps go first. A part saved before the oldest step stays known as saved
    // while that step did not change it.
    while (history_.size() > KEPT_HISTORY_STEPS &&
           (history_.size() > MAX_HISTORY_STEPS || historyBytes_ > MAX_HISTORY_BYTES)) {
        // The history never shrinks below KEPT_HISTORY_STEPS. Above that, it sheds the oldest
        // steps while it holds too many steps or too many bytes.
        const Step& oldest = history_.front();
        for (ObjectPart part : ALL_OBJECT_PARTS) {
            std::optional<size_t>& saved = savedAt_[static_cast<size_t>(part)];
            if (!saved) continue;
            // Removing the front step shifts every saved position down by one.
            if (*saved > 0) {
                --*saved;
            } else if ((oldest.parts & partBit(part)) != 0) {
                // A part saved at position 0 was on disk before the oldest step. Once that step,
                // which changed the part, is dropped, no position can reach the saved state.
                saved.reset();
            }
        }
        historyBytes_ -= stepBytes(oldest);
        history_.pop_front();
        --position_;
    }
}

// parts lists what unsavedParts will mark as changed by this step. A step with no parts changes no
// mark.
void SpriteObject::recordChanges(std::unique_ptr<StepChanges> changes, PartSet parts) {
    Step step;
    step.kind = StepKind::Changes;
    step.parts = parts;
    step.changes = std::move(changes);
    record(std::move(step));
}

// Fragment and Disabled steps hold no heap data, so they count as sizeof(Step) alone. For Changes
// steps the frame snapshots, the art vectors and the origins are added.
size_t SpriteObject::stepBytes(const Step& step) {
    size_t bytes = sizeof(Step);
    if (const StepChanges* changes = step.changes.get()) {
        bytes += sizeof(StepChanges) + changes->what.capacity();
        if (changes->frames) {
            const FramesChange& frames = *changes->frames;
            bytes += stateBytes(frames.stateBefore.dplc) + stateBytes(frames.stateAfter.dplc);
            for (const StoredFrame& frame : frames.before) bytes += storedBytes(frame);
            for (const StoredFrame& frame : frames.after) bytes += storedBytes(frame);
        }
        // The tile and DPLC art changes each hold a before vector and an after vector, and both
        // are counted by capacity.
        for (const auto* art : {&changes->tiles, &changes->dplcArt}) {
            if (*art) bytes += (*art)->before.capacity() + (*art)->after.capacity();
        }
        if (changes->origins) bytes += originBytes(changes->origins->before) + originBytes(changes->origins->after);
    }
    return bytes;
}

// Fragment steps carry no text. They leave the switch and are described from their before and
// after pieces.
std::string SpriteObject::describe(const Step& step) {
    switch (step.kind) {
    case StepKind::Changes:
        return step.changes->what;
    case StepKind::Disabled:
        return (step.disabledAfter ? "disabled frame " : "enabled frame ") + std::to_string(step.frame);
    case StepKind::Fragment:
        break;
    }
    return describePieceChange(step.frame, step.fragment, step.before, step.after);
}

// Counts how many kinds of field differ between a and b. Exactly one kind gives a specific verb;
// otherwise the text says "edited". Both flip bits count together as one kind. Example: x and the
// tile bits both change, so kinds is 2 and the text is "edited fragment 3 of frame 1". A change
// only to twoPlayer gives kinds 0, which is also "edited".
std::string SpriteObject::describePieceChange(int32_t frame, int32_t fragment, const Piece& a, const Piece& b) {
    const std::string where = "fragment " + std::to_string(fragment) + " of frame " + std::to_string(frame);
    const uint16_t changedBits = a.pattern ^ b.pattern;
    const bool moved = a.x != b.x || a.y != b.y;
    const bool reshaped = a.shape != b.shape;
    const int kinds = (moved ? 1 : 0) + (reshaped ? 1 : 0) + ((changedBits & PATTERN_TILE_MASK) ? 1 : 0) +
                      ((changedBits & PATTERN_FLIPS) ? 1 : 0) + ((changedBits & PATTERN_LINE_MASK) ? 1 : 0) +
                      ((changedBits & PATTERN_PRIORITY) ? 1 : 0);
    if (kinds != 1) return "edited " + where;
    if (moved) return "moved " + where;
    if (reshaped) return "reshaped " + where;
    if (changedBits & PATTERN_TILE_MASK) return "changed the tile of " + where;
    if (changedBits & PATTERN_FLIPS) return "flipped " + where;
    if (changedBits & PATTERN_LINE_MASK) return "changed the palette line of " + where;
    // Reached only when the priority bit is the single kind that changed.
    return "changed the priority of " + where;
}

// position_ counts the steps currently applied. Undo steps back one and reverts that step.
// Fragment and Disabled steps write their before values only if the frame slot is still in use.
// The selection moves to the edited piece. Returns the step's description, or nullopt when there
// is nothing to undo.
std::optional<std::string> SpriteObject::undo() {
    mergeOpen_ = false;
    if (position_ == 0) return std::nullopt;
    ++revision_;
    const Step& step = history_[--position_];
    switch (step.kind) {
    case StepKind::Fragment:
        if (MappingFrame* frame = frameInUse(step.frame)) frame->fragments[step.fragment].setFields(step.before);
        applySelection(Selection{step.frame, step.fragment});
        break;
    case StepKind::Disabled:
        if (MappingFrame* frame = frameInUse(step.frame)) frame->disabled = step.disabledBefore ? 1 : 0;
        applySelection(Selection{step.frame, step.fragment});
        break;
    case StepKind::Changes:
        applyChanges(*step.changes, true);
        break;
    }
    return describe(step);
}

// Mirrors undo. It reapplies the step at position_ and then advances, so redo after undo restores
// the same state.
std::optional<std::string> SpriteObject::redo() {
    mergeOpen_ = false;
    if (position_ == history_.size()) return std::nullopt;
    ++revision_;
    const Step& step = history_[position_++];
    switch (step.kind) {
    case StepKind::Fragment:
        if (MappingFrame* frame = frameInUse(step.frame)) frame->fragments[step.fragment].setFields(step.after);
        applySelection(Selection{step.frame, step.fragment});
        break;
    case StepKind::Disabled:
        if (MappingFrame* frame = frameInUse(step.frame)) frame->disabled = step.disabledAfter ? 1 : 0;
        applySelection(Selection{step.frame, step.fragment});
        break;
    case StepKind::Changes:
        applyChanges(*step.changes, false);
        break;
    }
    return describe(step);
}

// Step i lies between positions i and i + 1, so the steps checked are the half-open range [low,
// high), in either argument order. high is clamped to the history size. Example: from 5 to 2
// checks steps 2, 3 and 4.
bool SpriteObject::touchedBetween(ObjectPart part, size_t from, size_t to) const {
    const size_t low = std::min(from, to);
    const size_t high = std::min(std::max(from, to), history_.size());
    for (size_t i = low; i < high; ++i) {
        if ((history_[i].parts & partBit(part)) != 0) return true;
    }
    return false;
}

// The result is cached against (revision_, saves_). Every edit, undo and redo bumps revision_, and
// markLoaded bumps saves_. A part is unsaved when it has no saved position, or when any step
// between that position and now touched it. Example: Mappings saved at 4 and position_ now 2 after
// two undos. If steps 2 and 3 touched Mappings, it is marked; if they changed only the palette, it
// is not.
PartSet SpriteObject::unsavedParts() const {
    const std::pair<uint64_t, uint64_t> now{revision_, saves_};
    if (marksFor_ == now) return marks_;
    PartSet marks = 0;
    for (ObjectPart part : ALL_OBJECT_PARTS) {
        const std::optional<size_t>& saved = savedAt_[static_cast<size_t>(part)];
        if (!saved || touchedBetween(part, *saved, position_)) marks |= partBit(part);
    }
    marksFor_ = now;
    marks_ = marks;
    return marks;
}

bool SpriteObject::modified(ObjectPart part) const { return (unsavedParts() & partBit(part)) != 0; }

bool SpriteObject::modified() const { return unsavedParts() != 0; }

// Marks each part in parts as matching disk at the current position. saves_ is bumped because
// revision_ may not change, and the cached marks must still be recomputed.
void SpriteObject::markLoaded(PartSet parts) {
    for (ObjectPart part : ALL_OBJECT_PARTS) {
        if ((parts & partBit(part)) != 0) savedAt_[static_cast<size_t>(part)] = position_;
    }
    ++saves_;
}

void SpriteObject::markSaved(ObjectPart part) { markLoaded(partBit(part)); }

// Records where the table was written, so that later saves write it back the same way, and then
// marks mappings saved at the current position.
void SpriteObject::markMappingsSaved(TableOrigin origin) {
    origins_.mappings = std::move(origin);
    markSaved(ObjectPart::Mappings);
}

void SpriteObject::markCuesSaved(TableOrigin origin) {
    origins_.cues = std::move(origin);
    markSaved(ObjectPart::Cues);
}
