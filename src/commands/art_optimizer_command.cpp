#include "commands/art_optimizer_command.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commands/dplc_commands.h"
#include "commands/mapping_messages.h"
#include "formats/object_files.h"
#include "formats/tile_files.h"
#include "model/art_optimizer.h"

namespace {

constexpr const char* USAGE = "optimize_art dplc/store.";

std::string tileRange(int64_t first, int64_t count) {
    return count == 1 ? "tile " + std::to_string(first) : "tiles " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

// How one piece of a frame stands to the art: drawing art tiles (index into the art's pieces),
// or only tiles past the art, which it goes on drawing from video memory as it stands.
struct PieceUse {
    int32_t artPiece = -1;  // -1: past the art
};

// One art with the frames it serves, worked out before anything changes.
struct ArtJob {
    std::optional<FrameRange> range;  // which DPLC art; none for the default one (or the store)
    const TileArt* art = nullptr;     // null for the tile store
    std::vector<int32_t> frames;      // the frames drawn from it
    std::vector<ArtPiece> pieces;
    std::vector<std::vector<PieceUse>> uses;  // for each of `frames`, one for each piece
    std::vector<int32_t> loaded;              // DPLC: the tiles each frame's cues load
};

// The tiles piece k draws, in video memory, wrapping at 2048.
std::vector<int32_t> slotsOf(const Piece& piece) {
    std::vector<int32_t> slots;
    for (int k = 0; k < piece.tileCount(); ++k) slots.push_back((piece.tile() + k) & (BANK_TILES - 1));
    return slots;
}

// Sorts each piece of the job's frames into art pieces and pieces past the art; the text of a
// refusal when a piece draws tiles on both sides. Video memory holds the art's tiles below
// the store's tile count, or below what a frame's cues load; `artTile` maps such a tile of
// video memory to its art tile.
template <typename ArtTileOf>
std::optional<std::string> sortPieces(const SpriteMappings& mappings, ArtJob& job, int32_t storeCount, ArtTileOf artTile) {
    const bool cued = job.art != nullptr;
    for (const int32_t f : job.frames) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(f)];
        int32_t held = storeCount;
        if (cued) {
            held = 0;
            for (const DplcEntry& cue : frame.cues) held += cue.tiles;
            job.loaded.push_back(held);
        }
        std::vector<PieceUse>& uses = job.uses.emplace_back();
        for (int k = 0; k < frame.fragmentCount && k < MAX_FRAGMENTS; ++k) {
            const Piece& piece = frame.fragments[static_cast<size_t>(k)].fields();
            const std::vector<int32_t> slots = slotsOf(piece);
            const auto inside = std::count_if(slots.begin(), slots.end(), [&](int32_t s) { return s < held; });
            if (inside == 0) {
                uses.push_back(PieceUse{});
                continue;
            }
            if (inside != static_cast<std::ptrdiff_t>(slots.size())) {
                return "frame " + std::to_string(f) + " piece " + std::to_string(k) + " draws " +
                       tileRange(piece.tile(), piece.tileCount()) + ";\n" +
                       (cued ? "its cues load " : "the tile store holds ") + std::to_string(held) + ".";
            }
            ArtPiece& shown = job.pieces.emplace_back();
            shown.shape = piece.shape;
            shown.hflip = piece.hflip();
            shown.vflip = piece.vflip();
            for (const int32_t slot : slots) shown.tiles.push_back(artTile(frame, slot));
            uses.push_back(PieceUse{static_cast<int32_t>(job.pieces.size() - 1)});
        }
    }
    return std::nullopt;
}

// A piece moved to its place in the new art (or video memory), keeping a file's two-player
// word only while the pattern stays as it was.
void place(StoredFragment& fragment, int32_t tile, bool hflip, bool vflip) {
    Piece& piece = fragment.fields;
    const uint16_t before = piece.pattern;
    piece.pattern = static_cast<uint16_t>((piece.pattern & ~PATTERN_FLIPS) | (hflip ? PATTERN_HFLIP : 0) | (vflip ? PATTERN_VFLIP : 0));
    piece.setTile(tile);
    if (piece.pattern != before) piece.twoPlayer.reset();
}

// The format the art's files are in (the first file's), raw when it came from none.
TileFormat formatOf(const std::vector<ArtFile>& files, const std::optional<FrameRange>& range, bool store) {
    const ArtFile* first = nullptr;
    for (const ArtFile& file : files) {
        if (!store && file.frames != range) continue;
        if (first == nullptr || file.firstTile < first->firstTile) first = &file;
    }
    if (first == nullptr || first->format == TileFormat::Auto) return TileFormat::Raw;
    return first->format;
}

std::string encodedSize(std::span<const uint8_t> bytes, TileFormat format) {
    const std::vector<uint8_t> encoded = encodeArt(bytes, format);
    if (encoded.empty() && !bytes.empty()) return "too many tiles";
    return std::to_string(encoded.size());
}

