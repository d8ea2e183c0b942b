// The object's art and palette changes, and applying any step's changes forwards or back.

#include "model/sprite_object.h"

#include <algorithm>
#include <utility>

namespace {

// The tiles of a store range as bytes; a range of more than the store's 2048 tiles is the
// whole store (later tiles of a write wrap onto the first ones).
int32_t storeRangeTiles(size_t bytes) {
    // Rounds the byte count up to whole tiles, so a trailing partial tile counts as one
    // (TILE_BYTES + 1 bytes gives 2 tiles), and caps the result at BANK_TILES.
    return static_cast<int32_t>(std::min<size_t>(bytes / TILE_BYTES + (bytes % TILE_BYTES != 0 ? 1 : 0), BANK_TILES));
}

// Grows the art before copying, so the copy always fits even when the write runs past the art's
// end; only then is the art cut or padded to `count` tiles.
void writeArtBytes(TileArt& art, int32_t firstTile, const std::vector<uint8_t>& bytes, int32_t count) {
    const size_t start = static_cast<size_t>(firstTile) * TILE_BYTES;
    art.bytes.resize(std::max(art.bytes.size(), start + bytes.size()));
    std::copy(bytes.begin(), bytes.end(), art.bytes.begin() + static_cast<std::ptrdiff_t>(start));
    // Bytes the write put past `count` tiles are dropped here, and an art shorter than `count`
    // tiles is zero-filled up to it.
    art.bytes.resize(static_cast<size_t>(count) * TILE_BYTES);
    art.tileCount = count;
}

// Drops from `origins` the entries [first, first + count) that a newer load took: an origin
// left with entries on both sides becomes two, and one that lost its first entries starts
// later in its file. Origins that lose entries are no longer the whole of their file.
void takeOverEntries(std::vector<PaletteOrigin>& origins, int first, int count) {
    // Example: an origin over entries 10 to 29 (first 10, count 20) losing first 15, count 5
    // becomes one over 10 to 14 and one over 20 to 29; a Words origin's second part starts 2 * (20
    // - 10) = 20 bytes further into its file.
    std::vector<PaletteOrigin> kept;
    const int end = first + count;
    for (const PaletteOrigin& origin : origins) {
        const int from = origin.first;
        const int to = origin.first + origin.count;
        // Origins that do not overlap the range are kept as they are, wholeFile included; one
        // lying wholly inside the range takes neither branch below and is dropped.
        if (to <= first || from >= end) {
            kept.push_back(origin);
            continue;
        }
        if (from < first) {
            PaletteOrigin before = origin;
            before.count = first - from;
            before.wholeFile = false;
            kept.push_back(before);
        }
        if (to > end) {
            PaletteOrigin after = origin;
            after.first = end;
            after.count = to - end;
            // Words origins hold two bytes an entry, so the offset moves by two bytes for each
            // entry skipped from the origin's start; other kinds keep their offset.
            if (after.kind == PaletteOrigin::Kind::Words) after.offset += 2 * (end - from);
            after.wholeFile = false;
            kept.push_back(after);
        }
    }
    origins = std::move(kept);
}

}  // namespace

// Names a part for the step texts; a value outside the enum gives an empty string.
const char* partName(ObjectPart part) {
    switch (part) {
    case ObjectPart::Mappings: return "mappings";
    case ObjectPart::Cues: return "cues";
    case ObjectPart::Tiles: return "art";
    case ObjectPart::DplcArt: return "dplc art";
    case ObjectPart::Palette: return "palette";
    }
    return "";
}

