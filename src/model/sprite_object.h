#pragma once
// One sprite object: its mappings, its cue lists (DPLCs), its art (the tile store and the art
// the cues copy from), its palette, and for each part the file it came from. Every change to
// any part goes through here and is recorded as one step of one undo history: the editing
// keys and the mouse, the frame and fragment commands, loads, art and palette changes. The
// object knows, part by part, what differs from the files on disk.
//
// The selection is not a change, but undo and redo bring it back to where a change happened.

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/object_parts.h"
#include "model/sprite_mappings.h"
#include "video/display_frame.h"
#include "video/pattern_bank.h"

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
    OverBudget,      // the frame's cues would load more tiles than the budget (refusal() says)
    ArtRange,        // frames would move under a range of frames with an art of its own (refusal() says)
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
    bool handMadeCues = false;
};

StoredFrame storeFrame(const MappingFrame& frame);
// A frame of the given fragments; every slot past them holds the defaultFragment.
void restoreFrame(MappingFrame& frame, const StoredFrame& stored);

// What a mappings loader hands over: frames, their layout and where they came from.
struct LoadedMappings {
    MappingFormat format = MappingFormat::S1;
    std::vector<StoredFrame> frames;  // at most MAX_FRAMES
    TableOrigin origin;               // its file name shows in the caption and the undo text
};

// The cue lists: whether any are loaded, their version, and the lists of any frames the
// DPLC file holds beyond the mappings' frames (kept and saved after theirs).
struct DplcState {
    bool loaded = false;
    MappingFormat version = MappingFormat::S2;
    std::vector<StoredCues> extra;
};

// What a DPLC loader hands over.
struct LoadedDplc {
    MappingFormat version = MappingFormat::S2;
    std::vector<StoredCues> frames;
    TableOrigin origin;
};

// The art the cues copy tiles from: kept apart from the tile store, up to DPLC_MAX_ART_TILES.
struct TileArt {
    std::vector<uint8_t> bytes;  // uncompressed, 32 bytes a tile; always tileCount * 32 of them
    int32_t tileCount = 0;
};

// A second DPLC art and the frames whose cues read it (a player's extra art, say).
struct RangedArt {
    FrameRange frames;
    TileArt art;
};

// The 64 Genesis colours: four palette lines of 16.
using GenesisPalette = std::array<PaletteEntry, GENESIS_COLORS>;

// Tiles one change writes into the tile store or the DPLC art.
struct ArtWrite {
    ArtWrite() = default;
    ArtWrite(int32_t first, std::vector<uint8_t> tiles, int32_t count, std::optional<std::vector<ArtFile>> from = {},
             std::optional<FrameRange> range = {})
        : firstTile(first), bytes(std::move(tiles)), tileCount(count), files(std::move(from)), frames(range) {}

    int32_t firstTile = 0;
    std::vector<uint8_t> bytes;  // 32 a tile; tile numbers of the store wrap at 2048
    int32_t tileCount = 0;       // the store's or art's tile count afterwards
    // A load: the art now comes from these files (and is on disk as it stands).
    std::optional<std::vector<ArtFile>> files;
    // DPLC art: the art of these frames (made when there is none yet) instead of the art of
    // every other frame.
    std::optional<FrameRange> frames;
};

// Colours one change writes into the palette.
struct PaletteWrite {
    int first = 0;
    std::vector<PaletteEntry> colors;  // entries first onwards; those past 63 are left out
    // A load: the entries these name came from their files (and are on disk as they stand).
    std::vector<PaletteOrigin> origins;
};

// Art and palette changes made as one undo step, alone or with a new frame.
struct ObjectChange {
    std::optional<ArtWrite> tiles;
    std::optional<ArtWrite> dplcArt;
    std::optional<PaletteWrite> palette;
    std::string what;  // the undo text ("loaded art.nem")
};

// Where every part came from.
struct ObjectOrigins {
    TableOrigin mappings;
    TableOrigin cues;
    std::vector<ArtFile> tiles;
    std::vector<ArtFile> dplcArt;
    std::vector<PaletteOrigin> palette;
};

