/*
 * Holds the sprite mappings being edited and an undo history of steps. Each edit changes the frame
 * array in place and then records a Step. Fragment steps keep one piece's fields before and after
 * the edit, and Disabled steps keep one frame's flag. Frames steps keep StoredFrame snapshots of a
 * range of frames, the document state and the selection, both before and after. undo and redo
 * replay these steps, while record trims the redo list, bounds the history by step count and
 * bytes, and moves the saved position. DPLC lists travel inside frames; lists with no frame to
 * hold them wait in state_.dplc.extra and are handed out on create and load, then gathered back on
 * close.
 */
#include "model/mappings_document.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// A stored piece with defaultFragment's fields and every other StoredFragment member left at its
// default.
StoredFragment defaultStoredFragment() {
    StoredFragment fragment;
    fragment.fields = defaultFragment().fields();
    return fragment;
}

// An estimate of the memory a snapshot holds, made from sizes and capacities. It feeds the history
// byte limit, and fragment images are not counted.
size_t storedBytes(const StoredFrame& frame) {
    return sizeof(StoredFrame) + frame.label.capacity() + frame.fragments.capacity() * sizeof(StoredFragment) +
           frame.cues.cues.capacity() * sizeof(DplcEntry) + frame.cues.label.capacity();
}

size_t stateBytes(const DplcState& dplc) {
    size_t bytes = 0;
    // Only the waiting lists are counted, not the file name or source.
    for (const StoredCues& cues : dplc.extra) bytes += sizeof(StoredCues) + cues.cues.capacity() * sizeof(DplcEntry);
    return bytes;
}

// Frees every frame slot and the private images of its fragments. Slots are cleared whenever
// they are freed, so only those in use need clearing.
void freeAllFrames(SpriteMappings& m) {
    for (MappingFrame& frame : m.frames) {
        if (frame.inUse()) frame = MappingFrame{};
    }
    m.frameCount = 0;
}

}  // namespace

// Snapshots a frame for the history. A frame not in use stores no fragments, and at most
// MAX_FRAGMENTS are stored.
StoredFrame storeFrame(const MappingFrame& frame) {
    StoredFrame stored;
    stored.disabled = frame.disabled != 0;
    stored.label = frame.label;
    stored.sourceRecord = frame.sourceRecord;
    stored.hasCues = frame.hasCues;
    stored.cues = StoredCues{frame.cues, frame.cueLabel, frame.cueSourceRecord};
    const int count = frame.inUse() ? std::min<int>(frame.fragmentCount, MAX_FRAGMENTS) : 0;
    stored.fragments.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const MappingFragment& fragment = frame.fragments[static_cast<size_t>(k)];
        StoredFragment& copy = stored.fragments.emplace_back();
        copy.fields = fragment.fields();
        copy.imageLink = fragment.imageLink;
        // The private image is copied into its own const image, so later edits to the frame do not
        // reach the snapshot.
        if (fragment.privateImage) copy.image = std::make_shared<const IndexedImage>(*fragment.privateImage);
    }
    return stored;
}

// Rebuilds a frame from a snapshot. Slots past the stored fragments get defaultFragment, and each
// stored image becomes a new private copy, so one snapshot can be restored again and again.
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
    // A snapshot with no fragments still gives a frame with fragmentCount 1, holding the default
    // fragment in slot 0.
    frame.fragmentCount = static_cast<uint8_t>(std::max<size_t>(count, 1));
    frame.disabled = stored.disabled ? 1 : 0;
    frame.label = stored.label;
    frame.sourceRecord = stored.sourceRecord;
    frame.hasCues = stored.hasCues;
    frame.cues = stored.cues.cues;
    frame.cueLabel = stored.cues.label;
    frame.cueSourceRecord = stored.cues.sourceRecord;
}

// Example: the name is "sonic " followed by the enum's integer value.
std::string formatName(MappingFormat format) { return "sonic " + std::to_string(static_cast<int>(format)); }

MappingsDocument::MappingsDocument() : mappings_(std::make_unique<SpriteMappings>()) {}

// Reuses storage taken from an earlier document. Every frame in it is freed, and the format and
// selection start over.
MappingsDocument::MappingsDocument(std::unique_ptr<SpriteMappings> storage) : mappings_(std::move(storage)) {
    SpriteMappings& m = *mappings_;
    freeAllFrames(m);
    m.format = MappingFormat::S1;
    m.currentFrame = 0;
    m.currentFragment = 0;
}

