/*
 * Copies, pastes, duplicates and moves frames and fragments of the loaded mappings. A copy keeps
 * each fragment's tile bytes beside it (clipFragment), so a paste can find those tiles again or
 * append them to the art it goes into, even after the source art has changed. A paste chooses
 * where tiles live (PasteInto), builds a Placement around an ArtPlacer, and places each fragment's
 * tiles. It then rewrites the fragments' tile numbers (tile store) or rebuilds the frame's cue
 * list (DPLC art). It commits through addFrame or replaceFrame with a change carrying the appended
 * tiles. Every command first checks that mappings are loaded; refusals from the object are printed
 * and change nothing.
 */
#include "commands/clipboard_commands.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include "commands/command_files.h"
#include "commands/mapping_messages.h"
#include "model/cue_lists.h"

namespace {

// Clamps the stored selection into the frames that exist: currentFrame 12 with 10 frames gives
// frame 9.
int32_t selectedFrame(const SpriteMappings& mappings) {
    return std::clamp<int32_t>(mappings.currentFrame, 0, mappings.frameCount - 1);
}

// Same clamp within the frame's fragments: currentFragment 5 in a frame of 3 gives fragment 2.
int32_t selectedFragment(const SpriteMappings& mappings, int32_t frame) {
    const int32_t count = mappings.frames[static_cast<size_t>(frame)].fragmentCount;
    return std::clamp<int32_t>(mappings.currentFragment, 0, count - 1);
}

// Fragment `index` of a frame and the tiles it shows: through the frame's cues from its DPLC
// art, or from the tile store.
ClippedFragment clipFragment(const SpriteObject& object, int32_t frameIndex, const StoredFrame& frame, size_t index) {
    ClippedFragment clip;
    clip.fragment = frame.fragments[index];
    // A fragment drawing another's image takes that image as its own, as it may travel alone.
    const uint8_t link = clip.fragment.imageLink;
    // A link that names no fragment, or one without an image, falls back to IMAGE_LINK_BANK with
    // no image. Values at or above MAX_FRAGMENTS are left as they are.
    if (link < MAX_FRAGMENTS) {
        const bool linked = link < frame.fragments.size() && frame.fragments[link].image;
        clip.fragment.image = linked ? frame.fragments[link].image : nullptr;
        clip.fragment.imageLink = linked ? IMAGE_LINK_OWN : IMAGE_LINK_BANK;
    }
    const int32_t first = clip.fragment.fields.tile();
    const int32_t count = clip.fragment.fields.tileCount();
    // Without cues the fragment's tile numbers are tile store numbers, so the bytes are read there
    // and the first tile is the hint for placing them.
    if (!object.dplc().loaded || !frame.hasCues) {
        clip.tiles = encodeTiles(object.tiles(), count, first);
        clip.artTile = first;
        return clip;
    }
    const TileArt& art = object.artOfFrame(frameIndex);
    const std::vector<DplcEntry>& cues = frame.cues.cues;
    // Tiles past what the cues load leave the tiles empty. For example, cues loading 6 tiles and a
    // piece at 4 with 4 tiles reach 8, which is more than 6. placeFragment then keeps a store tile
    // or refuses an art paste.
    if (first + count > loadedTiles(cues)) return clip;
    // Each piece tile maps through the cues to its own art tile. The copied bytes are therefore in
    // piece order even when the art tiles are scattered, and one tile past the art empties the
    // whole copy.
    for (int32_t k = 0; k < count; ++k) {
        const int32_t tile = artTileOf(cues, first + k);
        if (tile >= art.tileCount) {
            clip.tiles.clear();
            return clip;
        }
        const auto from = art.bytes.begin() + static_cast<std::ptrdiff_t>(tile) * TILE_BYTES;
        clip.tiles.insert(clip.tiles.end(), from, from + TILE_BYTES);
    }
    // The hint is the first art tile. place() accepts it only where the whole run of copied bytes
    // matches there.
    clip.artTile = artTileOf(cues, first);
    return clip;
}

// The fragments are clipped against the stored copy of the frame, so image links resolve within
// that copy.
ClippedFrame clipFrame(const SpriteObject& object, int32_t frameIndex) {
    ClippedFrame clip;
    clip.number = frameIndex;
    clip.frame = storeFrame(object.mappings().frames[static_cast<size_t>(frameIndex)]);
    for (size_t k = 0; k < clip.frame.fragments.size(); ++k) {
        clip.fragments.push_back(clipFragment(object, frameIndex, clip.frame, k));
    }
    return clip;
}

// An art a paste reads and adds to: the tiles in use, those the paste appends after them,
// and (in the tile store) the blank slots past them, which a fragment may already show.
class ArtPlacer {
public:
    // The buffer may hold more than `used` tiles: the tile store passes BANK_TILES tiles, whose
    // slots past the count are the blank ones a hint may point at. held_ and used_ start equal,
    // and used_ only grows.
    ArtPlacer(std::vector<uint8_t> bytes, int32_t used, int32_t limit)
        : bytes_(std::move(bytes)), held_(used), used_(used), limit_(limit) {}

