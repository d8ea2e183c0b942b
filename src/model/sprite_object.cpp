/*
 * Edits the frames, fragments and DPLC cue lists of a sprite object, and records each edit for
 * undo. Most frame edits snapshot the affected frames with storeFrame, then build a StepChanges
 * holding before and after frames, state, selection and origins. They apply it through
 * applyChanges and record it, so undo and redo replay the same snapshots through restoreFrame.
 * Other edits change the slots in place first and then call recordFrames, which snapshots the
 * resulting frames. Piece edits use setFragment. When a frame's list follows its pieces,
 * setFragmentWithCues rebuilds the list instead, and the steps of one held-key burst merge into
 * one. framesMayShiftFrom and rebuildCues leave a message in refusal_ for takeRefusal.
 */
#include "model/sprite_object.h"

#include "model/cue_lists.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The stored form of defaultFragment's fields, used to fill empty records and empty replacements.
StoredFragment defaultStoredFragment() {
    StoredFragment fragment;
    fragment.fields = defaultFragment().fields();
    return fragment;
}

// Frees every frame slot and the private images of its fragments. Slots are cleared whenever
// they are freed, so only those in use need clearing.
void freeAllFrames(SpriteMappings& m) {
    for (MappingFrame& frame : m.frames) {
        if (frame.inUse()) frame = MappingFrame{};
    }
    m.frameCount = 0;
}

// Two null images are equal and one null image never is. Otherwise the size and pixels are
// compared, not the pointers, so the separate copies storeFrame makes of one image compare equal.
bool sameImage(const std::shared_ptr<const IndexedImage>& a, const std::shared_ptr<const IndexedImage>& b) {
    if (!a || !b) return !a && !b;
    return a->width == b->width && a->height == b->height && a->pixels == b->pixels;
}

// Whether two frames are the same to a mappings file (and to the drawing).
bool sameMappings(const StoredFrame& a, const StoredFrame& b) {
    // Cue data is compared by sameCues. handMadeCues is compared by neither function, and
    // twoPlayer is compared through the Piece equality.
    if (a.disabled != b.disabled || a.label != b.label || a.sourceRecord != b.sourceRecord ||
        a.fragments.size() != b.fragments.size()) {
        return false;
    }
    for (size_t k = 0; k < a.fragments.size(); ++k) {
        const StoredFragment& x = a.fragments[k];
        const StoredFragment& y = b.fragments[k];
        if (!(x.fields == y.fields) || x.imageLink != y.imageLink || !sameImage(x.image, y.image)) return false;
    }
    return true;
}

bool sameList(const StoredCues& a, const StoredCues& b) {
    // Compares the entries, the label and the file record, so two lists with the same entries but
    // different labels differ.
    return a.cues == b.cues && a.label == b.label && a.sourceRecord == b.sourceRecord;
}

bool sameLists(const std::vector<StoredCues>& a, const std::vector<StoredCues>& b) {
    // The four-iterator std::equal also compares the lengths, so a missing list counts as a
    // difference.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameList);
}

// Whether two frames carry the same cue list.
bool sameCues(const StoredFrame& a, const StoredFrame& b) { return a.hasCues == b.hasCues && sameList(a.cues, b.cues); }

}  // namespace

// Snapshots a slot. A free slot stores no fragments. Fragment slots past fragmentCount are not
// stored. Each private image is copied into a shared const image, so the snapshot does not change
// with later edits of the live frame.
StoredFrame storeFrame(const MappingFrame& frame) {
    StoredFrame stored;
    stored.disabled = frame.disabled != 0;
    stored.label = frame.label;
    stored.sourceRecord = frame.sourceRecord;
    stored.hasCues = frame.hasCues;
    stored.cues = StoredCues{frame.cues, frame.cueLabel, frame.cueSourceRecord};
    stored.handMadeCues = frame.handMadeCues;
    const int count = frame.inUse() ? std::min<int>(frame.fragmentCount, MAX_FRAGMENTS) : 0;
    stored.fragments.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const MappingFragment& fragment = frame.fragments[static_cast<size_t>(k)];
        StoredFragment& copy = stored.fragments.emplace_back();
        copy.fields = fragment.fields();
        copy.imageLink = fragment.imageLink;
        if (fragment.privateImage) copy.image = std::make_shared<const IndexedImage>(*fragment.privateImage);
    }
    return stored;
}

// Resets the whole slot first, which releases its private images. Slots past the stored count get
// defaultFragment, so later inserts find default pieces there. Each restore makes fresh image
// copies, so a step can be replayed any number of times.
void restoreFrame(MappingFrame& frame, const StoredFrame& stored) {
    frame = MappingFrame{};
    const size_t count = std::min(stored.fragments.size(), static_cast<size_t>(MAX_FRAGMENTS));
    for (size_t k = 0; k < static_cast<size_t>(MAX_FRAGMENTS); ++k) {
        MappingFragment& fragment = frame.fragments[k];
        if (k >= count) {
            fragment = defaultFragment();
            continue;
        }
        const StoredFragment& from = stored.fragments[k];
        fragment.setFields(from.fields);
        fragment.imageLink = from.imageLink;
        if (from.image) fragment.privateImage = std::make_unique<IndexedImage>(*from.image);
    }
    // Never 0 and never FREE_SLOT: an empty snapshot restores as an in-use frame with one default
    // fragment.
    frame.fragmentCount = static_cast<uint8_t>(std::max<size_t>(count, 1));
    frame.disabled = stored.disabled ? 1 : 0;
    frame.label = stored.label;
    frame.sourceRecord = stored.sourceRecord;
    frame.hasCues = stored.hasCues;
    frame.cues = stored.cues.cues;
    frame.cueLabel = stored.cues.label;
    frame.cueSourceRecord = stored.cues.sourceRecord;
    frame.handMadeCues = stored.handMadeCues;
}