std::string artName(const ArtJob& job, bool store) {
    if (store) return "the art";
    if (!job.range) return "the dplc art";
    const FrameRange& r = *job.range;
    return "the dplc art of frames " + std::to_string(r.first) + (r.last != r.first ? "-" + std::to_string(r.last) : "");
}

// The frames of the job with their pieces in the new art and, with cues, their lists rebuilt;
// the text of a refusal when a list would not fit a DPLC file.
std::optional<std::string> rebuildFrames(const SpriteObject& object, const ArtJob& job, const OptimizedArt& result,
                                         bool cued, std::vector<StoredFrame>& frames) {
    const int maxEntries = object.dplc().version == MappingFormat::S1 ? DPLC_MAX_ENTRIES - 1 : DPLC_MAX_ENTRIES;
    for (size_t j = 0; j < job.frames.size(); ++j) {
        const int32_t f = job.frames[j];
        StoredFrame& frame = frames[static_cast<size_t>(f)];
        const std::vector<PieceUse>& uses = job.uses[j];
        if (!cued) {
            for (size_t k = 0; k < uses.size(); ++k) {
                if (uses[k].artPiece < 0) continue;
                const PiecePlacement& at = result.pieces[static_cast<size_t>(uses[k].artPiece)];
                place(frame.fragments[k], at.first, at.hflip, at.vflip);
            }
            continue;
        }
        std::vector<ArtRun> runs;
        for (size_t k = 0; k < uses.size(); ++k) {
            if (uses[k].artPiece < 0) continue;
            const PiecePlacement& at = result.pieces[static_cast<size_t>(uses[k].artPiece)];
            runs.push_back(ArtRun{at.first, frame.fragments[k].fields.tileCount()});
        }
        const RunCues built = cuesForRuns(runs);
        if (static_cast<int>(built.cues.size()) > maxEntries) {
            return "frame " + std::to_string(f) + " would need " + std::to_string(built.cues.size()) + " cues.";
        }
        for (const DplcEntry& cue : built.cues) {
            if (cue.offset > DPLC_MAX_OFFSET) {
                return "frame " + std::to_string(f) + " would need a cue from art tile " + std::to_string(cue.offset) + ".";
            }
        }
        size_t run = 0;
        for (size_t k = 0; k < uses.size(); ++k) {
            StoredFragment& fragment = frame.fragments[k];
            if (uses[k].artPiece < 0) {
                // Past the list: as far past the new list's end as it was past the old one's.
                const Piece& piece = fragment.fields;
                place(fragment, built.tiles + piece.tile() - job.loaded[j], piece.hflip(), piece.vflip());
                continue;
            }
            const PiecePlacement& at = result.pieces[static_cast<size_t>(uses[k].artPiece)];
            place(fragment, built.slots[run++], at.hflip, at.vflip);
        }
        if (frame.cues.cues != built.cues) {
            frame.cues.cues = built.cues;
            frame.cues.sourceRecord = -1;
        }
    }
    return std::nullopt;
}

std::vector<StoredFrame> storedFrames(const SpriteMappings& mappings) {
    std::vector<StoredFrame> frames;
    for (int32_t i = 0; i < mappings.frameCount; ++i) frames.push_back(storeFrame(mappings.frames[static_cast<size_t>(i)]));
    return frames;
}

// What one art's optimisation comes to: the new frames and art, or nothing to gain.
struct ArtOutcome {
    ArtJob job;
    std::optional<OptimizedArt> result;  // none: no smaller art, or no frame to work on
    std::vector<StoredFrame> frames;     // every frame, those of the job renumbered
};

}  // namespace

void optimizeArtCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const bool cuesLoaded = object.dplc().loaded;
    bool anyDplcArt = object.dplcArt().tileCount > 0;
    for (const RangedArt& ranged : object.rangedArts()) anyDplcArt = anyDplcArt || ranged.art.tileCount > 0;
    bool cued = cuesLoaded && anyDplcArt;
    if (args.count() >= 2) {
        const std::string word = lowerCase(*args.arg(1));
        if (word != "dplc" && word != "store") {
            console.printFailure("error:\n" + std::string(*args.arg(1)) + " is neither dplc nor store.\n\nuse:\n" + USAGE + "\n\n");
            return;
        }
        cued = word == "dplc";
        if (cued && !cuesLoaded) {
            console.printFailure("error:\nno cues loaded: optimize_art dplc\nworks on the art the cues load from.\n\n");
            return;
        }
        if (cued && !anyDplcArt) {
            console.printFailure("error:\nno dplc art loaded.\n\n");
            return;
        }
    }

    // The arts and the frames each serves. A frame draws from its DPLC art when cues are
    // loaded and that art holds tiles, else from the tile store.
    std::vector<ArtJob> jobs;
    if (cued) {
        jobs.push_back(ArtJob{std::nullopt, &object.dplcArt(), {}, {}, {}, {}});
        for (const RangedArt& ranged : object.rangedArts()) jobs.push_back(ArtJob{ranged.frames, &ranged.art, {}, {}, {}, {}});
        std::erase_if(jobs, [](const ArtJob& job) { return job.art->tileCount == 0; });
        for (int32_t f = 0; f < mappings.frameCount; ++f) {
            const TileArt* art = &object.artOfFrame(f);
            for (ArtJob& job : jobs) {
                if (job.art == art) job.frames.push_back(f);
            }
        }
    } else {
        ArtJob& store = jobs.emplace_back();
        for (int32_t f = 0; f < mappings.frameCount; ++f) {
            if (!cuesLoaded || object.artOfFrame(f).tileCount == 0) store.frames.push_back(f);
        }
        if (store.frames.empty()) {
            console.printFailure("error:\nno frame draws from the tile store:\nthe cues load every frame's tiles.\n\n");
            return;
        }
        if (object.tiles().tileCount == 0) {
            console.printFailure("error:\nthe tile store holds no tiles.\n\n");
            return;
        }
    }

    // Every art is worked out before anything changes, so that a refusal changes nothing.
    const std::string failed = cued ? "cannot optimize the dplc art!\n" : "cannot optimize the art!\n";
    const std::vector<StoredFrame> before = storedFrames(mappings);
    const int32_t storeCount = object.tiles().tileCount;
    std::vector<uint8_t> storeBytes;
    if (!cued) storeBytes = encodeTiles(object.tiles(), storeCount, 0);
    std::vector<ArtOutcome> outcomes;
    for (ArtJob& job : jobs) {
        const std::optional<std::string> refusal =
            sortPieces(mappings, job, storeCount, [cued](const MappingFrame& frame, int32_t slot) {
                return cued ? artTileOf(frame.cues, slot) : slot;
            });
        if (refusal) {
            console.printFailure(failed + *refusal + "\n\n");
            return;
        }
        ArtOutcome& outcome = outcomes.emplace_back();
        outcome.job = std::move(job);
        if (outcome.job.pieces.empty()) continue;
        const std::span<const uint8_t> bytes = cued ? std::span<const uint8_t>(outcome.job.art->bytes) : std::span<const uint8_t>(storeBytes);
        const int32_t count = cued ? outcome.job.art->tileCount : storeCount;
        OptimizedArt result = optimizeArt(outcome.job.pieces, bytes);
        if (result.tileCount >= count) continue;
        outcome.frames = before;
        if (const auto unfit = rebuildFrames(object, outcome.job, result, cued, outcome.frames)) {
            console.printFailure(failed + *unfit + "\n\n");
            return;
        }
        outcome.result = std::move(result);
    }

    // One step for each art; the other frames stay as they stand.
    const std::vector<ArtFile>& files = cued ? object.origins().dplcArt : object.origins().tiles;
    for (ArtOutcome& outcome : outcomes) {
        const ArtJob& job = outcome.job;
        const std::string name = artName(job, !cued);
        const int32_t count = cued ? job.art->tileCount : storeCount;
        if (job.pieces.empty()) {
            console.print(name + " stays as it is:\nno piece shows its tiles.\n\n");
            continue;
        }
        if (!outcome.result) {
            console.print(name + " stays as it is:\n" + std::to_string(count) + " tiles; no smaller art found.\n\n");
            continue;
        }
        const OptimizedArt& result = *outcome.result;
        const TileFormat format = formatOf(files, job.range, !cued);
        const std::vector<uint8_t> old = cued ? job.art->bytes : storeBytes;
        const std::string sizes = std::string(tileFormatName(format)) + ": " + encodedSize(old, format) + " to " +
                                  encodedSize(result.bytes, format) + " bytes.";
        std::vector<StoredFrame> frames = storedFrames(object.mappings());
        for (const int32_t f : job.frames) frames[static_cast<size_t>(f)] = std::move(outcome.frames[static_cast<size_t>(f)]);
        ObjectChange change;
        change.what = "optimized " + name;
        if (cued) {
            change.dplcArt = ArtWrite(0, result.bytes, result.tileCount, std::nullopt, job.range);
        } else {
            // The freed tiles of the store are cleared; tiles past its count stay as they are.
            std::vector<uint8_t> bytes = result.bytes;
            bytes.resize(static_cast<size_t>(count) * TILE_BYTES, 0);
            change.tiles = ArtWrite(0, std::move(bytes), result.tileCount);
        }
        object.replaceAllFrames(std::move(frames), object.dplc(), std::move(change));
        console.print("optimized " + name + ":\n" + std::to_string(count) + " tiles (" +
                      std::to_string(static_cast<int64_t>(count) * TILE_BYTES) + " bytes) to\n" +
                      std::to_string(result.tileCount) + " tiles (" +
                      std::to_string(static_cast<int64_t>(result.tileCount) * TILE_BYTES) + " bytes);\n" + sizes + "\n\n");
    }
}
