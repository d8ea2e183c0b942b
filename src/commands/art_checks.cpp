/*
 * Checks each frame of a loaded object against the tiles it can draw and prints the problems as
 * console warnings. With cues, a frame is weighed against its own DPLC art and the total its cues
 * load; without them, against the tile store's count. Problems are gathered first, so only the
 * first eight are printed, then a count of the rest.
 */
#include "commands/art_checks.h"

#include <string>
#include <vector>

namespace {

constexpr size_t MAX_NAMED = 8;

std::string tileRange(int64_t first, int64_t count) {
    // First 5 with count 3 gives "tiles 5-7"; count 1 gives "tile 5".
    return count == 1 ? "tile " + std::to_string(first) : "tiles " + std::to_string(first) + "-" + std::to_string(first + count - 1);
}

}  // namespace

void warnUnloadedTiles(const SpriteObject& object, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) return;
    const bool cued = object.dplc().loaded;
    std::vector<std::string> lines;
    for (int32_t f = 0; f < mappings.frameCount; ++f) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(f)];
        if (!frame.inUse() || frame.disabled) continue;
        int64_t loaded = 0;
        std::string holds;
        if (cued) {
            const TileArt& art = object.artOfFrame(f);
            if (art.tileCount == 0) continue;  // no art yet to weigh the cues against
            for (size_t c = 0; c < frame.cues.size(); ++c) {
                const DplcEntry& cue = frame.cues[c];
                loaded += cue.tiles;
                // Widened to 64 bits before adding; offset 30 with 4 tiles against art of 32 tiles
                // is named.
                if (int64_t{cue.offset} + cue.tiles > art.tileCount) {
                    lines.push_back("frame " + std::to_string(f) + " cue " + std::to_string(c) + " reads art " +
                                    tileRange(cue.offset, cue.tiles) + ";\nits art holds " + std::to_string(art.tileCount) + ".");
                }
            }
            holds = "its cues load " + std::to_string(loaded);
        } else {
            loaded = object.tiles().tileCount;
            if (loaded == 0 || loaded >= BANK_TILES) continue;  // no tiles yet, or every tile
            holds = "the tile store holds " + std::to_string(loaded);
        }
        for (int k = 0; k < frame.fragmentCount && k < MAX_FRAGMENTS; ++k) {
            const MappingFragment& piece = frame.fragments[static_cast<size_t>(k)];
            // Pieces are compared with the loaded count: if cues load 12 tiles, a piece at tile 10
            // drawing 4 ends at 14 and is named.
            if (piece.tile() + piece.tileCount() > loaded) {
                lines.push_back("frame " + std::to_string(f) + " piece " + std::to_string(k) + " draws " +
                                tileRange(piece.tile(), piece.tileCount()) + ";\n" + holds + ".");
            }
        }
    }
    for (size_t i = 0; i < lines.size() && i < MAX_NAMED; ++i) console.printWarning("warning: " + lines[i] + "\n");
    if (lines.size() > MAX_NAMED) {
        console.printWarning("warning: and " + std::to_string(lines.size() - MAX_NAMED) + " more such.\n");
    }
    // The closing blank line is printed only when some warning was.
    if (!lines.empty()) console.print("\n");
}