// The enum values are 1 to 3, so S2 gives "sonic 2".
std::string formatName(MappingFormat format) { return "sonic " + std::to_string(static_cast<int>(format)); }

SpriteObject::SpriteObject() : SpriteObject(std::make_unique<SpriteMappings>(), std::make_unique<PatternBank>()) {}

// Both the given mappings and the given tile store are cleared. Their contents are not kept, only
// their memory, which replacing reuses.
SpriteObject::SpriteObject(std::unique_ptr<SpriteMappings> frames, std::unique_ptr<PatternBank> tiles)
    : mappings_(std::move(frames)), tiles_(std::move(tiles)) {
    SpriteMappings& m = *mappings_;
    freeAllFrames(m);
    m.format = MappingFormat::S1;
    m.currentFrame = 0;
    m.currentFragment = 0;
    // The tile store: 2048 tiles of colour 0, none loaded.
    if (tiles_->image.width != BANK_WIDTH || tiles_->image.height != BANK_HEIGHT) {
        tiles_->image.create(BANK_WIDTH, BANK_HEIGHT);
    }
    tiles_->image.fill(0);
    tiles_->tileCount = 0;
    tiles_->sourceImage.reset();
    // A black palette, every colour opaque.
    palette_.fill(PaletteEntry{0, 0, 0, 255});
    // An empty object holds nothing unsaved.
    savedAt_.fill(size_t{0});
}

SpriteObject::~SpriteObject() = default;

// Moves the mappings and tile store out of the old object, then destroys the old object (its
// history and snapshots) before the new one is built, so two histories never exist at once. A null
// old object yields a fresh one.
std::unique_ptr<SpriteObject> SpriteObject::replacing(std::unique_ptr<SpriteObject> old) {
    if (!old) return std::make_unique<SpriteObject>();
    std::unique_ptr<SpriteMappings> frames = std::move(old->mappings_);
    std::unique_ptr<PatternBank> tiles = std::move(old->tiles_);
    old.reset();  // its history and state go first
    return std::unique_ptr<SpriteObject>(new SpriteObject(std::move(frames), std::move(tiles)));
}

// Returns null for an index out of range or a free slot. It does not compare the index with
// frameCount, so callers that need that check it themselves.
MappingFrame* SpriteObject::frameInUse(int32_t frame) {
    if (frame < 0 || frame >= MAX_FRAMES) return nullptr;
    MappingFrame& slot = mappings_->frames[static_cast<size_t>(frame)];
    return slot.inUse() ? &slot : nullptr;
}

SpriteObject::Selection SpriteObject::selection() const {
    return Selection{mappings_->currentFrame, mappings_->currentFragment};
}

// No clamping: the fragment may point past the frame's end. insertFragment and deleteFragment
// clamp it when they use it.
void SpriteObject::applySelection(Selection selection) {
    mappings_->currentFrame = selection.frame;
    mappings_->currentFragment = selection.fragment;
}

void SpriteObject::select(int32_t frame, int32_t fragment) { applySelection(Selection{frame, fragment}); }

// Sets the format in the mappings and in state_ together, so that applyFrames, which copies
// state.format back, agrees with it. No step is recorded.
void SpriteObject::setFormat(MappingFormat format) {
    mappings_->format = format;
    state_.format = format;
}

// Replaces removed slots from first with frames and shifts the rest to follow. Example: frameCount
// 5, first 1, removed 2, one new frame. The tail is slots 3 and 4; slot 1 is restored; the tail
// lands in 2 and 3; slot 4 is cleared; frameCount becomes 4.
void SpriteObject::applyFrames(int32_t first, size_t removed, const std::vector<StoredFrame>& frames,
                               const MappingsState& state) {
    // The frames after the changed range move as a block; the array is rebuilt from a list.
    auto& slots = mappings_->frames;
    const auto count = static_cast<size_t>(mappings_->frameCount);
    std::vector<MappingFrame> tail;
    for (size_t i = static_cast<size_t>(first) + removed; i < count; ++i) tail.push_back(std::move(slots[i]));
    size_t at = static_cast<size_t>(first);
    for (const StoredFrame& frame : frames) restoreFrame(slots[at++], frame);
    for (MappingFrame& frame : tail) slots[at++] = std::move(frame);
    // Slots freed when the frame count shrinks are cleared, which keeps the rule freeAllFrames
    // relies on.
    for (size_t i = at; i < count; ++i) slots[i] = MappingFrame{};
    mappings_->frameCount = static_cast<uint16_t>(at);
    state_ = state;
    mappings_->format = state.format;
}

// For edits that compute the after frames up front. The removed frames from first are snapshotted
// as before, applied with undo false, and recorded. An origin change is attached only when an
// origins mask and originsAfter are both given.
EditRefusal SpriteObject::changeFrames(int32_t first, int32_t removed, std::vector<StoredFrame> after,
                                       const MappingsState& state, Selection selectionAfter, std::string what,
                                       PartSet parts, PartSet origins, const ObjectOrigins* originsAfter) {
    auto changes = std::make_unique<StepChanges>();
    FramesChange& change = changes->frames.emplace();
    change.first = first;
    for (int32_t i = first; i < first + removed; ++i) change.before.push_back(storeFrame(mappings_->frames[static_cast<size_t>(i)]));
    change.after = std::move(after);
    change.stateBefore = state_;
    change.stateAfter = state;
    changes->selectionBefore = selection();
    changes->selectionAfter = selectionAfter;
    changes->what = std::move(what);
    if (origins != 0 && originsAfter != nullptr) changes->origins = OriginChange{origins, origins_, *originsAfter};
    applyChanges(*changes, false);
    recordChanges(std::move(changes), parts);
    return EditRefusal::None;
}

