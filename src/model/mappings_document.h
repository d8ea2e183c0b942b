#pragma once
// The one door through which the mappings change. Every edit (the editing keys, the frame
// and fragment commands, loading, creating and closing, and every later feature) is applied
// here and recorded as one undo step. The selection is not a document change, but undo and
// redo bring it back to where a change happened. The document also knows whether it holds
// changes that were not saved.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/sprite_mappings.h"

// Why an edit was refused; None when it was applied.
enum class EditRefusal {
    None,
    NotLoaded,       // no mappings
    AlreadyLoaded,   // create or load over loaded mappings
    FrameLimit,      // MAX_FRAMES frames already
    OnlyFrame,       // the last frame is never deleted
    FragmentLimit,   // MAX_FRAGMENTS fragments in the frame already
    OnlyFragment,    // a frame's last fragment is never deleted
    NoFrame,         // the selection names no frame in use
};

// A frame as the history keeps it: only the fragments in use, images shared.
struct StoredFragment {
    Piece fields;
    uint8_t imageLink = IMAGE_LINK_BANK;
    std::shared_ptr<const IndexedImage> image;
};
// A frame's DPLC list as a file gave it.
struct StoredCues {
    std::vector<DplcEntry> cues;
    std::string label;
    int32_t sourceRecord = -1;
};
struct StoredFrame {
    std::vector<StoredFragment> fragments;  // 1 to MAX_FRAGMENTS
    bool disabled = false;
    std::string label;
    int32_t sourceRecord = -1;
    bool hasCues = false;
    StoredCues cues;
};

StoredFrame storeFrame(const MappingFrame& frame);
// A frame of the given fragments; every slot past them holds the defaultFragment.
void restoreFrame(MappingFrame& frame, const StoredFrame& stored);

// What a loader hands over: frames, their layout and where they came from.
struct LoadedMappings {
    MappingFormat format = MappingFormat::S1;
    std::vector<StoredFrame> frames;  // at most MAX_FRAMES
    std::string fileName;             // shown in the caption and the undo text
    std::shared_ptr<const MappingsSource> source;  // what a faithful save reuses; may be empty
};

// Loaded DPLCs: the file's version and where it came from, and the lists of any frames the
// DPLC file holds beyond the mappings' frames (kept and saved after theirs).
struct DplcState {
    bool loaded = false;
    MappingFormat version = MappingFormat::S2;
    std::string fileName;
    std::shared_ptr<const MappingsSource> source;
    std::vector<StoredCues> extra;
};

// What a DPLC loader hands over.
struct LoadedDplc {
    MappingFormat version = MappingFormat::S2;
    std::vector<StoredCues> frames;
    std::string fileName;
    std::shared_ptr<const MappingsSource> source;
};

// Tiles a step writes into the tile store or the DPLC art. The document keeps them with the
// step and hands them to the art hook when the step is applied, undone or redone, so the
// tiles come and go with the frames that use them.
struct ArtChange {
    bool dplcArt = false;         // the DPLC art rather than the tile store
    int32_t firstTile = 0;        // where the written tiles start
    int32_t countBefore = 0;      // the store's or art's tile count before and after
    int32_t countAfter = 0;
    std::vector<uint8_t> before;  // the tiles' bytes before the step (32 a tile)
    std::vector<uint8_t> after;   // and after it
};

class MappingsDocument {
public:
    // Applies an ArtChange: undo puts `before` back, otherwise `after` goes in.
    using ArtHook = std::function<void(const ArtChange& change, bool undo)>;
    // Undo keeps at least this many steps; older ones go once the history holds more than
    // MAX_HISTORY_STEPS steps or MAX_HISTORY_BYTES bytes.
    static constexpr size_t KEPT_HISTORY_STEPS = 1000;
    static constexpr size_t MAX_HISTORY_STEPS = 100000;
    static constexpr size_t MAX_HISTORY_BYTES = size_t{64} << 20;

    MappingsDocument();
    // A new document in the frame storage of `old` (about a megabyte), cleared, so that
    // replacing a document costs no fresh allocation; `old` goes.
    static std::unique_ptr<MappingsDocument> replacing(std::unique_ptr<MappingsDocument> old);
    MappingsDocument(const MappingsDocument&) = delete;
    MappingsDocument& operator=(const MappingsDocument&) = delete;

    const SpriteMappings& mappings() const { return *mappings_; }
    const std::string& fileName() const { return state_.fileName; }
    const std::shared_ptr<const MappingsSource>& source() const { return state_.source; }
    const DplcState& dplc() const { return state_.dplc; }

    // The selection as the keys and commands set it; not recorded.
    void select(int32_t frame, int32_t fragment);
    // The layout a load command names before it reads (kept even when the load fails).
    void setFormat(MappingFormat format);