// The records the object's history keeps; only SpriteObject makes and reads them.
namespace object_history {

// The undoable state besides the frames: the layout and the cue lists.
struct MappingsState {
    MappingFormat format = MappingFormat::S1;
    DplcState dplc;
};
struct Selection {
    int32_t frame = 0;
    int32_t fragment = 0;
};
// Frames [first, first + before.size()) replaced by `after`, with the state.
struct FramesChange {
    int32_t first = 0;
    std::vector<StoredFrame> before;
    std::vector<StoredFrame> after;
    MappingsState stateBefore;
    MappingsState stateAfter;
};
// Tiles firstTile on of the store or the art, before and after, and the tile counts; for a
// DPLC art of some frames, which, and whether the change made it.
struct ArtDelta {
    std::optional<FrameRange> frames;
    bool created = false;
    int32_t firstTile = 0;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    int32_t countBefore = 0;
    int32_t countAfter = 0;
};
struct PaletteDelta {
    GenesisPalette before{};
    GenesisPalette after{};
};
// The origins of the parts a load (or a close) changed.
struct OriginChange {
    PartSet parts = 0;
    ObjectOrigins before;
    ObjectOrigins after;
};
struct StepChanges {
    std::optional<FramesChange> frames;
    std::optional<ArtDelta> tiles;
    std::optional<ArtDelta> dplcArt;
    std::optional<PaletteDelta> palette;
    std::optional<OriginChange> origins;
    Selection selectionBefore;
    Selection selectionAfter;
    std::string what;
};
enum class StepKind : uint8_t { Fragment, Disabled, Changes };
struct Step {
    StepKind kind = StepKind::Fragment;
    PartSet parts = 0;  // the parts it changes
    bool disabledBefore = false;
    bool disabledAfter = false;
    uint8_t fragment = 0;
    uint16_t frame = 0;
    uint32_t burst = 0;
    Piece before;
    Piece after;
    std::unique_ptr<StepChanges> changes;
};

}  // namespace object_history

class SpriteObject {
public:
    // Undo keeps at least this many steps; older ones go once the history holds more than
    // MAX_HISTORY_STEPS steps or MAX_HISTORY_BYTES bytes.
    static constexpr size_t KEPT_HISTORY_STEPS = 1000;
    static constexpr size_t MAX_HISTORY_STEPS = 100000;
    static constexpr size_t MAX_HISTORY_BYTES = size_t{64} << 20;

    SpriteObject();
    ~SpriteObject();
    // A new object in the storage of `old` (its frame slots and tile store, about a megabyte
    // and a quarter), cleared, so that replacing an object costs no fresh allocation.
    static std::unique_ptr<SpriteObject> replacing(std::unique_ptr<SpriteObject> old);
    SpriteObject(const SpriteObject&) = delete;
    SpriteObject& operator=(const SpriteObject&) = delete;

    // The parts.
    const SpriteMappings& mappings() const { return *mappings_; }
    const DplcState& dplc() const { return state_.dplc; }
    const PatternBank& tiles() const { return *tiles_; }
    // The DPLC art of every frame no other art serves, the arts of ranges of frames, and the
    // art a frame's cues read.
    const TileArt& dplcArt() const { return dplcArt_; }
    const std::vector<RangedArt>& rangedArts() const { return rangedArts_; }
    const TileArt& artOfFrame(int32_t frame) const;
    // The DPLC art of those frames (the art of every other frame for none); null when there is none.
    const TileArt* dplcArtOf(const std::optional<FrameRange>& frames) const;
    const GenesisPalette& palette() const { return palette_; }
    const ObjectOrigins& origins() const { return origins_; }
    // The mappings' file and what it held (the caption names the file).
    const std::string& fileName() const { return origins_.mappings.fileName; }
    const std::shared_ptr<const MappingsSource>& source() const { return origins_.mappings.source; }

    // The selection as the keys and commands set it; not recorded.
    void select(int32_t frame, int32_t fragment);
    // The layout a load command names before it reads (kept even when the load fails).
    void setFormat(MappingFormat format);