// Turns a requested change into the step's deltas without applying anything, and returns the parts
// whose content or files change. Origins gather in a copy, starting from those an earlier change
// already put in the step or else from the current ones, and `loads` collects the parts that took
// new files.
PartSet SpriteObject::takeObjectChange(ObjectChange& change, StepChanges& step, PartSet& loads) {
    PartSet parts = 0;
    ObjectOrigins originsAfter = step.origins ? step.origins->after : origins_;
    PartSet originParts = step.origins ? step.origins->parts : 0;
    if (change.tiles) {
        ArtWrite& write = *change.tiles;
        ArtDelta& delta = step.tiles.emplace();
        // The delta covers the written range in whole tiles, capped at the store's size.
        const int32_t tiles = storeRangeTiles(write.bytes.size());
        delta.firstTile = write.firstTile;
        delta.before = encodeTiles(*tiles_, tiles, write.firstTile);
        // What the store holds after the write, wrapping included.
        PatternBank scratch;
        scratch.image.create(BANK_WIDTH, BANK_HEIGHT);
        // Laying the old tiles first keeps the bytes a write leaves untouched, such as a trailing
        // partial tile that the whole-tile count below does not write, so `after` holds complete
        // tiles.
        storeTiles(delta.before, tiles, scratch, write.firstTile);
        storeTiles(write.bytes, static_cast<int32_t>(write.bytes.size() / TILE_BYTES), scratch, write.firstTile);
        delta.after = encodeTiles(scratch, tiles, write.firstTile);
        delta.countBefore = tiles_->tileCount;
        delta.countAfter = write.tileCount;
        // Files alone keep the delta, so reloading identical tiles still records where they came
        // from; otherwise an unchanged write leaves no tiles delta.
        if (delta.before != delta.after || delta.countBefore != delta.countAfter || write.files) {
            parts |= partBit(ObjectPart::Tiles);
        } else {
            step.tiles.reset();
        }
        if (write.files) {
            originsAfter.tiles = std::move(*write.files);
            originParts |= partBit(ObjectPart::Tiles);
            loads |= partBit(ObjectPart::Tiles);
        }
    }
    if (change.dplcArt) {
        ArtWrite& write = *change.dplcArt;
        ArtDelta& delta = step.dplcArt.emplace();
        const TileArt none;
        // Null when no art exists yet for that range of frames; `created` then lets undo remove
        // the art again instead of leaving it empty.
        const TileArt* current = dplcArtOf(write.frames);
        delta.frames = write.frames;
        delta.created = current == nullptr;
        const TileArt& art = current != nullptr ? *current : none;
        const size_t start = static_cast<size_t>(write.firstTile) * TILE_BYTES;
        delta.firstTile = write.firstTile;
        // The bytes the write covers, as they were (none past the art's end).
        const size_t end = std::min(art.bytes.size(), start + std::max(write.bytes.size(), art.bytes.size()));
        if (start < end) delta.before.assign(art.bytes.begin() + static_cast<std::ptrdiff_t>(start),
                                             art.bytes.begin() + static_cast<std::ptrdiff_t>(end));
        delta.after = std::move(write.bytes);
        delta.countBefore = art.tileCount;
        delta.countAfter = write.tileCount;
        // DPLC art counts as changed without comparing bytes, unlike the tiles and the palette.
        parts |= partBit(ObjectPart::DplcArt);
        if (write.files) {
            // The files of this art give way to the new ones; those of other arts stay.
            std::vector<ArtFile>& files = originsAfter.dplcArt;
            // Only files of the same frame range are replaced; a range of nothing means the art
            // shared by the other frames.
            std::erase_if(files, [&](const ArtFile& file) { return file.frames == write.frames; });
            for (ArtFile& file : *write.files) {
                file.frames = write.frames;
                files.push_back(std::move(file));
            }
            originParts |= partBit(ObjectPart::DplcArt);
            loads |= partBit(ObjectPart::DplcArt);
        }
    }
    if (change.palette) {
        PaletteWrite& write = *change.palette;
        PaletteDelta& delta = step.palette.emplace();
        delta.before = palette_;
        delta.after = palette_;
        for (size_t k = 0; k < write.colors.size(); ++k) {
            const int entry = write.first + static_cast<int>(k);
            // Entries outside the palette are skipped: a write starting at GENESIS_COLORS - 2 with
            // four colors changes only the last two entries.
            if (entry >= 0 && entry < GENESIS_COLORS) delta.after[static_cast<size_t>(entry)] = write.colors[k];
        }
        if (delta.before != delta.after || !write.origins.empty()) {
            parts |= partBit(ObjectPart::Palette);
        } else {
            step.palette.reset();
        }
        for (PaletteOrigin origin : write.origins) {
            // The origin is clamped into the palette and its count to the room left after its
            // first entry, so an origin entirely outside it ends with count 0 and is not kept.
            origin.first = std::clamp(origin.first, 0, GENESIS_COLORS);
            origin.count = std::clamp(origin.count, 0, GENESIS_COLORS - origin.first);
            // Older origins give up the entries this one covers before it is added, so no entry
            // has two origins.
            takeOverEntries(originsAfter.palette, origin.first, origin.count);
            if (origin.count > 0) originsAfter.palette.push_back(std::move(origin));
        }
        if (!write.origins.empty()) {
            std::sort(originsAfter.palette.begin(), originsAfter.palette.end(),
                      [](const PaletteOrigin& a, const PaletteOrigin& b) { return a.first < b.first; });
            originParts |= partBit(ObjectPart::Palette);
            // A load of some entries leaves changes to the others unsaved.
            int loaded = 0;
            for (const PaletteOrigin& origin : write.origins) loaded += origin.count;
            // A palette changed since its last save stays unsaved unless the loaded origins
            // together cover every entry.
            if (!modified(ObjectPart::Palette) || loaded >= GENESIS_COLORS) loads |= partBit(ObjectPart::Palette);
        }
    }
    if (originParts != 0) {
        // Without origins already in the step, the before side is the current origins.
        if (!step.origins) step.origins = OriginChange{0, origins_, {}};
        step.origins->parts = originParts;
        step.origins->after = std::move(originsAfter);
    }
    return parts;
}