// For edits already made in place. The caller supplies the before snapshots, state and selection
// captured before the edit. The after frames, state and selection are read now, and nothing is
// applied.
void SpriteObject::recordFrames(int32_t first, std::vector<StoredFrame> before, int32_t afterCount,
                                const MappingsState& stateBefore, Selection selectionBefore, std::string what,
                                PartSet parts, PartSet origins, const ObjectOrigins* originsBefore) {
    auto changes = std::make_unique<StepChanges>();
    FramesChange& change = changes->frames.emplace();
    change.first = first;
    change.before = std::move(before);
    for (int32_t i = first; i < first + afterCount; ++i) change.after.push_back(storeFrame(mappings_->frames[static_cast<size_t>(i)]));
    change.stateBefore = stateBefore;
    change.stateAfter = state_;
    changes->selectionBefore = selectionBefore;
    changes->selectionAfter = selection();
    changes->what = std::move(what);
    if (origins != 0 && originsBefore != nullptr) changes->origins = OriginChange{origins, *originsBefore, origins_};
    recordChanges(std::move(changes), parts);
}

// Starts mappings of one frame holding one default fragment, and refuses when mappings are loaded.
// The mappings origin is cleared because the new table comes from no file.
EditRefusal SpriteObject::create(MappingFormat format) {
    if (mappings_->loaded()) return EditRefusal::AlreadyLoaded;
    const MappingsState stateBefore = state_;
    const ObjectOrigins originsBefore = origins_;
    const Selection selectionBefore = selection();
    state_.format = format;
    origins_.mappings = TableOrigin{};
    mappings_->format = format;
    MappingFrame& frame = mappings_->frames[0];
    frame = MappingFrame{};
    frame.fragmentCount = 1;
    frame.fragments[0] = defaultFragment();
    // Loaded DPLCs give the new frame the first list waiting for one.
    if (state_.dplc.loaded) {
        frame.hasCues = true;
        // The front list of extra goes to frame 0, and the rest keep waiting in order. With
        // nothing waiting, the frame still gets hasCues and an empty list.
        if (!state_.dplc.extra.empty()) {
            const StoredCues& list = state_.dplc.extra.front();
            frame.cues = list.cues;
            frame.cueLabel = list.label;
            frame.cueSourceRecord = list.sourceRecord;
            state_.dplc.extra.erase(state_.dplc.extra.begin());
        }
    }
    mappings_->frameCount = 1;
    applySelection(Selection{});
    const PartSet mappings = partBit(ObjectPart::Mappings);
    recordFrames(0, {}, 1, stateBefore, selectionBefore, "created " + formatName(format) + " mappings", mappings, mappings,
                 &originsBefore);
    // Fresh mappings hold nothing to lose yet.
    markLoaded(mappings);
    return EditRefusal::None;
}

// Snapshots every frame, then frees them all, recording the deletion with the mappings origin
// cleared.
EditRefusal SpriteObject::close() {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    const MappingsState stateBefore = state_;
    const ObjectOrigins originsBefore = origins_;
    const Selection selectionBefore = selection();
    std::vector<StoredFrame> before;
    for (int32_t i = 0; i < mappings_->frameCount; ++i) before.push_back(storeFrame(mappings_->frames[static_cast<size_t>(i)]));
    // Loaded DPLCs stay loaded: the frames' lists wait for the next mappings (the lists, in
    // their order, are what they were, so the cues themselves do not change).
    if (state_.dplc.loaded) {
        // The frames' lists come first, then the lists already waiting. Example: three frames with
        // lists and two waiting gives five waiting lists, frames' lists first, so a later create
        // or load hands them back in the same order.
        std::vector<StoredCues> lists;
        for (const StoredFrame& frame : before) {
            if (frame.hasCues) lists.push_back(frame.cues);
        }
        lists.insert(lists.end(), state_.dplc.extra.begin(), state_.dplc.extra.end());
        state_.dplc.extra = std::move(lists);
    }
    freeAllFrames(*mappings_);
    origins_.mappings = TableOrigin{};
    applySelection(Selection{});
    const PartSet mappings = partBit(ObjectPart::Mappings);
    recordFrames(0, std::move(before), 0, stateBefore, selectionBefore, "deleted the mappings", mappings, mappings,
                 &originsBefore);
    return EditRefusal::None;
}

// Refuses when mappings are loaded. Frames beyond MAX_FRAMES and fragments beyond MAX_FRAGMENTS
// are dropped.
EditRefusal SpriteObject::load(LoadedMappings loaded) {
    if (mappings_->loaded()) return EditRefusal::AlreadyLoaded;
    // A table of no frames loads nothing: the mappings stay empty in the file's layout.
    if (loaded.frames.empty()) {
        // No step is recorded; only the format changes.
        setFormat(loaded.format);
        return EditRefusal::None;
    }
    if (loaded.frames.size() > static_cast<size_t>(MAX_FRAMES)) loaded.frames.resize(MAX_FRAMES);
    for (StoredFrame& frame : loaded.frames) {
        if (frame.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) frame.fragments.resize(MAX_FRAGMENTS);
        // An empty record is kept as a disabled frame holding one defaultFragment.
        if (frame.fragments.empty()) {
            frame.fragments.push_back(defaultStoredFragment());
            frame.disabled = true;
        }
    }
    MappingsState state{loaded.format, state_.dplc};
    // Loaded DPLCs give their waiting lists to the new frames, in order.
    if (state.dplc.loaded) {
        // Frame i takes waiting list i until the lists run out. Lists left over keep waiting.
        size_t next = 0;
        for (StoredFrame& frame : loaded.frames) {
            if (next == state.dplc.extra.size()) break;
            frame.hasCues = true;
            frame.cues = state.dplc.extra[next++];
        }
        // Only the lists handed to frames are removed from extra.
        state.dplc.extra.erase(state.dplc.extra.begin(), state.dplc.extra.begin() + static_cast<std::ptrdiff_t>(next));
    }
    const std::string& name = loaded.origin.fileName;
    const std::string what = "loaded " + (name.empty() ? std::string("the mappings") : name);
    ObjectOrigins origins = origins_;
    origins.mappings = std::move(loaded.origin);
    const PartSet mappings = partBit(ObjectPart::Mappings);
    // Removing zero frames at slot 0 inserts every loaded frame into the empty mappings.
    const EditRefusal result =
        changeFrames(0, 0, std::move(loaded.frames), state, Selection{}, what, mappings, mappings, &origins);
    // A load is what is on disk: nothing unsaved yet.
    markLoaded(mappings);
    return result;
}