// A null document gives a fresh one with new storage. Otherwise the old document is destroyed
// before the new one is built, so its history snapshots are released first.
std::unique_ptr<MappingsDocument> MappingsDocument::replacing(std::unique_ptr<MappingsDocument> old) {
    if (!old) return std::make_unique<MappingsDocument>();
    std::unique_ptr<SpriteMappings> storage = std::move(old->mappings_);
    old.reset();  // its history and state go first
    return std::unique_ptr<MappingsDocument>(new MappingsDocument(std::move(storage)));
}

MappingFrame* MappingsDocument::frameInUse(int32_t frame) {
    if (frame < 0 || frame >= MAX_FRAMES) return nullptr;
    MappingFrame& slot = mappings_->frames[static_cast<size_t>(frame)];
    return slot.inUse() ? &slot : nullptr;
}

MappingsDocument::Selection MappingsDocument::selection() const {
    return Selection{mappings_->currentFrame, mappings_->currentFragment};
}

void MappingsDocument::applySelection(Selection selection) {
    mappings_->currentFrame = selection.frame;
    mappings_->currentFragment = selection.fragment;
}

void MappingsDocument::select(int32_t frame, int32_t fragment) { applySelection(Selection{frame, fragment}); }

// Sets the format in both the mappings and the document state, without recording a step.
void MappingsDocument::setFormat(MappingFormat format) {
    mappings_->format = format;
    state_.format = format;
}

// Replaces `removed` frames from `first` with the given snapshots and moves the later frames after
// them. Example: with 5 frames, first 1, removed 2 and one snapshot, frames 3 and 4 move to slots
// 2 and 3, slot 4 is cleared and frameCount becomes 4. The whole document state is replaced as
// well.
void MappingsDocument::applyFrames(int32_t first, size_t removed, const std::vector<StoredFrame>& frames,
                                   const DocumentState& state) {
    // The frames after the changed range move as a block; the array is rebuilt from a list.
    auto& slots = mappings_->frames;
    const auto count = static_cast<size_t>(mappings_->frameCount);
    std::vector<MappingFrame> tail;
    // The tail is moved out before restoring, because more snapshots than removed frames would
    // otherwise overwrite frames that have not moved yet.
    for (size_t i = static_cast<size_t>(first) + removed; i < count; ++i) tail.push_back(std::move(slots[i]));
    size_t at = static_cast<size_t>(first);
    for (const StoredFrame& frame : frames) restoreFrame(slots[at++], frame);
    for (MappingFrame& frame : tail) slots[at++] = std::move(frame);
    // When the range shrinks, the slots left behind at the old end are cleared.
    for (size_t i = at; i < count; ++i) slots[i] = MappingFrame{};
    mappings_->frameCount = static_cast<uint16_t>(at);
    state_ = state;
    mappings_->format = state.format;
}

// Snapshots the frames about to be replaced, applies the change and its selection, and records one
// Frames step. It never refuses.
EditRefusal MappingsDocument::changeFrames(int32_t first, int32_t removed, std::vector<StoredFrame> after,
                                           const DocumentState& state, Selection selectionAfter, std::string what) {
    auto change = std::make_unique<FramesChange>();
    change->first = first;
    for (int32_t i = first; i < first + removed; ++i) change->before.push_back(storeFrame(mappings_->frames[static_cast<size_t>(i)]));
    change->after = std::move(after);
    change->stateBefore = state_;
    change->stateAfter = state;
    change->selectionBefore = selection();
    change->selectionAfter = selectionAfter;
    change->what = std::move(what);
    applyFrames(first, static_cast<size_t>(removed), change->after, change->stateAfter);
    applySelection(selectionAfter);
    Step step;
    step.kind = StepKind::Frames;
    step.frames = std::move(change);
    record(std::move(step));
    return EditRefusal::None;
}