    // One frame holding the defaultFragment ("created sonic N mappings").
    EditRefusal create(MappingFormat format);
    // Closes the loaded mappings; the format stays.
    EditRefusal close();
    // Replaces the empty document with loaded frames; both selections become 0.
    EditRefusal load(LoadedMappings loaded);
    // A frame of one defaultFragment after the selected frame (the selection stays).
    EditRefusal insertFrame();
    // Removes the selected frame; the selection moves to the frame before it.
    EditRefusal deleteFrame();
    // A defaultFragment after the selected fragment of the selected frame.
    EditRefusal insertFragment();
    // Removes the selected fragment; the selection moves to the one before it.
    EditRefusal deleteFragment();
    // Sets one fragment's fields (any slot of a frame in use). Changes from one burst of a
    // held key (the same nonzero burst number, on the same fragment, with nothing between)
    // are one step. A changed pattern drops a two-player word kept from a file. False when
    // nothing changed.
    bool setFragment(int32_t frame, int32_t fragment, const Piece& fields, uint32_t burst = 0);
    // Sets a frame's disabled flag; false when it already had that value.
    bool setDisabled(int32_t frame, bool disabled);
    // Replaces frame `frame` with a stored frame (any later feature that rewrites a frame).
    EditRefusal replaceFrame(int32_t frame, StoredFrame replacement, std::string what);
    // A new frame after the selected one (or the first frame of new mappings in the document's
    // layout when none are loaded) together with the tiles it draws; the selection goes to it.
    EditRefusal addFrame(StoredFrame frame, std::optional<ArtChange> art, std::string what);
    void setArtHook(ArtHook hook) { artHook_ = std::move(hook); }
    // Replaces every frame (and the DPLC state) in one step: features that rewrite them all.
    EditRefusal replaceAllFrames(std::vector<StoredFrame> frames, DplcState dplc, std::string what);

    // DPLCs: loading attaches list i to frame i (lists past the frames are kept aside, and
    // given to frames loaded later); closing drops them. One step each.
    EditRefusal loadDplc(LoadedDplc loaded);
    EditRefusal closeDplc();
    // Sets the selected-or-any frame's list (refused without loaded DPLCs).
    EditRefusal setCues(int32_t frame, std::vector<DplcEntry> cues, std::string what);
    // The lists a DPLC save writes, in table order, and the record each came from.
    std::vector<StoredCues> dplcLists() const;

    // Undo and redo: the description of the step ("moved fragment 2 of frame 5"), or nothing
    // when there is no step. The selection goes to where the change happened.
    std::optional<std::string> undo();
    std::optional<std::string> redo();
    size_t undoSteps() const { return position_; }
    size_t redoSteps() const { return history_.size() - position_; }
    // Bytes the history takes (steps and stored frames).
    size_t historyBytes() const { return historyBytes_; }

    // Counts every change, undo and redo: equal numbers mean nothing changed in between.
    uint64_t revision() const { return revision_; }

    // Unsaved changes: the document differs from what was last loaded, created or saved.
    bool modified() const { return !savedPosition_ || *savedPosition_ != position_; }
    // The current state is on disk under this name.
    void markSaved(const std::string& fileName);

private:
    struct DocumentState {
        MappingFormat format = MappingFormat::S1;
        std::string fileName;
        std::shared_ptr<const MappingsSource> source;
        DplcState dplc;
    };
    struct Selection {
        int32_t frame = 0;
        int32_t fragment = 0;
    };
    // Frames [first, first + before.size()) replaced by `after`, with the document state.
    struct FramesChange {
        int32_t first = 0;
        std::vector<StoredFrame> before;
        std::vector<StoredFrame> after;
        DocumentState stateBefore;
        DocumentState stateAfter;
        Selection selectionBefore;
        Selection selectionAfter;
        std::string what;
        std::shared_ptr<const ArtChange> art;
    };
    enum class StepKind : uint8_t { Fragment, Disabled, Frames };
    struct Step {
        StepKind kind = StepKind::Fragment;
        bool disabledBefore = false;
        bool disabledAfter = false;
        uint8_t fragment = 0;
        uint16_t frame = 0;
        uint32_t burst = 0;
        Piece before;
        Piece after;
        std::unique_ptr<FramesChange> frames;
    };

    MappingFrame* frameInUse(int32_t frame);
    Selection selection() const;
    void applySelection(Selection selection);
    // Records and applies a structural change.
    EditRefusal changeFrames(int32_t first, int32_t removed, std::vector<StoredFrame> after, const DocumentState& state,
                             Selection selectionAfter, std::string what);
    // Records a structural change already made in place (so fragments keep their own images):
    // frames [first, first + afterCount) now stand where `before` stood.
    void recordFrames(int32_t first, std::vector<StoredFrame> before, int32_t afterCount, const DocumentState& stateBefore,
                      Selection selectionBefore, std::string what);
    void applyFrames(int32_t first, size_t removed, const std::vector<StoredFrame>& frames, const DocumentState& state);
    void record(Step step);
    static size_t stepBytes(const Step& step);
    static std::string describe(const Step& step);

    explicit MappingsDocument(std::unique_ptr<SpriteMappings> storage);

    std::unique_ptr<SpriteMappings> mappings_;
    DocumentState state_;
    std::deque<Step> history_;
    size_t position_ = 0;  // steps applied; history_[position_] onwards can be redone
    size_t historyBytes_ = 0;
    std::optional<size_t> savedPosition_ = 0;  // nothing when the saved state left the history
    bool mergeOpen_ = false;
    uint64_t revision_ = 0;  // the newest step may absorb the next change of its burst
    ArtHook artHook_;
    void applyArt(const FramesChange& change, bool undo) const;
};

// "created sonic 2 mappings" etc.: the texts of the structural steps.
std::string formatName(MappingFormat format);
