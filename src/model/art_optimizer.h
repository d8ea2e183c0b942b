#pragma once
// Smaller art that draws the same pictures: tiles equal to each other (also under horizontal,
// vertical or both flips) are kept once, tiles no piece shows are dropped, and every piece gets
// a first tile and flips in the new art under which it draws exactly what it drew before.
// Pure: art bytes and pieces in, art bytes and placements out.

#include <cstdint>
#include <span>
#include <vector>

#include "model/sprite_mappings.h"

// A piece as the optimizer sees it: the art tiles it shows in hardware order (column by
// column, tile + column * height + row), its shape and its flips. A tile number past the end
// of the art shows a blank tile, as the cue loader loads it.
struct ArtPiece {
    std::vector<int32_t> tiles;  // width * height of them
    uint8_t shape = 0;           // as Piece::shape: width - 1 in bits 3-2, height - 1 in bits 1-0
    bool hflip = false;
    bool vflip = false;
};

// Where a piece goes in the new art: its tiles are first .. first + tileCount - 1, drawn with
// these flips.
struct PiecePlacement {
    int32_t first = 0;
    bool hflip = false;
    bool vflip = false;
    friend bool operator==(const PiecePlacement&, const PiecePlacement&) = default;
};

struct OptimizedArt {
    std::vector<uint8_t> bytes;           // tileCount * 32
    int32_t tileCount = 0;
    std::vector<PiecePlacement> pieces;   // one for each piece given, in their order
    int32_t distinctTiles = 0;            // tiles the pieces show that differ under every flip
};

// Lays out the tiles the pieces show as few times as it can, each piece still one run. Each
// piece's tile sequence is looked for, under each of the four whole-piece flips, as a run of
// the art built so far (largest pieces first); a piece found nowhere is appended as its own
// run, sharing what it can with the end of the art. Two more layouts are tried and the
// smallest kept: the same in the order of the pieces' first art tiles, and the appended runs
// joined where one's end is another's beginning (longest overlaps first, under any flip that
// keeps the pieces inside them).
OptimizedArt optimizeArt(std::span<const ArtPiece> pieces, std::span<const uint8_t> art);

// The pixels of one tile (32 bytes, two pixels a byte, left in the high nibble) mirrored
// left to right and/or top to bottom.
void flipTileBytes(std::span<const uint8_t> tile, bool hflip, bool vflip, std::span<uint8_t> out);

// Runs of art tiles a frame's pieces show, first tile and count.
struct ArtRun {
    int32_t first = 0;
    int32_t count = 0;
};
// A DPLC list that loads exactly the art tiles of the runs, in as few entries of at most 16
// tiles as their order allows (ascending art tiles), and the video memory tile each run's
// first art tile is loaded to. Art tile numbers go up to the art's end (past 2048).
struct RunCues {
    std::vector<DplcEntry> cues;
    std::vector<int32_t> slots;  // one for each run
    int32_t tiles = 0;           // tiles the list loads
};
RunCues cuesForRuns(std::span<const ArtRun> runs);