// For edits already made in place. The caller passes the old snapshots, state and selection, and
// the new side is read from the frames as they are now, so this must run after the change.
void MappingsDocument::recordFrames(int32_t first, std::vector<StoredFrame> before, int32_t afterCount,
                                    const DocumentState& stateBefore, Selection selectionBefore, std::string what) {
    auto change = std::make_unique<FramesChange>();
    change->first = first;
    change->before = std::move(before);
    for (int32_t i = first; i < first + afterCount; ++i) change->after.push_back(storeFrame(mappings_->frames[static_cast<size_t>(i)]));
    change->stateBefore = stateBefore;
    change->stateAfter = state_;
    change->selectionBefore = selectionBefore;
    change->selectionAfter = selection();
    change->what = std::move(what);
    Step step;
    step.kind = StepKind::Frames;
    step.frames = std::move(change);
    record(std::move(step));
}

EditRefusal MappingsDocument::create(MappingFormat format) {
    // Only an empty document can create mappings. The new frame 0 holds one default fragment.
    if (mappings_->loaded()) return EditRefusal::AlreadyLoaded;
    const DocumentState stateBefore = state_;
    const Selection selectionBefore = selection();
    state_.format = format;
    state_.fileName.clear();
    state_.source.reset();
    mappings_->format = format;
    MappingFrame& frame = mappings_->frames[0];
    frame = MappingFrame{};
    frame.fragmentCount = 1;
    frame.fragments[0] = defaultFragment();
    // Loaded DPLCs give the new frame the first list waiting for one.
    if (state_.dplc.loaded) {
        frame.hasCues = true;
        if (!state_.dplc.extra.empty()) {
            const StoredCues& list = state_.dplc.extra.front();
            frame.cues = list.cues;
            frame.cueLabel = list.label;
            frame.cueSourceRecord = list.sourceRecord;
            // Each waiting list is handed out once.
            state_.dplc.extra.erase(state_.dplc.extra.begin());
        }
    }
    mappings_->frameCount = 1;
    applySelection(Selection{});
    // There is no before snapshot and one frame after, so undo removes frame 0 and restores the
    // state from before.
    recordFrames(0, {}, 1, stateBefore, selectionBefore, "created " + formatName(format) + " mappings");
    // Fresh mappings hold nothing to lose yet.
    savedPosition_ = position_;
    return EditRefusal::None;
}

EditRefusal MappingsDocument::close() {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    const DocumentState stateBefore = state_;
    const Selection selectionBefore = selection();
    std::vector<StoredFrame> before;
    // All frames are snapshotted before anything is freed; they are the step's before side.
    for (int32_t i = 0; i < mappings_->frameCount; ++i) before.push_back(storeFrame(mappings_->frames[static_cast<size_t>(i)]));
    // Loaded DPLCs stay loaded: the frames' lists wait for the next mappings.
    if (state_.dplc.loaded) {
        std::vector<StoredCues> lists;
        for (const StoredFrame& frame : before) {
            // The frames' lists come first and the lists already waiting follow them, so per-frame
            // order holds. Frames without a list add nothing.
            if (frame.hasCues) lists.push_back(frame.cues);
        }
        lists.insert(lists.end(), state_.dplc.extra.begin(), state_.dplc.extra.end());
        state_.dplc.extra = std::move(lists);
    }
    freeAllFrames(*mappings_);
    state_.fileName.clear();
    state_.source.reset();
    applySelection(Selection{});
    recordFrames(0, std::move(before), 0, stateBefore, selectionBefore, "deleted the mappings");
    return EditRefusal::None;
}

EditRefusal MappingsDocument::load(LoadedMappings loaded) {
    if (mappings_->loaded()) return EditRefusal::AlreadyLoaded;
    // A table of no frames loads nothing: the document stays empty in the file's layout.
    if (loaded.frames.empty()) {
        setFormat(loaded.format);
        return EditRefusal::None;
    }
    // Frames beyond MAX_FRAMES and fragments beyond MAX_FRAGMENTS are cut off.
    if (loaded.frames.size() > static_cast<size_t>(MAX_FRAMES)) loaded.frames.resize(MAX_FRAMES);
    for (StoredFrame& frame : loaded.frames) {
        if (frame.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) frame.fragments.resize(MAX_FRAGMENTS);
        // An empty record is kept as a disabled frame holding one defaultFragment.
        if (frame.fragments.empty()) {
            frame.fragments.push_back(defaultStoredFragment());
            frame.disabled = true;
        }
    }
    // The DPLC state is kept from the document, while the format, file name and source come from
    // the file.
    DocumentState state{loaded.format, loaded.fileName, std::move(loaded.source), state_.dplc};
    // Loaded DPLCs give their waiting lists to the new frames, in order.
    if (state.dplc.loaded) {
        size_t next = 0;
        for (StoredFrame& frame : loaded.frames) {
            // Example: with 3 lists waiting and 2 frames, the frames get lists 0 and 1 and list 2
            // keeps waiting. Frames beyond the waiting lists keep the cues they were loaded with.
            if (next == state.dplc.extra.size()) break;
            frame.hasCues = true;
            frame.cues = state.dplc.extra[next++];
        }
        state.dplc.extra.erase(state.dplc.extra.begin(), state.dplc.extra.begin() + static_cast<std::ptrdiff_t>(next));
    }
    const std::string what = "loaded " + (loaded.fileName.empty() ? std::string("the mappings") : loaded.fileName);
    // Nothing is removed at 0, so the loaded frames fill the empty array.
    const EditRefusal result = changeFrames(0, 0, std::move(loaded.frames), state, Selection{}, what);
    // A load is what is on disk: nothing unsaved yet.
    savedPosition_ = position_;
    return result;
}

