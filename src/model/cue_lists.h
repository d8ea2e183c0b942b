#pragma once
// Cue lists made from what a frame's pieces show: the art tiles they read, loaded in the
// fewest runs of at most 16 tiles, and the pieces renumbered to the slots of video memory the
// list fills.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/sprite_object.h"

struct BuiltCues {
    std::vector<DplcEntry> cues;
    std::vector<StoredFragment> fragments;
    int32_t tiles = 0;  // tiles the cues load
};

// The list that loads exactly the art tiles the pieces show, piece k from art tile
// artTiles[k] on (art tiles may pass the 2048 a piece's tile field holds), and the pieces
// renumbered. Empty cues for a frame without pieces.
BuiltCues buildCues(std::span<const StoredFragment> fragments, std::span<const int32_t> artTiles);
// The same for pieces that number the art's tiles directly.
BuiltCues buildCues(std::span<const StoredFragment> fragments);

// The fewest entries of at most 16 tiles that load the given ascending, distinct art tiles
// one after another.
std::vector<DplcEntry> cuesLoading(std::span<const int32_t> ascendingTiles);

// "cannot change frame N: its cues would load X tiles; the tile budget is Y."
std::string overBudgetText(int32_t frame, int32_t tiles, int32_t budget);

// The art tile that video memory tile `loaded` holds once the cues have run (a tile past what
// they load is taken as it stands).
int32_t artTileOf(std::span<const DplcEntry> cues, int32_t loaded);
// The art tile each piece's first tile shows through the cues.
std::vector<int32_t> artTilesOf(std::span<const StoredFragment> fragments, std::span<const DplcEntry> cues);
// Whether every piece's tiles are loaded by the cues and show consecutive art tiles: only
// then does a piece stand for one run of art, and can its frame's list be built again.
bool piecesReadArtRuns(std::span<const StoredFragment> fragments, std::span<const DplcEntry> cues);
// The tiles the cues load.
int32_t loadedTiles(std::span<const DplcEntry> cues);
