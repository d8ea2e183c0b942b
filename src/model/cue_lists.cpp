/*
 * Translates between video memory tiles and art tiles through a frame's DPLC cues, and builds new
 * cue lists from the art tiles that pieces read. The entries of a list fill video memory one after
 * another, so a loaded tile is found by walking the entries and subtracting each count. buildCues
 * gathers every art tile the pieces show and packs them in ascending order with cuesLoading. It
 * then renumbers each piece to the slot where its first art tile lands.
 */
#include "model/cue_lists.h"

#include <map>
#include <set>

// Example: with cues {3 tiles from art 10} then {2 from 40}, loaded tile 4 passes the first entry
// (4 - 3 = 1), and 1 < 2 gives art tile 41. Loaded tile 5 or more falls past both entries and is
// returned unchanged.
int32_t artTileOf(std::span<const DplcEntry> cues, int32_t loaded) {
    int32_t slot = loaded;
    for (const DplcEntry& cue : cues) {
        if (slot < cue.tiles) return cue.offset + slot;
        slot -= cue.tiles;
    }
    return loaded;
}

std::vector<int32_t> artTilesOf(std::span<const StoredFragment> fragments, std::span<const DplcEntry> cues) {
    std::vector<int32_t> tiles;
    tiles.reserve(fragments.size());
    for (const StoredFragment& fragment : fragments) tiles.push_back(artTileOf(cues, fragment.fields.tile()));
    return tiles;
}

bool piecesReadArtRuns(std::span<const StoredFragment> fragments, std::span<const DplcEntry> cues) {
    const int32_t loaded = loadedTiles(cues);
    for (const StoredFragment& fragment : fragments) {
        const int32_t first = fragment.fields.tile();
        const int32_t count = fragment.fields.tileCount();
        // A piece that reaches past the tiles the cues load cannot be read as one run of art.
        if (first + count > loaded) return false;
        const int32_t art = artTileOf(cues, first);
        // Each later tile must be the next art tile. A piece that straddles two entries passes
        // only when the second entry starts where the first one ends.
        for (int32_t k = 1; k < count; ++k) {
            if (artTileOf(cues, first + k) != art + k) return false;
        }
    }
    return true;
}

int32_t loadedTiles(std::span<const DplcEntry> cues) {
    int32_t tiles = 0;
    for (const DplcEntry& cue : cues) tiles += cue.tiles;
    return tiles;
}

std::vector<DplcEntry> cuesLoading(std::span<const int32_t> ascendingTiles) {
    std::vector<DplcEntry> cues;
    for (const int32_t tile : ascendingTiles) {
        // Example: tiles 5, 6, 7, 20 give {3 from 5} and {1 from 20}. Tiles 0 to 16 give {16 from
        // 0} and {1 from 16}, because an entry stops at DPLC_MAX_TILES.
        const bool continues = !cues.empty() && cues.back().tiles < DPLC_MAX_TILES &&
                               cues.back().offset + cues.back().tiles == tile;
        if (continues) {
            ++cues.back().tiles;
        } else {
            cues.push_back(DplcEntry{1, static_cast<uint16_t>(tile)});
        }
    }
    return cues;
}

BuiltCues buildCues(std::span<const StoredFragment> fragments, std::span<const int32_t> artTiles) {
    BuiltCues built;
    // The art tiles the pieces show: a piece of w x h cells reads w * h tiles from its first.
    std::set<int32_t> used;
    for (size_t k = 0; k < fragments.size(); ++k) {
        const int32_t count = fragments[k].fields.tileCount();
        // artTiles needs an entry for each fragment. Because the set holds each tile once, tiles
        // shared by several pieces are loaded only once.
        for (int32_t t = 0; t < count; ++t) used.insert(artTiles[k] + t);
    }
    const std::vector<int32_t> ascending(used.begin(), used.end());
    built.cues = cuesLoading(ascending);
    std::map<int32_t, int32_t> loadedAt;
    // The slot of each tile is its rank in ascending order, the same order in which cuesLoading
    // loads the tiles.
    for (const int32_t tile : ascending) loadedAt[tile] = built.tiles++;
    // A piece's tiles are consecutive in the art, and so in the order they are loaded.
    for (size_t k = 0; k < fragments.size(); ++k) {
        StoredFragment fragment = fragments[k];
        fragment.fields.setTile(loadedAt[artTiles[k]]);
        // setTile has just changed the pattern, and the two-player word belongs to the old
        // pattern.
        fragment.fields.twoPlayer.reset();
        built.fragments.push_back(fragment);
    }
    return built;
}

BuiltCues buildCues(std::span<const StoredFragment> fragments) {
    std::vector<int32_t> tiles;
    tiles.reserve(fragments.size());
    // Each piece's own tile field is taken as its art tile.
    for (const StoredFragment& fragment : fragments) tiles.push_back(fragment.fields.tile());
    return buildCues(fragments, tiles);
}

std::string overBudgetText(int32_t frame, int32_t tiles, int32_t budget) {
    return "cannot change frame " + std::to_string(frame) + ":\nits cues would load " + std::to_string(tiles) +
           " tiles;\nthe tile budget is " + std::to_string(budget) + ".\n\n";
}