EditRefusal MappingsDocument::insertFrame() {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    if (mappings_->frameCount >= MAX_FRAMES) return EditRefusal::FrameLimit;
    // The frame goes after the current one, which is clamped first. Example: 3 frames with current
    // frame 7 clamps to 2, so the new frame goes in at 3, the end.
    const int32_t inserted = std::clamp<int32_t>(mappings_->currentFrame, 0, mappings_->frameCount - 1) + 1;
    auto& frames = mappings_->frames;
    const auto first = frames.begin() + inserted;
    const auto last = frames.begin() + mappings_->frameCount;
    // Shifts frames up one slot; the FrameLimit check keeps the shifted last frame inside the
    // array.
    std::move_backward(first, last, std::next(last));
    MappingFrame& frame = *first;
    frame = MappingFrame{};
    for (auto& fragment : frame.fragments) fragment = defaultFragment();
    frame.fragmentCount = 1;
    frame.hasCues = state_.dplc.loaded;  // frames and their lists stay in step
    ++mappings_->frameCount;
    // The state and selection are unchanged, so they serve as the before side.
    recordFrames(inserted, {}, 1, state_, selection(), "added frame " + std::to_string(inserted));
    return EditRefusal::None;
}

// Also works on an empty document, inserting at 0 and clearing the file name and source from the
// new state. The optional art change rides on the step, so undo and redo pass it to the art hook.
EditRefusal MappingsDocument::addFrame(StoredFrame frame, std::optional<ArtChange> art, std::string what) {
    if (mappings_->frameCount >= MAX_FRAMES) return EditRefusal::FrameLimit;
    // Unlike replaceFrame, a frame with no fragments is refused here rather than padded.
    if (frame.fragments.empty() || frame.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) {
        return EditRefusal::FragmentLimit;
    }
    const int32_t inserted =
        mappings_->loaded() ? std::clamp<int32_t>(mappings_->currentFrame, 0, mappings_->frameCount - 1) + 1 : 0;
    frame.hasCues = state_.dplc.loaded;  // frames and their lists stay in step
    DocumentState state = state_;
    if (!mappings_->loaded()) {
        state.fileName.clear();
        state.source.reset();
    }
    auto change = std::make_unique<FramesChange>();
    change->first = inserted;
    change->after.push_back(std::move(frame));
    change->stateBefore = state_;
    change->stateAfter = std::move(state);
    change->selectionBefore = selection();
    change->selectionAfter = Selection{inserted, 0};
    change->what = std::move(what);
    if (art) change->art = std::make_shared<const ArtChange>(std::move(*art));
    applyFrames(inserted, 0, change->after, change->stateAfter);
    applySelection(change->selectionAfter);
    // The art is applied after the frames and selection, in the redo direction.
    applyArt(*change, false);
    Step step;
    step.kind = StepKind::Frames;
    step.frames = std::move(change);
    record(std::move(step));
    return EditRefusal::None;
}

// Does nothing unless the change carries art and a hook is set. `undo` tells the hook which side
// to apply.
void MappingsDocument::applyArt(const FramesChange& change, bool undo) const {
    if (change.art && artHook_) artHook_(*change.art, undo);
}