    // Where the tiles stand: at `hint` when they are there, else at the first place in use
    // that holds them all, else appended. Nothing when appending would pass the art's limit.
    std::optional<int32_t> place(std::span<const uint8_t> tiles, std::optional<int32_t> hint) {
        // A fragment's tiles arrive as one run of whole tiles.
        const int32_t count = static_cast<int32_t>(tiles.size() / TILE_BYTES);
        auto holds = [&](int32_t at, int32_t end) {
            return at >= 0 && at + count <= end &&
                   std::memcmp(bytes_.data() + static_cast<size_t>(at) * TILE_BYTES, tiles.data(), tiles.size()) == 0;
        };
        // The hint is checked against the whole buffer, not just the tiles in use, so a fragment
        // showing blank store slots keeps its place. For example, with 10 used, a hint at 12 for 2
        // tiles sets reserved_ to 14.
        if (hint && holds(*hint, static_cast<int32_t>(bytes_.size() / TILE_BYTES))) {
            // Tiles shown past those in use are kept clear of what is appended.
            if (*hint + count > used_) reserved_ = std::max(reserved_, *hint + count);
            return hint;
        }
        // A linear search finds the first matching run inside the tiles in use, so identical tiles
        // are shared rather than appended again.
        for (int32_t at = 0; at + count <= used_; ++at) {
            if (holds(at, used_)) return at;
        }
        // Appends start past both the tiles in use and any reserved run. Continuing the example, 2
        // tiles go at 14 and used_ becomes 16. Slots 10 to 15, including the reserved ones, become
        // part of what is written.
        const int32_t at = std::max(used_, reserved_);
        if (at + count > limit_) return std::nullopt;
        const size_t end = static_cast<size_t>(at + count) * TILE_BYTES;
        // A DPLC art's bytes end at its tile count, so appending has to grow the buffer; the store
        // buffer is already BANK_TILES long.
        if (bytes_.size() < end) bytes_.resize(end);
        std::copy(tiles.begin(), tiles.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(at) * TILE_BYTES);
        used_ = at + count;
        return at;
    }
    // Counts every tile from held_ to used_, including blank or reserved slots passed over by an
    // append.
    int32_t added() const { return used_ - held_; }
    int32_t limit() const { return limit_; }
    // The write that appends what the paste added.
    ArtWrite write(std::optional<FrameRange> frames) const {
        std::vector<uint8_t> added(bytes_.begin() + static_cast<std::ptrdiff_t>(held_) * TILE_BYTES,
                                   bytes_.begin() + static_cast<std::ptrdiff_t>(used_) * TILE_BYTES);
        return ArtWrite{held_, std::move(added), used_, std::nullopt, frames};
    }

private:
    // Working copy of the art, grown by appends.
    std::vector<uint8_t> bytes_;
    // The tile count the paste started from.
    int32_t held_ = 0;
    // End of the tiles in use; moves to the end of each append.
    int32_t used_ = 0;
    // End of the furthest hinted run past the tiles in use; appends start no earlier.
    int32_t reserved_ = 0;
    // Most tiles the art may hold; an append past it fails.
    int32_t limit_ = 0;
};

// Where a paste into a frame finds its tiles: the tile store (no cues), the DPLC art (the
// frame's list follows its pieces), or nowhere (hand-made lists: fragments go in as copied).
enum class PasteInto { Store, Art, AsCopied };

// What a paste found out: the art it went into and how much it added, or why it failed.
struct Placement {
    // Chosen by the caller; it decides which write pasteChange builds.
    PasteInto into = PasteInto::AsCopied;
    // Empty for AsCopied, where no tiles are placed.
    std::optional<ArtPlacer> art;
    std::optional<FrameRange> artFrames;  // the frames of a ranged DPLC art
    // Set by placeFragment when it returns nothing; printed by the caller.
    std::string failure;
};

// The store works on all BANK_TILES slots with the current count as the tiles in use. A DPLC art
// works on the frame's art up to DPLC_MAX_ART_TILES. AsCopied leaves no art.
Placement placementFor(const SpriteObject& object, PasteInto into, int32_t frame) {
    Placement placement;
    placement.into = into;
    if (into == PasteInto::Store) {
        placement.art.emplace(encodeTiles(object.tiles(), BANK_TILES), object.tiles().tileCount, BANK_TILES);
    } else if (into == PasteInto::Art) {
        // When several ranges contain the frame, the last one listed wins.
        for (const RangedArt& ranged : object.rangedArts()) {
            if (ranged.frames.contains(frame)) placement.artFrames = ranged.frames;
        }
        const TileArt& art = object.artOfFrame(frame);
        placement.art.emplace(art.bytes, art.tileCount, DPLC_MAX_ART_TILES);
    }
    return placement;
}

// The tile (store) or art tile (DPLC art) fragment `clip` shows once pasted; nothing, with the
// failure kept, when its tiles cannot be placed.
std::optional<int32_t> placeFragment(Placement& placement, const ClippedFragment& clip, size_t index) {
    // Empty tiles come from a clip whose tiles could not be read. The store then keeps the copied
    // tile number, while an art paste fails naming the fragment (always 0 for a fragment paste).
    if (clip.tiles.empty()) {
        if (placement.into == PasteInto::Store) return clip.fragment.fields.tile();
        placement.failure = "cannot paste!\nfragment " + std::to_string(index) +
                            " of the copy shows tiles its\ncues did not load from the art.\n\n";
        return std::nullopt;
    }
    // The hint is the copied art tile, or the store tile for a clip taken from the store.
    const std::optional<int32_t> tile = placement.art->place(clip.tiles, clip.artTile);
    if (!tile) {
        placement.failure = std::string("cannot paste!\nthe ") +
                            (placement.into == PasteInto::Store ? "tile store" : "dplc art") + " would pass " +
                            std::to_string(placement.art->limit()) + " tiles.\n\n";
    }
    return tile;
}

// The art and palette change that goes with a paste: the appended tiles.
ObjectChange pasteChange(const Placement& placement, std::string what) {
    ObjectChange change;
    change.what = std::move(what);
    if (placement.art && placement.art->added() > 0) {
        if (placement.into == PasteInto::Store) {
            change.tiles = placement.art->write(std::nullopt);
        } else {
            change.dplcArt = placement.art->write(placement.artFrames);
        }
    }
    return change;
}

// Empty when nothing was appended, so the confirmation shows only what changed.
std::string addedTilesNote(const Placement& placement) {
    if (!placement.art || placement.art->added() == 0) return "";
    const int32_t added = placement.art->added();
    return std::to_string(added) + (added == 1 ? " tile" : " tiles") + " added to the " +
           (placement.into == PasteInto::Store ? "tile store" : "dplc art") + ".\n";
}

// "frames 5-9 moved one on, with their labels and cue lists." for the frames a change shifts.
std::string shiftedFramesNote(const SpriteObject& object, int32_t first, int32_t last, const char* way) {
    // A paste after the last frame shifts nothing, so first passes last and the note is empty. One
    // frame reads "frame 5 ... its", several "frames 5-9 ... their".
    if (first > last) return "";
    const std::string frames = first == last ? "frame " + std::to_string(first)
                                             : "frames " + std::to_string(first) + "-" + std::to_string(last);
    return frames + " moved one " + way + ", with " + (first == last ? "its" : "their") + "\n" +
           (object.dplc().loaded ? "labels and cue lists.\n" : "labels.\n");
}

// The copied frame after the selected one. `verb` names it in the messages.
void pasteFrame(SpriteObject& object, const ClippedFrame& clip, const char* verb, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    // The pasted frame goes right after the selection and pushes the following frames one on.
    const int32_t at = selectedFrame(mappings) + 1;
    PasteInto into = PasteInto::AsCopied;
    // No DPLC means tiles live in the store. With DPLC, tiles go into the art only when cues
    // follow pieces and the art has tiles; otherwise the frame goes in with its lists unchanged.
    if (!object.dplc().loaded) {
        into = PasteInto::Store;
    } else if (object.cuesFollow() && object.dplcArt().tileCount > 0) {
        into = PasteInto::Art;
    }
    Placement placement = placementFor(object, into, at);
    StoredFrame frame = clip.frame;
    // The copy keeps neither the label nor the source record of the frame or its cues, so it is
    // tied to no record (-1).
    frame.label.clear();
    frame.sourceRecord = -1;
    frame.cues.label.clear();
    frame.cues.sourceRecord = -1;
    if (into != PasteInto::AsCopied) {
        std::vector<int32_t> tiles;
        // Comparing each placed tile with the copied one decides whether the copied cue list can
        // stay.
        bool asCopied = true;  // every fragment's tiles stand where they stood
        for (size_t k = 0; k < clip.fragments.size(); ++k) {
            const std::optional<int32_t> tile = placeFragment(placement, clip.fragments[k], k);
            if (!tile) {
                console.printFailure(placement.failure);
                return;
            }
            tiles.push_back(*tile);
            asCopied = asCopied && clip.fragments[k].artTile == tile;
        }
        // In the store only moved fragments get a new tile, and two-player data is dropped just
        // for those. The frame carries no cues.
        if (into == PasteInto::Store) {
            for (size_t k = 0; k < tiles.size(); ++k) {
                Piece& fields = frame.fragments[k].fields;
                if (fields.tile() == tiles[k]) continue;
                fields.setTile(tiles[k]);
                fields.twoPlayer.reset();  // it belonged to the tile the fragment had
            }
            frame.cues.cues.clear();
            frame.handMadeCues = false;
        } else if (!asCopied || !clip.frame.hasCues || clip.frame.cues.cues.empty()) {
            const BuiltCues built = buildCues(frame.fragments, tiles);
            if (built.tiles > object.tileBudget()) {
                console.printFailure(overBudgetText(at, built.tiles, object.tileBudget()));
                return;
            }
            frame.fragments = built.fragments;
            frame.cues.cues = built.cues;
            frame.handMadeCues = false;
        }
    }
    // Taken before addFrame, which adds a frame. With 10 frames and selection 4, at is 5 and
    // frames 5 to 9 shift.
    const int32_t count = mappings.frameCount;
    const std::string what = std::string(verb) + " frame " + std::to_string(at);
    // The frame and its tiles go in as one change, or not at all when refused.
    const EditRefusal refusal = object.addFrame(std::move(frame), pasteChange(placement, what));
    if (refusal != EditRefusal::None) {
        printEditRefusal(object, refusal, NO_MAPPINGS_LOADED, console);
        return;
    }
    console.print(std::string(verb) + " frame " + std::to_string(clip.number) + " as frame " + std::to_string(at) + ".\n" +
                  addedTilesNote(placement) + shiftedFramesNote(object, at, count - 1, "on") + "\n");
}

// The copied fragment into the selected frame, after the selected fragment.
void pasteFragment(SpriteObject& object, const ClippedFragment& clip, const char* verb, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const int32_t frameIndex = selectedFrame(mappings);
    StoredFrame frame = storeFrame(mappings.frames[static_cast<size_t>(frameIndex)]);
    // Refused before any tiles are placed, so a full frame leaves the art untouched.
    if (frame.fragments.size() >= static_cast<size_t>(MAX_FRAGMENTS)) {
        printEditRefusal(object, EditRefusal::FragmentLimit, NO_MAPPINGS_LOADED, console);
        return;
    }
    const int32_t at = selectedFragment(mappings, frameIndex) + 1;
    PasteInto into = PasteInto::AsCopied;
    if (!object.dplc().loaded) {
        into = PasteInto::Store;
    } else if (object.followsCues(frameIndex) && object.artOfFrame(frameIndex).tileCount > 0) {
        into = PasteInto::Art;
    }
    Placement placement = placementFor(object, into, frameIndex);
    // Each existing fragment's art tile. The pasted one's is inserted at `at`, so the list lines
    // up with the fragments when cues are rebuilt.
    std::vector<int32_t> artTiles = artTilesOf(frame.fragments, frame.cues.cues);
    StoredFragment fragment = clip.fragment;
    if (into != PasteInto::AsCopied) {
        const std::optional<int32_t> tile = placeFragment(placement, clip, 0);
        if (!tile) {
            console.printFailure(placement.failure);
            return;
        }
        fragment.fields.setTile(*tile);
        artTiles.insert(artTiles.begin() + at, *tile);
    }
    // The pasted fragment never keeps two-player data from where it was copied.
    fragment.fields.twoPlayer.reset();
    // Fragments drawing the image of one past the new one follow it one place on.
    for (StoredFragment& other : frame.fragments) {
        // This runs before insertion, so the new fragment's link, already resolved by
        // clipFragment, is not shifted. With `at` 2, a link to 3 becomes 4 and a link to 1 stays.
        if (other.imageLink >= at && other.imageLink < MAX_FRAGMENTS) ++other.imageLink;
    }
    frame.fragments.insert(frame.fragments.begin() + at, std::move(fragment));
    if (into == PasteInto::Art) {
        const BuiltCues built = buildCues(frame.fragments, artTiles);
        if (built.tiles > object.tileBudget()) {
            console.printFailure(overBudgetText(frameIndex, built.tiles, object.tileBudget()));
            return;
        }
        frame.fragments = built.fragments;
        // The source record is dropped only when the list actually changes, so an unchanged list
        // keeps its record.
        if (frame.cues.cues != built.cues) {
            frame.cues.cues = built.cues;
            frame.cues.sourceRecord = -1;
        }
    }
    const std::string what = std::string(verb) + " fragment " + std::to_string(at) + " of frame " + std::to_string(frameIndex);
    const EditRefusal refusal = object.replaceFrame(frameIndex, std::move(frame), pasteChange(placement, what), at);
    if (refusal != EditRefusal::None) {
        printEditRefusal(object, refusal, NO_MAPPINGS_LOADED, console);
        return;
    }
    console.print(std::string(verb) + " as fragment " + std::to_string(at) + " of frame " + std::to_string(frameIndex) + ".\n" +
                  addedTilesNote(placement) + "\n");
}

}  // namespace