// Inserts after the current frame, clamped into range. Example: frameCount 3 and currentFrame 7
// clamps to 2, so the frame is inserted at 3, an append. Even an append is refused while a ranged
// art covers frames from that point on.
EditRefusal SpriteObject::insertFrame() {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    if (mappings_->frameCount >= MAX_FRAMES) return EditRefusal::FrameLimit;
    const int32_t inserted = std::clamp<int32_t>(mappings_->currentFrame, 0, mappings_->frameCount - 1) + 1;
    if (!framesMayShiftFrom(inserted)) return EditRefusal::ArtRange;
    auto& frames = mappings_->frames;
    const auto first = frames.begin() + inserted;
    const auto last = frames.begin() + mappings_->frameCount;
    // Shifts slots [inserted, frameCount) up by one, emptying the slot at inserted.
    std::move_backward(first, last, std::next(last));
    MappingFrame& frame = *first;
    frame = MappingFrame{};
    // Every fragment slot gets the default piece, not only the first, so later inserts find
    // defaults there.
    for (auto& fragment : frame.fragments) fragment = defaultFragment();
    frame.fragmentCount = 1;
    frame.hasCues = state_.dplc.loaded;  // frames and their lists stay in step
    ++mappings_->frameCount;
    // The selection does not move, so the recorded before and after selections are the same.
    recordFrames(inserted, {}, 1, state_, selection(), "added frame " + std::to_string(inserted), framesParts());
    return EditRefusal::None;
}

EditRefusal SpriteObject::addFrame(StoredFrame frame, ObjectChange with) {
    if (mappings_->frameCount >= MAX_FRAMES) return EditRefusal::FrameLimit;
    if (frame.fragments.empty() || frame.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) {
        return EditRefusal::FragmentLimit;
    }
    const bool fresh = !mappings_->loaded();
    // Without loaded mappings the frame becomes frame 0 of new mappings; otherwise it goes after
    // the current frame.
    const int32_t inserted = fresh ? 0 : std::clamp<int32_t>(mappings_->currentFrame, 0, mappings_->frameCount - 1) + 1;
    // An append shifts no frame, so the ranged-art check applies only when frames follow the
    // insertion point.
    if (inserted < mappings_->frameCount && !framesMayShiftFrom(inserted)) return EditRefusal::ArtRange;
    frame.hasCues = state_.dplc.loaded;  // frames and their lists stay in step
    auto changes = std::make_unique<StepChanges>();
    FramesChange& frames = changes->frames.emplace();
    frames.first = inserted;
    frames.after.push_back(std::move(frame));
    frames.stateBefore = state_;
    frames.stateAfter = state_;
    changes->selectionBefore = selection();
    changes->selectionAfter = Selection{inserted, 0};
    changes->what = std::move(with.what);
    // The first frame of new mappings: they come from no file.
    if (fresh && !origins_.mappings.fileName.empty()) {
        ObjectOrigins after = origins_;
        after.mappings = TableOrigin{};
        changes->origins = OriginChange{partBit(ObjectPart::Mappings), origins_, std::move(after)};
    }
    // applyWith adds the parts and loads the ObjectChange carries, then applies and records
    // everything as one step.
    applyWith(std::move(changes), with, framesParts());
    return EditRefusal::None;
}

// Mappings keep at least one frame here; removing all of them is done by close.
EditRefusal SpriteObject::deleteFrame() {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    if (mappings_->frameCount < 2) return EditRefusal::OnlyFrame;
    const int32_t removed = std::clamp<int32_t>(mappings_->currentFrame, 0, mappings_->frameCount - 1);
    if (!framesMayShiftFrom(removed)) return EditRefusal::ArtRange;
    const Selection selectionBefore = selection();
    std::vector<StoredFrame> before{storeFrame(mappings_->frames[static_cast<size_t>(removed)])};
    auto& frames = mappings_->frames;
    const auto last = frames.begin() + mappings_->frameCount;
    // Moving over the removed frame releases its private images.
    std::move(frames.begin() + removed + 1, last, frames.begin() + removed);
    *std::prev(last) = MappingFrame{};
    --mappings_->frameCount;
    // The selection moves back one frame, or stays at 0.
    if (mappings_->currentFrame > 0) --mappings_->currentFrame;
    recordFrames(removed, std::move(before), 0, state_, selectionBefore, "deleted frame " + std::to_string(removed),
                 framesParts());
    return EditRefusal::None;
}

// Inserts a default piece after the current fragment in the current frame. Refused when the frame
// has no free fragment slot.
EditRefusal SpriteObject::insertFragment() {
    MappingFrame* frame = frameInUse(mappings_->currentFrame);
    if (frame == nullptr) return EditRefusal::NoFrame;
    const int count = frame->fragmentCount;
    if (count >= MAX_FRAGMENTS) return EditRefusal::FragmentLimit;
    const int32_t index = mappings_->currentFrame;
    std::vector<StoredFrame> before{storeFrame(*frame)};
    const bool follows = followsCues(index);  // as the frame stands before the change
    // A selection past the frame's end (left by dec_frame) appends instead of leaving a gap.
    const int inserted = std::clamp(mappings_->currentFragment + 1, 0, count);
    auto& fragments = frame->fragments;
    const auto first = fragments.begin() + inserted;
    const auto last = fragments.begin() + count;
    std::move_backward(first, last, std::next(last));
    *first = defaultFragment();
    frame->fragmentCount = static_cast<uint8_t>(count + 1);
    // Links follow the fragments they name.
    for (int k = 0; k <= count; ++k) {
        uint8_t& link = fragments[static_cast<size_t>(k)].imageLink;
        if (k != inserted && link >= inserted && link < MAX_FRAGMENTS) ++link;
    }
    PartSet parts = partBit(ObjectPart::Mappings);
    if (follows) {
        // The new piece shows what video memory tile 0 shows; the others what they showed.
        if (!rebuildCues(index, *frame, artTilesOf(storeFrame(*frame).fragments, frame->cues))) {
            restoreFrame(*frame, before.front());
            return EditRefusal::OverBudget;
        }
        parts |= partBit(ObjectPart::Cues);
    }
    recordFrames(index, std::move(before), 1, state_, selection(),
                 "added fragment " + std::to_string(inserted) + " to frame " + std::to_string(index), parts);
    return EditRefusal::None;
}