    // One frame holding the defaultFragment ("created sonic N mappings").
    EditRefusal create(MappingFormat format);
    // Closes the loaded mappings; the format stays.
    EditRefusal close();
    // Replaces the empty mappings with loaded frames; both selections become 0.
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
    // In a frame whose cues follow its pieces, `artTile` names the art tile the piece's first
    // tile shows (otherwise a change of its first tile moves the art tile by as much).
    bool setFragment(int32_t frame, int32_t fragment, const Piece& fields, uint32_t burst = 0,
                     std::optional<int32_t> artTile = std::nullopt);
    // Sets a frame's disabled flag; false when it already had that value.
    bool setDisabled(int32_t frame, bool disabled);
    // Replaces frame `frame` with a stored frame (any later feature that rewrites a frame).
    EditRefusal replaceFrame(int32_t frame, StoredFrame replacement, std::string what);
    // The same with the art and palette changes it needs, in one step; the selection goes to
    // `fragment` of the frame.
    EditRefusal replaceFrame(int32_t frame, StoredFrame replacement, ObjectChange with, int32_t fragment);
    // Moves frame `from` to position `to` (the frames between close up); labels and cue lists
    // move with their frames; the selection follows it.
    EditRefusal moveFrame(int32_t from, int32_t to);
    // A new frame after the selected one (or the first frame of new mappings in the object's
    // layout when none are loaded) together with the art and colours it needs, in one step;
    // the selection goes to it.
    EditRefusal addFrame(StoredFrame frame, ObjectChange with);
    // Replaces every frame (and the cue state) in one step: features that rewrite them all,
    // with the art and palette changes that go with them.
    EditRefusal replaceAllFrames(std::vector<StoredFrame> frames, DplcState dplc, std::string what);
    EditRefusal replaceAllFrames(std::vector<StoredFrame> frames, DplcState dplc, ObjectChange with);

    // DPLCs: loading attaches list i to frame i (lists past the frames are kept aside, and
    // given to frames loaded later); closing drops them. One step each.
    EditRefusal loadDplc(LoadedDplc loaded);
    EditRefusal closeDplc();
    // Sets the selected-or-any frame's list (refused without loaded DPLCs).
    EditRefusal setCues(int32_t frame, std::vector<DplcEntry> cues, std::string what);
    // The lists a DPLC save writes, in table order, and the record each came from.
    std::vector<StoredCues> dplcLists() const;

    // Cues that follow the drawing: while on (the default), an edit that changes the tiles a
    // frame's pieces show rebuilds that frame's list to load exactly them (frames made by hand
    // with setCues are left alone until their list is built again), within the tile budget:
    // what the object's place in video memory holds (by default the most tiles any frame of the
    // loaded cues loads). An edit over the budget is refused; refusal() tells why.
    void setCuesFollow(bool on) { cuesFollow_ = on; }
    bool cuesFollow() const { return cuesFollow_; }
    void setTileBudget(int32_t tiles) { tileBudget_ = tiles; }
    int32_t tileBudget() const { return tileBudget_; }
    // Whether the frame's list follows its pieces: cues loaded and following, the list not
    // made by hand, and every piece showing one run of art tiles its list loads.
    bool followsCues(int32_t frame) const;
    // The last refusal's text ("cannot change frame 5: ..."), taken once.
    std::optional<std::string> takeRefusal();

    // Art and palette changes (loads among them) as one step.
    void change(ObjectChange change);
    // The picture the tile store was last cut from (or its tile sheet): kept, not a change.
    void setTileSourceImage(std::unique_ptr<IndexedImage> image);

    // Undo and redo: the description of the step ("moved fragment 2 of frame 5"), or nothing
    // when there is no step. The selection goes to where the change happened.
    std::optional<std::string> undo();
    std::optional<std::string> redo();
    size_t undoSteps() const { return position_; }
    size_t redoSteps() const { return history_.size() - position_; }
    // Bytes the history takes (steps, stored frames, tiles and colours).
    size_t historyBytes() const { return historyBytes_; }

    // Counts every change, undo and redo: equal numbers mean nothing changed in between.
    uint64_t revision() const { return revision_; }

    // Unsaved changes: a part differs from what was last loaded, created or saved.
    bool modified(ObjectPart part) const;
    bool modified() const;  // any part
    // The part is on disk as it stands now. The mappings and cue saves name the file and form
    // they wrote (future saves go there); the art and palette saves the files they now are.
    void markSaved(ObjectPart part);
    void markMappingsSaved(TableOrigin origin);
    void markCuesSaved(TableOrigin origin);
    void markArtSaved(ObjectPart part, std::vector<ArtFile> files);
    void markPaletteSaved(std::vector<PaletteOrigin> origins);

private:
    using MappingsState = object_history::MappingsState;
    using Selection = object_history::Selection;
    using FramesChange = object_history::FramesChange;
    using ArtDelta = object_history::ArtDelta;
    using PaletteDelta = object_history::PaletteDelta;
    using OriginChange = object_history::OriginChange;
    using StepChanges = object_history::StepChanges;
    using StepKind = object_history::StepKind;
    using Step = object_history::Step;

    SpriteObject(std::unique_ptr<SpriteMappings> frames, std::unique_ptr<PatternBank> tiles);