EditRefusal MappingsDocument::deleteFrame() {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    // The last remaining frame cannot be deleted.
    if (mappings_->frameCount < 2) return EditRefusal::OnlyFrame;
    const int32_t removed = std::clamp<int32_t>(mappings_->currentFrame, 0, mappings_->frameCount - 1);
    const Selection selectionBefore = selection();
    std::vector<StoredFrame> before{storeFrame(mappings_->frames[static_cast<size_t>(removed)])};
    auto& frames = mappings_->frames;
    const auto last = frames.begin() + mappings_->frameCount;
    // Moving over the removed frame releases its private images.
    std::move(frames.begin() + removed + 1, last, frames.begin() + removed);
    *std::prev(last) = MappingFrame{};
    --mappings_->frameCount;
    // The selection steps back one frame; frame 0 stays 0.
    if (mappings_->currentFrame > 0) --mappings_->currentFrame;
    recordFrames(removed, std::move(before), 0, state_, selectionBefore, "deleted frame " + std::to_string(removed));
    return EditRefusal::None;
}

EditRefusal MappingsDocument::insertFragment() {
    MappingFrame* frame = frameInUse(mappings_->currentFrame);
    if (frame == nullptr) return EditRefusal::NoFrame;
    const int count = frame->fragmentCount;
    if (count >= MAX_FRAGMENTS) return EditRefusal::FragmentLimit;
    const int32_t index = mappings_->currentFrame;
    std::vector<StoredFrame> before{storeFrame(*frame)};
    // A selection past the frame's end (left by dec_frame) appends instead of leaving a gap.
    const int inserted = std::clamp(mappings_->currentFragment + 1, 0, count);
    auto& fragments = frame->fragments;
    const auto first = fragments.begin() + inserted;
    const auto last = fragments.begin() + count;
    // The FragmentLimit check keeps std::next(last) inside the fixed array.
    std::move_backward(first, last, std::next(last));
    *first = defaultFragment();
    frame->fragmentCount = static_cast<uint8_t>(count + 1);
    // Links follow the fragments they name.
    for (int k = 0; k <= count; ++k) {
        uint8_t& link = fragments[static_cast<size_t>(k)].imageLink;
        // Example: inserting at 2 moves a link of 3 to 4. The new fragment keeps its default link,
        // and values of MAX_FRAGMENTS or more are left as they are.
        if (k != inserted && link >= inserted && link < MAX_FRAGMENTS) ++link;
    }
    // The selection is unchanged, so it serves as the before selection.
    recordFrames(index, std::move(before), 1, state_, selection(),
                 "added fragment " + std::to_string(inserted) + " to frame " + std::to_string(index));
    return EditRefusal::None;
}

EditRefusal MappingsDocument::deleteFragment() {
    MappingFrame* frame = frameInUse(mappings_->currentFrame);
    if (frame == nullptr) return EditRefusal::NoFrame;
    // A frame with one fragment cannot lose it.
    const int count = std::min<int>(frame->fragmentCount, MAX_FRAGMENTS);
    if (count == 1) return EditRefusal::OnlyFragment;
    const int32_t index = mappings_->currentFrame;
    const Selection selectionBefore = selection();
    std::vector<StoredFrame> before{storeFrame(*frame)};
    // A selection past the frame's end (left by dec_frame) removes the last fragment.
    const int removed = std::clamp(mappings_->currentFragment, 0, count - 1);
    auto& fragments = frame->fragments;
    MappingFragment& victim = fragments[static_cast<size_t>(removed)];
    // Fragments drawing the removed one's image go back to the bank's tiles.
    if (victim.privateImage) {
        for (int k = 0; k < count; ++k) {
            if (fragments[static_cast<size_t>(k)].imageLink == removed) fragments[static_cast<size_t>(k)].imageLink = IMAGE_LINK_BANK;
        }
        // The removed fragment's own image is dropped before the others shift.
        victim.privateImage.reset();
    }
    const auto last = fragments.begin() + count;
    std::move(fragments.begin() + removed + 1, last, fragments.begin() + removed);
    *std::prev(last) = MappingFragment{};
    frame->fragmentCount = static_cast<uint8_t>(count - 1);
    if (mappings_->currentFragment > 0) --mappings_->currentFragment;
    // Example: removing fragment 1 moves a link of 3 to 2, so links keep naming the same
    // fragments.
    for (int k = 0; k < count - 1; ++k) {
        uint8_t& link = fragments[static_cast<size_t>(k)].imageLink;
        if (link > removed && link < MAX_FRAGMENTS) --link;
    }
    recordFrames(index, std::move(before), 1, state_, selectionBefore,
                 "deleted fragment " + std::to_string(removed) + " of frame " + std::to_string(index));
    return EditRefusal::None;
}