// Removes the current fragment, clamped into the frame. Refused when it is the frame's only
// fragment.
EditRefusal SpriteObject::deleteFragment() {
    MappingFrame* frame = frameInUse(mappings_->currentFrame);
    if (frame == nullptr) return EditRefusal::NoFrame;
    const int count = std::min<int>(frame->fragmentCount, MAX_FRAGMENTS);
    if (count == 1) return EditRefusal::OnlyFragment;
    const int32_t index = mappings_->currentFrame;
    const Selection selectionBefore = selection();
    std::vector<StoredFrame> before{storeFrame(*frame)};
    const bool follows = followsCues(index);  // as the frame stands before the change
    // A selection past the frame's end (left by dec_frame) removes the last fragment.
    const int removed = std::clamp(mappings_->currentFragment, 0, count - 1);
    auto& fragments = frame->fragments;
    MappingFragment& victim = fragments[static_cast<size_t>(removed)];
    // Fragments drawing the removed one's image go back to the bank's tiles.
    if (victim.privateImage) {
        for (int k = 0; k < count; ++k) {
            if (fragments[static_cast<size_t>(k)].imageLink == removed) fragments[static_cast<size_t>(k)].imageLink = IMAGE_LINK_BANK;
        }
        victim.privateImage.reset();
    }
    const auto last = fragments.begin() + count;
    // Fragments after the removed one move down a slot, and the last used slot is cleared.
    std::move(fragments.begin() + removed + 1, last, fragments.begin() + removed);
    *std::prev(last) = MappingFragment{};
    frame->fragmentCount = static_cast<uint8_t>(count - 1);
    if (mappings_->currentFragment > 0) --mappings_->currentFragment;
    // Links past the removed fragment follow their fragments down one. Example: remove 1, and a
    // link to 3 becomes 2.
    for (int k = 0; k < count - 1; ++k) {
        uint8_t& link = fragments[static_cast<size_t>(k)].imageLink;
        if (link > removed && link < MAX_FRAGMENTS) --link;
    }
    PartSet parts = partBit(ObjectPart::Mappings);
    if (follows) {
        if (!rebuildCues(index, *frame, artTilesOf(storeFrame(*frame).fragments, frame->cues))) {
            restoreFrame(*frame, before.front());
            // The selection was moved back one fragment above, so a refusal restores it along with
            // the frame.
            applySelection(selectionBefore);
            return EditRefusal::OverBudget;
        }
        parts |= partBit(ObjectPart::Cues);
    }
    recordFrames(index, std::move(before), 1, state_, selectionBefore,
                 "deleted fragment " + std::to_string(removed) + " of frame " + std::to_string(index), parts);
    return EditRefusal::None;
}

// An empty replacement becomes one default fragment. parts comes from comparing the current frame
// with the replacement. A replacement equal to the frame is still recorded, but its step marks no
// part unsaved.
EditRefusal SpriteObject::replaceFrame(int32_t frame, StoredFrame replacement, std::string what) {
    MappingFrame* slot = frameInUse(frame);
    if (slot == nullptr || frame >= mappings_->frameCount) return EditRefusal::NoFrame;
    if (replacement.fragments.empty()) replacement.fragments.push_back(defaultStoredFragment());
    if (replacement.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) return EditRefusal::FragmentLimit;
    const StoredFrame current = storeFrame(*slot);
    PartSet parts = 0;
    if (!sameMappings(current, replacement)) parts |= partBit(ObjectPart::Mappings);
    if (!sameCues(current, replacement)) parts |= partBit(ObjectPart::Cues);
    return changeFrames(frame, 1, {std::move(replacement)}, state_, selection(), std::move(what), parts);
}

// takeObjectChange moves the ObjectChange's other changes into the step, adds their parts and
// reports in loads the parts that were read from disk. Those parts are marked saved at the
// position after the step.
void SpriteObject::applyWith(std::unique_ptr<StepChanges> changes, ObjectChange& with, PartSet parts) {
    PartSet loads = 0;
    parts |= takeObjectChange(with, *changes, loads);
    applyChanges(*changes, false);
    recordChanges(std::move(changes), parts);
    markLoaded(loads);
}

// Builds the change without applying it. The state is the same before and after, so it fits edits
// of one frame's contents.
std::unique_ptr<object_history::StepChanges> SpriteObject::oneFrameChange(int32_t frame, StoredFrame before, StoredFrame after,
                                                                          Selection selectionBefore,
                                                                          Selection selectionAfter, std::string what) const {
    auto changes = std::make_unique<StepChanges>();
    FramesChange& change = changes->frames.emplace();
    change.first = frame;
    change.before.push_back(std::move(before));
    change.after.push_back(std::move(after));
    change.stateBefore = state_;
    change.stateAfter = state_;
    changes->selectionBefore = selectionBefore;
    changes->selectionAfter = selectionAfter;
    changes->what = std::move(what);
    return changes;
}