    MappingFrame* frameInUse(int32_t frame);
    Selection selection() const;
    void applySelection(Selection selection);
    // Frames [first, first + removed) replaced by `frames`, and the state.
    void applyFrames(int32_t first, size_t removed, const std::vector<StoredFrame>& frames, const MappingsState& state);
    // Records and applies a structural change; `origins` names the parts whose origins it
    // changes to those of `originsAfter` (a load or a close).
    EditRefusal changeFrames(int32_t first, int32_t removed, std::vector<StoredFrame> after, const MappingsState& state,
                             Selection selectionAfter, std::string what, PartSet parts, PartSet origins = 0,
                             const ObjectOrigins* originsAfter = nullptr);
    // Records a structural change already made in place (so fragments keep their own images):
    // frames [first, first + afterCount) now stand where `before` stood.
    void recordFrames(int32_t first, std::vector<StoredFrame> before, int32_t afterCount,
                      const MappingsState& stateBefore, Selection selectionBefore, std::string what, PartSet parts,
                      PartSet origins = 0, const ObjectOrigins* originsBefore = nullptr);
    // Turns the art and palette writes of a change into the step's before and after and
    // applies them; returns the parts they change and adds the parts they load to `loads`.
    PartSet takeObjectChange(ObjectChange& change, StepChanges& step, PartSet& loads);
    void applyChanges(const StepChanges& changes, bool undo);
    // Applies and records a change of the frames with the art and palette writes that go with
    // it, as one step that changes `parts` and the parts the writes change.
    void applyWith(std::unique_ptr<StepChanges> changes, ObjectChange& with, PartSet parts);
    // The change of one frame from `before` to `after`, the cue state as it stands.
    std::unique_ptr<StepChanges> oneFrameChange(int32_t frame, StoredFrame before, StoredFrame after,
                                                Selection selectionBefore, Selection selectionAfter,
                                                std::string what) const;
    void record(Step step);
    // Records changes already applied as one step that changes `parts`.
    void recordChanges(std::unique_ptr<StepChanges> changes, PartSet parts);
    TileArt* dplcArtOf(const std::optional<FrameRange>& frames);
    // The parts a load just brought in are on disk as they stand.
    void markLoaded(PartSet parts);
    // What inserting or removing a frame changes: the mappings, and with cues their lists.
    PartSet framesParts() const;
    // Refuses (keeping the reason) a change of frame numbers from `first` on while a range of
    // frames there reads an art of its own: the range names frames by number.
    bool framesMayShiftFrom(int32_t first);
    // The rebuild of a frame's list: piece k shows art tile artTiles[k] on; false, with the
    // refusal kept, when the list would pass the budget.
    bool rebuildCues(int32_t frameIndex, MappingFrame& frame, const std::vector<int32_t>& artTiles);
    bool setFragmentWithCues(int32_t frame, int32_t fragment, const Piece& before, const Piece& after, uint32_t burst,
                             std::optional<int32_t> artTile);
    static std::string describePieceChange(int32_t frame, int32_t fragment, const Piece& before, const Piece& after);
    static size_t stepBytes(const Step& step);
    static std::string describe(const Step& step);
    // Which parts differ from their saved state, worked out again when anything changed.
    PartSet unsavedParts() const;
    bool touchedBetween(ObjectPart part, size_t from, size_t to) const;

    std::unique_ptr<SpriteMappings> mappings_;
    std::unique_ptr<PatternBank> tiles_;
    TileArt dplcArt_;
    std::vector<RangedArt> rangedArts_;
    GenesisPalette palette_{};
    MappingsState state_;
    ObjectOrigins origins_;
    std::deque<Step> history_;
    size_t position_ = 0;  // steps applied; history_[position_] onwards can be redone
    size_t historyBytes_ = 0;
    // For each part, the number of applied steps at which it was last on disk; nothing when
    // that state left the history.
    std::array<std::optional<size_t>, OBJECT_PARTS> savedAt_{};
    bool mergeOpen_ = false;  // the newest step may absorb the next change of its burst
    uint64_t revision_ = 0;
    bool cuesFollow_ = true;
    int32_t tileBudget_ = BANK_TILES;
    std::optional<std::string> refusal_;
    uint64_t saves_ = 0;  // counts markSaved calls, so the cached marks know when to renew
    mutable std::optional<std::pair<uint64_t, uint64_t>> marksFor_;  // (revision, saves)
    mutable PartSet marks_ = 0;
};

// "created sonic 2 mappings" etc.: the texts of the structural steps.
std::string formatName(MappingFormat format);
// 1, 2 or 3.
inline int formatNumber(MappingFormat format) { return static_cast<int>(format); }