// A new copy replaces the earlier one. The clipboard keeps the tile bytes, so a paste does not
// depend on the source art afterwards.
void copyFrameCommand(const SpriteObject& object, Clipboard& clipboard, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const int32_t frame = selectedFrame(mappings);
    clipboard.frame = clipFrame(object, frame);
    console.printf("copied frame %d: %d fragments.\n\n", static_cast<int>(frame),
                   static_cast<int>(clipboard.frame->fragments.size()));
}

void copyFragmentCommand(const SpriteObject& object, Clipboard& clipboard, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const int32_t frame = selectedFrame(mappings);
    const int32_t fragment = selectedFragment(mappings, frame);
    // A stored copy of the frame lets clipFragment resolve image links within it.
    const StoredFrame stored = storeFrame(mappings.frames[static_cast<size_t>(frame)]);
    clipboard.fragment = clipFragment(object, frame, stored, static_cast<size_t>(fragment));
    console.printf("copied fragment %d of frame %d.\n\n", static_cast<int>(fragment), static_cast<int>(frame));
}

void pasteFrameCommand(SpriteObject& object, const Clipboard& clipboard, Console& console) {
    // Refused when nothing was copied, which leaves the object as it was.
    if (!clipboard.frame) {
        console.printFailure("error:\nno frame copied: use copy_frame first.\n\n");
        return;
    }
    pasteFrame(object, *clipboard.frame, "pasted", console);
}