// Unlike the other overload, an empty replacement is refused rather than filled. The selection
// afterwards goes to the given fragment.
EditRefusal SpriteObject::replaceFrame(int32_t frame, StoredFrame replacement, ObjectChange with, int32_t fragment) {
    MappingFrame* slot = frameInUse(frame);
    if (slot == nullptr || frame >= mappings_->frameCount) return EditRefusal::NoFrame;
    if (replacement.fragments.empty() || replacement.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) {
        return EditRefusal::FragmentLimit;
    }
    const StoredFrame current = storeFrame(*slot);
    PartSet parts = 0;
    if (!sameMappings(current, replacement)) parts |= partBit(ObjectPart::Mappings);
    if (!sameCues(current, replacement)) parts |= partBit(ObjectPart::Cues);
    auto changes = oneFrameChange(frame, current, std::move(replacement), selection(), Selection{frame, fragment},
                                  std::move(with.what));
    applyWith(std::move(changes), with, parts);
    return EditRefusal::None;
}

// Snapshots frames first through last and rotates them. Example: from 1 to 3 turns [1, 2, 3] into
// [2, 3, 1]; from 3 to 1 turns it into [3, 1, 2]. The selection follows the moved frame.
EditRefusal SpriteObject::moveFrame(int32_t from, int32_t to) {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    const int32_t count = mappings_->frameCount;
    if (from < 0 || from >= count || to < 0 || to >= count) return EditRefusal::NoFrame;
    if (from == to) return EditRefusal::None;
    if (!framesMayShiftFrom(std::min(from, to))) return EditRefusal::ArtRange;
    const int32_t first = std::min(from, to);
    const int32_t last = std::max(from, to);
    std::vector<StoredFrame> frames;
    for (int32_t i = first; i <= last; ++i) frames.push_back(storeFrame(mappings_->frames[static_cast<size_t>(i)]));
    if (from < to) {
        std::rotate(frames.begin(), frames.begin() + 1, frames.end());
    } else {
        std::rotate(frames.rbegin(), frames.rbegin() + 1, frames.rend());
    }
    const std::string what = "moved frame " + std::to_string(from) + " to " + std::to_string(to);
    return changeFrames(first, last - first + 1, std::move(frames), state_, Selection{to, 0}, what, framesParts());
}

// Any ranged art whose frame range reaches first or beyond refuses the shift, because those frames
// select their art by number. Example: a range of 4-6 refuses first 5 and allows first 7.
bool SpriteObject::framesMayShiftFrom(int32_t first) {
    for (const RangedArt& ranged : rangedArts_) {
        if (ranged.frames.last >= first) {
            refusal_ = "error:\nframes " + std::to_string(ranged.frames.first) + "-" + std::to_string(ranged.frames.last) +
                       " read an art of their own by number;\nframe " + std::to_string(first) +
                       " and on cannot move.\n\n";
            return false;
        }
    }
    return true;
}

EditRefusal SpriteObject::replaceAllFrames(std::vector<StoredFrame> frames, DplcState dplc, std::string what) {
    return replaceAllFrames(std::move(frames), std::move(dplc), ObjectChange{{}, {}, {}, std::move(what)});
}

// The frame count must stay the same. Parts are marked only where a frame or the DPLC state really
// differs. The selection stays where it is.
EditRefusal SpriteObject::replaceAllFrames(std::vector<StoredFrame> frames, DplcState dplc, ObjectChange with) {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    if (frames.size() != static_cast<size_t>(mappings_->frameCount)) return EditRefusal::NoFrame;
    PartSet parts = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        StoredFrame& frame = frames[i];
        if (frame.fragments.empty()) frame.fragments.push_back(defaultStoredFragment());
        if (frame.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) return EditRefusal::FragmentLimit;
        const StoredFrame current = storeFrame(mappings_->frames[i]);
        if (!sameMappings(current, frame)) parts |= partBit(ObjectPart::Mappings);
        if (!sameCues(current, frame)) parts |= partBit(ObjectPart::Cues);
    }
    if (dplc.loaded != state_.dplc.loaded || dplc.version != state_.dplc.version || !sameLists(dplc.extra, state_.dplc.extra)) {
        parts |= partBit(ObjectPart::Cues);
    }
    auto changes = std::make_unique<StepChanges>();
    FramesChange& change = changes->frames.emplace();
    for (int32_t i = 0; i < mappings_->frameCount; ++i) change.before.push_back(storeFrame(mappings_->frames[static_cast<size_t>(i)]));
    change.after = std::move(frames);
    change.stateBefore = state_;
    change.stateAfter = state_;
    change.stateAfter.dplc = std::move(dplc);
    changes->selectionBefore = selection();
    changes->selectionAfter = selection();
    changes->what = std::move(with.what);
    applyWith(std::move(changes), with, parts);
    return EditRefusal::None;
}

// Frame i takes the file's list i, and frames past the file's lists get none. Lists past the last
// frame wait in extra.
EditRefusal SpriteObject::loadDplc(LoadedDplc loaded) {
    if (state_.dplc.loaded) return EditRefusal::AlreadyLoaded;
    MappingsState state = state_;
    state.dplc = DplcState{true, loaded.version, {}};
    std::vector<StoredFrame> frames;
    for (int32_t i = 0; i < mappings_->frameCount; ++i) {
        StoredFrame frame = storeFrame(mappings_->frames[static_cast<size_t>(i)]);
        frame.hasCues = static_cast<size_t>(i) < loaded.frames.size();
        frame.cues = frame.hasCues ? loaded.frames[static_cast<size_t>(i)] : StoredCues{};
        frames.push_back(std::move(frame));
    }
    for (size_t i = static_cast<size_t>(mappings_->frameCount); i < loaded.frames.size(); ++i) {
        state.dplc.extra.push_back(std::move(loaded.frames[i]));
    }
    // The tile budget: the most any frame of the file loads (the object's place in video
    // memory holds at least that).
    int32_t most = 0;
    for (const StoredCues& list : loaded.frames) most = std::max(most, loadedTiles(list.cues));
    // Example: the lists load 6, 12 and 9 tiles, giving a budget of 12. A file whose lists load
    // nothing gives BANK_TILES.
    tileBudget_ = most > 0 ? most : BANK_TILES;
    const std::string& name = loaded.origin.fileName;
    const std::string what = "loaded the cues of " + (name.empty() ? std::string("a file") : name);
    ObjectOrigins origins = origins_;
    origins.cues = std::move(loaded.origin);
    const PartSet cues = partBit(ObjectPart::Cues);
    const EditRefusal result =
        changeFrames(0, mappings_->frameCount, std::move(frames), state, selection(), what, cues, cues, &origins);
    markLoaded(cues);
    return result;
}