// Selection is the same before and after, since an art or palette change moves nothing. A change
// that alters no part records nothing and marks nothing loaded; otherwise it is applied, recorded,
// and only then are its loaded parts marked.
void SpriteObject::change(ObjectChange change) {
    auto changes = std::make_unique<StepChanges>();
    changes->selectionBefore = selection();
    changes->selectionAfter = selection();
    changes->what = std::move(change.what);
    PartSet loads = 0;
    const PartSet parts = takeObjectChange(change, *changes, loads);
    if (parts == 0) return;
    applyChanges(*changes, false);
    recordChanges(std::move(changes), parts);
    markLoaded(loads);
}

// Applies a step forwards or, with `undo`, back: frames first, then tiles, DPLC art, palette and
// origins, and the selection last. Only origin parts named in the step are touched, so undoing a
// palette load leaves the art's files alone.
void SpriteObject::applyChanges(const StepChanges& changes, bool undo) {
    if (changes.frames) {
        const FramesChange& frames = *changes.frames;
        if (undo) {
            // Undo removes the `after` frames standing at `first` and puts the `before` frames
            // back in their place.
            applyFrames(frames.first, frames.after.size(), frames.before, frames.stateBefore);
        } else {
            applyFrames(frames.first, frames.before.size(), frames.after, frames.stateAfter);
        }
    }
    if (changes.tiles) {
        const ArtDelta& delta = *changes.tiles;
        const std::vector<uint8_t>& bytes = undo ? delta.before : delta.after;
        storeTiles(bytes, static_cast<int32_t>(bytes.size() / TILE_BYTES), *tiles_, delta.firstTile);
        tiles_->tileCount = undo ? delta.countBefore : delta.countAfter;
    }
    if (changes.dplcArt) {
        const ArtDelta& delta = *changes.dplcArt;
        // An art the step created is removed on undo, not left behind empty.
        if (delta.created && undo) {
            std::erase_if(rangedArts_, [&](const RangedArt& ranged) { return ranged.frames == *delta.frames; });
        } else {
            TileArt* art = dplcArtOf(delta.frames);
            // Redo of a created art finds it gone after undo and adds it again before writing.
            if (art == nullptr) art = &rangedArts_.emplace_back(RangedArt{*delta.frames, {}}).art;
            writeArtBytes(*art, delta.firstTile, undo ? delta.before : delta.after, undo ? delta.countBefore : delta.countAfter);
        }
    }
    if (changes.palette) palette_ = undo ? changes.palette->before : changes.palette->after;
    if (changes.origins) {
        const OriginChange& change = *changes.origins;
        const ObjectOrigins& from = undo ? change.before : change.after;
        if (change.parts & partBit(ObjectPart::Mappings)) origins_.mappings = from.mappings;
        if (change.parts & partBit(ObjectPart::Cues)) origins_.cues = from.cues;
        if (change.parts & partBit(ObjectPart::Tiles)) origins_.tiles = from.tiles;
        if (change.parts & partBit(ObjectPart::DplcArt)) origins_.dplcArt = from.dplcArt;
        if (change.parts & partBit(ObjectPart::Palette)) origins_.palette = from.palette;
    }
    applySelection(undo ? changes.selectionBefore : changes.selectionAfter);
}

// No range means the art shared by the frames without their own; a range with no art of its own
// gives null.
const TileArt* SpriteObject::dplcArtOf(const std::optional<FrameRange>& frames) const {
    if (!frames) return &dplcArt_;
    for (const RangedArt& ranged : rangedArts_) {
        if (ranged.frames == *frames) return &ranged.art;
    }
    return nullptr;
}

TileArt* SpriteObject::dplcArtOf(const std::optional<FrameRange>& frames) {
    // Shares the const lookup, so both forms find the same art.
    return const_cast<TileArt*>(std::as_const(*this).dplcArtOf(frames));
}

const TileArt& SpriteObject::artOfFrame(int32_t frame) const {
    // The art loaded last for a range of frames wins over earlier ones.
    for (auto it = rangedArts_.rbegin(); it != rangedArts_.rend(); ++it) {
        if (it->frames.contains(frame)) return it->art;
    }
    return dplcArt_;
}

void SpriteObject::setTileSourceImage(std::unique_ptr<IndexedImage> image) { tiles_->sourceImage = std::move(image); }

void SpriteObject::markArtSaved(ObjectPart part, std::vector<ArtFile> files) {
    // Tiles take the saved files as their whole origin.
    if (part == ObjectPart::Tiles) {
        origins_.tiles = std::move(files);
        markSaved(part);
        return;
    }
    // The art of every other frame: the arts of ranges of frames keep their files, and the
    // part is saved only when there are none.
    std::erase_if(origins_.dplcArt, [](const ArtFile& file) { return !file.frames; });
    origins_.dplcArt.insert(origins_.dplcArt.begin(), files.begin(), files.end());
    // The DPLC art part counts as saved only while no ranged arts exist.
    if (rangedArts_.empty()) markSaved(part);
}

void SpriteObject::markPaletteSaved(std::vector<PaletteOrigin> origins) {
    // The saved origins replace all earlier palette origins.
    origins_.palette = std::move(origins);
    markSaved(ObjectPart::Palette);
}