EditRefusal MappingsDocument::replaceFrame(int32_t frame, StoredFrame replacement, std::string what) {
    // The index must be in use and also below frameCount.
    if (frameInUse(frame) == nullptr || frame >= mappings_->frameCount) return EditRefusal::NoFrame;
    // An empty replacement is padded with one default fragment; the state and selection stay as
    // they are.
    if (replacement.fragments.empty()) replacement.fragments.push_back(defaultStoredFragment());
    if (replacement.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) return EditRefusal::FragmentLimit;
    return changeFrames(frame, 1, {std::move(replacement)}, state_, selection(), std::move(what));
}

// Takes exactly frameCount frames and swaps the DPLC state in the same step, so one undo restores
// both.
EditRefusal MappingsDocument::replaceAllFrames(std::vector<StoredFrame> frames, DplcState dplc, std::string what) {
    if (!mappings_->loaded()) return EditRefusal::NotLoaded;
    if (frames.size() != static_cast<size_t>(mappings_->frameCount)) return EditRefusal::NoFrame;
    for (StoredFrame& frame : frames) {
        if (frame.fragments.empty()) frame.fragments.push_back(defaultStoredFragment());
        if (frame.fragments.size() > static_cast<size_t>(MAX_FRAGMENTS)) return EditRefusal::FragmentLimit;
    }
    DocumentState state = state_;
    state.dplc = std::move(dplc);
    return changeFrames(0, mappings_->frameCount, std::move(frames), state, selection(), std::move(what));
}

EditRefusal MappingsDocument::loadDplc(LoadedDplc loaded) {
    if (state_.dplc.loaded) return EditRefusal::AlreadyLoaded;
    DocumentState state = state_;
    // The new DPLC state replaces the old one whole, starting with no waiting lists.
    state.dplc = DplcState{true, loaded.version, loaded.fileName, std::move(loaded.source), {}};
    std::vector<StoredFrame> frames;
    for (int32_t i = 0; i < mappings_->frameCount; ++i) {
        StoredFrame frame = storeFrame(mappings_->frames[static_cast<size_t>(i)]);
        // List i goes to frame i. Frames past the lists have no cues, and lists past the frames
        // wait in extra; with 2 frames and 5 lists, lists 2 to 4 wait.
        frame.hasCues = static_cast<size_t>(i) < loaded.frames.size();
        frame.cues = frame.hasCues ? loaded.frames[static_cast<size_t>(i)] : StoredCues{};
        frames.push_back(std::move(frame));
    }
    for (size_t i = static_cast<size_t>(mappings_->frameCount); i < loaded.frames.size(); ++i) {
        state.dplc.extra.push_back(std::move(loaded.frames[i]));
    }
    const std::string what = "loaded the cues of " + (loaded.fileName.empty() ? std::string("a file") : loaded.fileName);
    return changeFrames(0, mappings_->frameCount, std::move(frames), state, selection(), what);
}

EditRefusal MappingsDocument::closeDplc() {
    if (!state_.dplc.loaded) return EditRefusal::NotLoaded;
    DocumentState state = state_;
    // A default DplcState also drops the waiting lists, and undo brings them back with the old
    // state.
    state.dplc = DplcState{};
    std::vector<StoredFrame> frames;
    for (int32_t i = 0; i < mappings_->frameCount; ++i) {
        StoredFrame frame = storeFrame(mappings_->frames[static_cast<size_t>(i)]);
        frame.hasCues = false;
        frame.cues = StoredCues{};
        frames.push_back(std::move(frame));
    }
    return changeFrames(0, mappings_->frameCount, std::move(frames), state, selection(), "deleted the cues");
}

// Only while DPLCs are loaded. The frame gains a list if it had none, and its label and source
// record are kept from the snapshot.
EditRefusal MappingsDocument::setCues(int32_t frame, std::vector<DplcEntry> cues, std::string what) {
    if (!state_.dplc.loaded) return EditRefusal::NotLoaded;
    MappingFrame* slot = frameInUse(frame);
    if (slot == nullptr || frame >= mappings_->frameCount) return EditRefusal::NoFrame;
    StoredFrame stored = storeFrame(*slot);
    stored.hasCues = true;
    stored.cues.cues = std::move(cues);
    return changeFrames(frame, 1, {std::move(stored)}, state_, selection(), std::move(what));
}