// Drops every list, the waiting ones included, clears the cues origin, and records it all as one
// step.
EditRefusal SpriteObject::closeDplc() {
    if (!state_.dplc.loaded) return EditRefusal::NotLoaded;
    MappingsState state = state_;
    state.dplc = DplcState{};
    std::vector<StoredFrame> frames;
    for (int32_t i = 0; i < mappings_->frameCount; ++i) {
        StoredFrame frame = storeFrame(mappings_->frames[static_cast<size_t>(i)]);
        frame.hasCues = false;
        frame.cues = StoredCues{};
        frames.push_back(std::move(frame));
    }
    ObjectOrigins origins = origins_;
    origins.cues = TableOrigin{};
    const PartSet cues = partBit(ObjectPart::Cues);
    return changeFrames(0, mappings_->frameCount, std::move(frames), state, selection(), "deleted the cues", cues, cues,
                        &origins);
}

// Replaces one frame's list and marks it hand-made, which stops rebuildCues from changing it when
// its pieces change.
EditRefusal SpriteObject::setCues(int32_t frame, std::vector<DplcEntry> cues, std::string what) {
    if (!state_.dplc.loaded) return EditRefusal::NotLoaded;
    MappingFrame* slot = frameInUse(frame);
    if (slot == nullptr || frame >= mappings_->frameCount) return EditRefusal::NoFrame;
    StoredFrame stored = storeFrame(*slot);
    stored.hasCues = true;
    stored.cues.cues = std::move(cues);
    stored.handMadeCues = true;  // edits of its pieces now leave this list alone
    return changeFrames(frame, 1, {std::move(stored)}, state_, selection(), std::move(what), partBit(ObjectPart::Cues));
}

// Gives the frames' lists in frame order, then the waiting ones: the order close keeps. Returns an
// empty result when no DPLC is loaded.
std::vector<StoredCues> SpriteObject::dplcLists() const {
    std::vector<StoredCues> lists;
    if (!state_.dplc.loaded) return lists;
    for (int32_t i = 0; i < mappings_->frameCount; ++i) {
        const MappingFrame& frame = mappings_->frames[static_cast<size_t>(i)];
        if (frame.hasCues) lists.push_back(StoredCues{frame.cues, frame.cueLabel, frame.cueSourceRecord});
    }
    lists.insert(lists.end(), state_.dplc.extra.begin(), state_.dplc.extra.end());
    return lists;
}

// Returns whether anything changed. fragment may lie past fragmentCount but below MAX_FRAGMENTS,
// and then the slot is edited without touching the cues.
bool SpriteObject::setFragment(int32_t frame, int32_t fragment, const Piece& fields, uint32_t burst,
                               std::optional<int32_t> artTile) {
    MappingFrame* slot = frameInUse(frame);
    if (slot == nullptr || fragment < 0 || fragment >= MAX_FRAGMENTS) return false;
    MappingFragment& target = slot->fragments[static_cast<size_t>(fragment)];
    const Piece before = target.fields();
    Piece after = fields;
    // The two-player word a file gave belongs to the pattern it came with.
    if (after.pattern != before.pattern) after.twoPlayer.reset();
    // A change of the tiles a piece shows rebuilds its frame's list, when that follows.
    if (fragment < slot->fragmentCount &&
        (artTile || after.tile() != before.tile() || after.tileCount() != before.tileCount()) && followsCues(frame)) {
        return setFragmentWithCues(frame, fragment, before, after, burst, artTile);
    }
    // An edit that changes nothing records nothing.
    if (after == before) return false;
    target.setFields(after);
    ++revision_;

    // Merging needs a nonzero burst that is still open and no redo list. Example: a held key moves
    // x from 5 to 6 to 7, giving one step with before 5 and after 7. Bringing x back to 5 removes
    // the step.
    if (burst != 0 && mergeOpen_ && position_ == history_.size() && !history_.empty()) {
        Step& last = history_.back();
        if (last.kind == StepKind::Fragment && last.burst == burst && last.frame == frame && last.fragment == fragment) {
            last.after = after;
            // An edit brought back to where the burst began is no step at all.
            if (last.after == last.before) {
                historyBytes_ -= stepBytes(last);
                history_.pop_back();
                --position_;
                mergeOpen_ = false;
            }
            return true;
        }
    }
    Step step;
    step.kind = StepKind::Fragment;
    step.parts = partBit(ObjectPart::Mappings);
    step.frame = static_cast<uint16_t>(frame);
    step.fragment = static_cast<uint8_t>(fragment);
    step.burst = burst;
    step.before = before;
    step.after = after;
    record(std::move(step));
    // A burst of 0 never merges; a nonzero one lets the next edits of the same piece join this
    // step.
    mergeOpen_ = burst != 0;
    return true;
}

