#pragma once
// Cuts a sprite picture into Genesis sprite pieces (rectangles of 1-4 x 1-4 tiles) and the
// new tiles they draw, keeping the number of pieces and tiles low.

#include <array>
#include <cstdint>
#include <vector>

#include "common/result.h"
#include "model/piece.h"
#include "video/indexed_image.h"

struct SpriteCut {
    // Relative to the origin; pattern = palette line << 13 | vflip 0x1000 | hflip 0x0800 |
    // first tile (0-based, counted from the first new tile). No two pieces overlap.
    std::vector<Piece> pieces;
    // The new tiles, 4 bits a pixel as in tile files (high nibble = left pixel), in the order
    // the pieces number them. A piece's tiles run down its first column, then the next.
    std::vector<std::array<uint8_t, 32>> tiles;
};

// What the cut minimises: piece * pieces + tile * tiles. The default makes one piece worth
// two tiles: a piece may carry a blank tile (a fully transparent cell) when that saves
// another piece, but two blank tiles to save one piece is no gain, and then fewer tiles win.
struct SpriteCutWeights {
    int piece = 2;
    int tile = 1;
};

// image: indices 0-63 (palette line = index / 16; index % 16 == 0 is transparent);
// (originX, originY): where the sprite's (0, 0) lies in the image, anywhere, also outside it.
// The pieces, drawn as the console draws them over a cleared canvas, give back exactly the
// opaque pixels. How they are found:
// - Cells are 8 x 8 squares on a grid with one of the 64 alignments; every cell must keep to
//   one palette line, and fully transparent cells are left uncovered unless a piece takes
//   one as a blank tile because the weights say so.
// - For every usable alignment, pieces are chosen greedily in four ways (largest saving
//   anywhere; scanning rows; scanning columns; one piece a cell), each counting tile reuse
//   as it goes, and the cheapest cut is kept; the three best alignments' cuts are improved
//   by merging pairs of pieces into their bounding rectangle. All alignments are cut, not
//   only those with the fewest non-empty cells, because reuse depends on the alignment too:
//   a mirror-symmetric sprite shares half its tiles only when its axis falls on a cell edge.
// - Tiles are shared where a piece's whole column-major tile run, or its mirror image (h,
//   v or both), is already in the store, also overlapping the end of the store; tiles of
//   different palette lines are shared too.
// Failure with a reason: an index above 63, no alignment whose cells keep to one palette
// line, pixels too far from the origin for piece offsets (y a signed byte, x a signed
// 16-bit value), or more than MAX_FRAGMENTS pieces.
Result<SpriteCut> cutSprite(const IndexedImage& image, int originX, int originY, const SpriteCutWeights& weights = {});