// The frames' lists in frame order followed by the waiting ones, the same order close gathers them
// in. The result is empty when no DPLCs are loaded.
std::vector<StoredCues> MappingsDocument::dplcLists() const {
    std::vector<StoredCues> lists;
    if (!state_.dplc.loaded) return lists;
    for (int32_t i = 0; i < mappings_->frameCount; ++i) {
        const MappingFrame& frame = mappings_->frames[static_cast<size_t>(i)];
        if (frame.hasCues) lists.push_back(StoredCues{frame.cues, frame.cueLabel, frame.cueSourceRecord});
    }
    lists.insert(lists.end(), state_.dplc.extra.begin(), state_.dplc.extra.end());
    return lists;
}

bool MappingsDocument::setFragment(int32_t frame, int32_t fragment, const Piece& fields, uint32_t burst) {
    MappingFrame* slot = frameInUse(frame);
    // The fragment index is checked against MAX_FRAGMENTS, not against the frame's fragmentCount.
    if (slot == nullptr || fragment < 0 || fragment >= MAX_FRAGMENTS) return false;
    MappingFragment& target = slot->fragments[static_cast<size_t>(fragment)];
    const Piece before = target.fields();
    Piece after = fields;
    // The two-player word a file gave belongs to the pattern it came with.
    if (after.pattern != before.pattern) after.twoPlayer.reset();
    // No change records nothing and returns false.
    if (after == before) return false;
    target.setFields(after);
    // Counted here because the merge path below returns without calling record, which counts its
    // own.
    ++revision_;

    // Edits carrying the same nonzero burst merge into the last step while merging is open,
    // nothing has been undone and the step names the same piece. Example: a drag with burst 5 from
    // x 10 through 11 to 12 leaves one step from 10 to 12.
    if (burst != 0 && mergeOpen_ && position_ == history_.size() && !history_.empty()) {
        Step& last = history_.back();
        if (last.kind == StepKind::Fragment && last.burst == burst && last.frame == frame && last.fragment == fragment) {
            last.after = after;
            // An edit brought back to where the burst began is no step at all.
            if (last.after == last.before) {
                // The step leaves the history, so its bytes leave the total.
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
    step.frame = static_cast<uint16_t>(frame);
    step.fragment = static_cast<uint8_t>(fragment);
    step.burst = burst;
    step.before = before;
    step.after = after;
    record(std::move(step));
    // record has just closed merging, so it is reopened for a burst.
    mergeOpen_ = burst != 0;
    return true;
}

bool MappingsDocument::setDisabled(int32_t frame, bool disabled) {
    MappingFrame* slot = frameInUse(frame);
    if (slot == nullptr || (slot->disabled != 0) == disabled) return false;
    slot->disabled = disabled ? 1 : 0;
    Step step;
    step.kind = StepKind::Disabled;
    step.frame = static_cast<uint16_t>(frame);
    // The step keeps the current fragment, clamped to a valid index, so undo and redo can select
    // it again.
    step.fragment = static_cast<uint8_t>(std::clamp(mappings_->currentFragment, 0, MAX_FRAGMENTS - 1));
    step.disabledBefore = !disabled;
    step.disabledAfter = disabled;
    record(std::move(step));
    return true;
}

// Appends a step at the current position, counting a new revision.
void MappingsDocument::record(Step step) {
    ++revision_;
    // A new change ends the redo list.
    while (history_.size() > position_) {
        historyBytes_ -= stepBytes(history_.back());
        history_.pop_back();
    }
    // A saved position past the new step lay in the discarded redo list, so no position matches
    // the saved file any more.
    if (savedPosition_ && *savedPosition_ > position_) savedPosition_.reset();
    historyBytes_ += stepBytes(step);
    history_.push_back(std::move(step));
    ++position_;
    // Any new step closes merging; setFragment reopens it for bursts.
    mergeOpen_ = false;
    // The oldest steps go first; the saved state goes with them.
    while (history_.size() > KEPT_HISTORY_STEPS &&
           (history_.size() > MAX_HISTORY_STEPS || historyBytes_ > MAX_HISTORY_BYTES)) {
        historyBytes_ -= stepBytes(history_.front());
        history_.pop_front();
        --position_;
        // A saved position of 0 lay before the dropped step and can no longer be reached; any
        // other saved position moves down one.
        if (savedPosition_) savedPosition_ = *savedPosition_ == 0 ? std::optional<size_t>{} : *savedPosition_ - 1;
    }
}

// Fragment and Disabled steps count only sizeof(Step); Frames steps add their text, snapshots,
// DPLC lists and art bytes.
size_t MappingsDocument::stepBytes(const Step& step) {
    size_t bytes = sizeof(Step);
    if (step.frames) {
        bytes += sizeof(FramesChange) + step.frames->what.capacity() + stateBytes(step.frames->stateBefore.dplc) +
                 stateBytes(step.frames->stateAfter.dplc);
        for (const StoredFrame& frame : step.frames->before) bytes += storedBytes(frame);
        for (const StoredFrame& frame : step.frames->after) bytes += storedBytes(frame);
        if (step.frames->art) bytes += sizeof(ArtChange) + step.frames->art->before.capacity() + step.frames->art->after.capacity();
    }
    return bytes;
}

// Frames steps use the text they were recorded with. A fragment edit is named by the single kind
// of change it made.
std::string MappingsDocument::describe(const Step& step) {
    const std::string where = "fragment " + std::to_string(step.fragment) + " of frame " + std::to_string(step.frame);
    switch (step.kind) {
    case StepKind::Frames:
        return step.frames->what;
    case StepKind::Disabled:
        return (step.disabledAfter ? "disabled frame " : "enabled frame ") + std::to_string(step.frame);
    case StepKind::Fragment:
        break;
    }
    const Piece& a = step.before;
    const Piece& b = step.after;
    const uint16_t changedBits = a.pattern ^ b.pattern;
    const bool moved = a.x != b.x || a.y != b.y;
    const bool reshaped = a.shape != b.shape;
    // Both flip bits together count as one kind, so flipping both ways is still "flipped".
    const int kinds = (moved ? 1 : 0) + (reshaped ? 1 : 0) + ((changedBits & PATTERN_TILE_MASK) ? 1 : 0) +
                      ((changedBits & PATTERN_FLIPS) ? 1 : 0) + ((changedBits & PATTERN_LINE_MASK) ? 1 : 0) +
                      ((changedBits & PATTERN_PRIORITY) ? 1 : 0);
    // When zero or several kinds changed, the step reads "edited".
    if (kinds != 1) return "edited " + where;
    if (moved) return "moved " + where;
    if (reshaped) return "reshaped " + where;
    if (changedBits & PATTERN_TILE_MASK) return "changed the tile of " + where;
    if (changedBits & PATTERN_FLIPS) return "flipped " + where;
    if (changedBits & PATTERN_LINE_MASK) return "changed the palette line of " + where;
    return "changed the priority of " + where;
}

// Returns nothing at the start of the history. A Fragment or Disabled step whose frame is no
// longer in use changes nothing but still selects it. The description of the step is returned.
std::optional<std::string> MappingsDocument::undo() {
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
    case StepKind::Frames: {
        const FramesChange& change = *step.frames;
        // The inverse of the redo: the after frames are replaced by the before frames. Example: an
        // insertFrame step at 3 has one after frame and none before, so undo removes frame 3.
        applyFrames(change.first, change.after.size(), change.before, change.stateBefore);
        applySelection(change.selectionBefore);
        // The art goes back after the frames, with undo set.
        applyArt(change, true);
        break;
    }
    }
    return describe(step);
}

// Mirrors undo with the after side. Returns nothing when there is nothing left to redo.
std::optional<std::string> MappingsDocument::redo() {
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
    case StepKind::Frames: {
        const FramesChange& change = *step.frames;
        // Removes the before frames and puts the after frames in their place.
        applyFrames(change.first, change.before.size(), change.after, change.stateAfter);
        applySelection(change.selectionAfter);
        applyArt(change, false);
        break;
    }
    }
    return describe(step);
}

// The current position becomes the saved one. The file name is set outside the history, so this
// records no step.
void MappingsDocument::markSaved(const std::string& fileName) {
    state_.fileName = fileName;
    savedPosition_ = position_;
}