bool SpriteObject::setFragmentWithCues(int32_t frameIndex, int32_t fragment, const Piece& before, const Piece& after,
                                       uint32_t burst, std::optional<int32_t> artTile) {
    MappingFrame& frame = mappings_->frames[static_cast<size_t>(frameIndex)];
    const StoredFrame stored = storeFrame(frame);
    // The art tile the piece's first tile shows moves as its first tile moves (keys step the
    // art tile), wrapping within the art.
    std::vector<int32_t> art = artTilesOf(stored.fragments, frame.cues);
    // Wraps the tile difference into [-BANK_TILES/2, BANK_TILES/2). Example with 2048 tiles: from
    // 0 to 2047 gives (2047 + 1024) & 2047 = 1023, minus 1024, a step of -1.
    const int32_t tileStep = ((after.tile() - before.tile() + BANK_TILES / 2) & (BANK_TILES - 1)) - BANK_TILES / 2;
    int64_t moved = artTile ? int64_t{*artTile} : int64_t{art[static_cast<size_t>(fragment)]} + tileStep;
    const int32_t artTiles = artOfFrame(frameIndex).tileCount;
    // Wraps the art tile into the frame's art. Example: art tile 0 stepped by -1 in an art of 10
    // tiles gives 9. An art of no tiles only keeps it from going negative.
    moved = artTiles > 0 ? ((moved % artTiles) + artTiles) % artTiles : std::max<int64_t>(moved, 0);
    art[static_cast<size_t>(fragment)] = static_cast<int32_t>(moved);
    frame.fragments[static_cast<size_t>(fragment)].setFields(after);
    // On refusal the frame is put back from its snapshot, and refusal_ holds the reason.
    if (!rebuildCues(frameIndex, frame, art)) {
        restoreFrame(frame, stored);
        return false;
    }
    StoredFrame now = storeFrame(frame);
    // The rebuild may leave the frame as it was, and then no step is recorded.
    if (sameMappings(stored, now) && sameCues(stored, now)) return false;
    ++revision_;
    const std::string what = describePieceChange(frameIndex, fragment, before, after);
    // The repeats of one held key on one piece are one step, as for a plain piece.
    if (burst != 0 && mergeOpen_ && position_ == history_.size() && !history_.empty()) {
        Step& last = history_.back();
        if (last.kind == StepKind::Changes && last.burst == burst && last.frame == frameIndex && last.fragment == fragment &&
            last.changes->frames && last.changes->frames->after.size() == 1) {
            // The step's bytes are taken out before it changes and added back only if it stays, so
            // historyBytes_ matches the new contents.
            historyBytes_ -= stepBytes(last);
            FramesChange& change = *last.changes->frames;
            // When the burst returns the frame to where the step began, the step is dropped.
            const bool back = sameMappings(change.before.front(), now) && sameCues(change.before.front(), now);
            change.after.front() = std::move(now);
            last.after = after;
            last.changes->what = describePieceChange(frameIndex, fragment, last.before, after);
            if (back) {
                history_.pop_back();
                --position_;
                mergeOpen_ = false;
                return true;
            }
            historyBytes_ += stepBytes(last);
            return true;
        }
    }
    const Selection at{frameIndex, fragment};
    auto changes = oneFrameChange(frameIndex, stored, std::move(now), at, at, what);
    Step step;
    step.kind = StepKind::Changes;
    // The step marks both parts, because a rebuild may change pieces and list together.
    step.parts = static_cast<PartSet>(partBit(ObjectPart::Mappings) | partBit(ObjectPart::Cues));
    step.frame = static_cast<uint16_t>(frameIndex);
    step.fragment = static_cast<uint8_t>(fragment);
    step.burst = burst;
    step.before = before;
    step.after = after;
    step.changes = std::move(changes);
    record(std::move(step));
    mergeOpen_ = burst != 0;
    return true;
}

// Returns false when no DPLC is loaded, cuesFollow_ is off, the index is out of range, or the list
// is hand-made or absent.
bool SpriteObject::followsCues(int32_t frame) const {
    if (!state_.dplc.loaded || !cuesFollow_ || frame < 0 || frame >= mappings_->frameCount) return false;
    const MappingFrame& slot = mappings_->frames[static_cast<size_t>(frame)];
    if (!slot.inUse() || !slot.hasCues || slot.handMadeCues) return false;
    // A piece that reads past the list or across two runs of art cannot be kept by a rebuild.
    const StoredFrame stored = storeFrame(slot);
    return piecesReadArtRuns(stored.fragments, slot.cues);
}

// buildCues is given the pieces and the art tile each should show, and returns renumbered pieces
// and a list. Over budget, the frame is left untouched and a message is stored.
bool SpriteObject::rebuildCues(int32_t frameIndex, MappingFrame& frame, const std::vector<int32_t>& artTiles) {
    const StoredFrame stored = storeFrame(frame);
    const BuiltCues built = buildCues(stored.fragments, artTiles);
    if (built.tiles > tileBudget_) {
        refusal_ = overBudgetText(frameIndex, built.tiles, tileBudget_);
        return false;
    }
    for (size_t k = 0; k < built.fragments.size(); ++k) frame.fragments[k].setFields(built.fragments[k].fields);
    // The file record is dropped only when the list really changed, so an identical list keeps it.
    if (frame.cues != built.cues) {
        frame.cues = built.cues;
        frame.cueSourceRecord = -1;
    }
    return true;
}

// Each refusal message is handed out once; the next call returns nullopt until a new refusal.
std::optional<std::string> SpriteObject::takeRefusal() {
    std::optional<std::string> refusal = std::move(refusal_);
    refusal_.reset();
    return refusal;
}

// Returns false for a free slot or an unchanged flag. The fragment stored in the step is clamped
// into the valid range, so undo and redo select a real slot.
bool SpriteObject::setDisabled(int32_t frame, bool disabled) {
    MappingFrame* slot = frameInUse(frame);
    if (slot == nullptr || (slot->disabled != 0) == disabled) return false;
    slot->disabled = disabled ? 1 : 0;
    Step step;
    step.kind = StepKind::Disabled;
    step.parts = partBit(ObjectPart::Mappings);
    step.frame = static_cast<uint16_t>(frame);
    step.fragment = static_cast<uint8_t>(std::clamp(mappings_->currentFragment, 0, MAX_FRAGMENTS - 1));
    step.disabledBefore = !disabled;
    step.disabledAfter = disabled;
    record(std::move(step));
    return true;
}