void pasteFragmentCommand(SpriteObject& object, const Clipboard& clipboard, Console& console) {
    if (!clipboard.fragment) {
        console.printFailure("error:\nno fragment copied: use copy_fragment first.\n\n");
        return;
    }
    pasteFragment(object, *clipboard.fragment, "pasted", console);
}

void duplicateFrameCommand(SpriteObject& object, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    // The clip is taken now and passed straight on; the clipboard is left as it was.
    pasteFrame(object, clipFrame(object, selectedFrame(mappings)), "duplicated", console);
}

void duplicateFragmentCommand(SpriteObject& object, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const int32_t frame = selectedFrame(mappings);
    const StoredFrame stored = storeFrame(mappings.frames[static_cast<size_t>(frame)]);
    const size_t fragment = static_cast<size_t>(selectedFragment(mappings, frame));
    // The fragment is copied from the selected frame and pasted right after itself.
    pasteFragment(object, clipFragment(object, frame, stored, fragment), "duplicated", console);
}

void moveFrameCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    static constexpr const char* usage = "move_frame N.";
    // Exactly one number after the command; anything else prints the usage.
    if (args.count() != 2) {
        console.printFailure(std::string("use:\n") + usage + "\n\n");
        return;
    }
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const std::optional<int32_t> to = numberArgument(args, 1, usage, console);
    if (!to) return;
    if (*to < 0 || *to >= mappings.frameCount) {
        console.printFailure("error:\nthere are " + std::to_string(mappings.frameCount) + " frames: 0 to " +
                             std::to_string(mappings.frameCount - 1) + ".\n\n");
        return;
    }
    const int32_t from = selectedFrame(mappings);
    // Moving a frame onto itself changes nothing and is reported as such.
    if (from == *to) {
        console.printf("frame %d stays where it is.\n\n", static_cast<int>(from));
        return;
    }
    const EditRefusal refusal = object.moveFrame(from, *to);
    if (refusal != EditRefusal::None) {
        printEditRefusal(object, refusal, NO_MAPPINGS_LOADED, console);
        return;
    }
    // Moving 2 to 5 shifts frames 3-5 one back; moving 5 to 2 shifts frames 2-4 one on.
    const std::string shifted = from < *to ? shiftedFramesNote(object, from + 1, *to, "back")
                                           : shiftedFramesNote(object, *to, from - 1, "on");
    console.print("moved frame " + std::to_string(from) + " to " + std::to_string(*to) + ".\n" + shifted + "\n");
}
