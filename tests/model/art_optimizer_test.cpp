// optimizeArt against a slow reference drawing of every piece before and after, on small
// hand-made cases with exact tile counts and on generated ones; flipTileBytes against picture
// grids; cuesForRuns against buildCues.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "commands/dplc_commands.h"
#include "model/art_optimizer.h"

namespace {

using Tile = std::vector<uint8_t>;  // 32 bytes

// A tile from a picture of 8 rows of 8 hex digits.
Tile tileOf(const std::vector<std::string>& rows) {
    Tile tile;
    for (const std::string& row : rows) {
        for (size_t x = 0; x < 8; x += 2) tile.push_back(static_cast<uint8_t>(std::stoi(row.substr(x, 2), nullptr, 16)));
    }
    return tile;
}

std::vector<std::string> rowsOf(const Tile& tile) {
    std::vector<std::string> rows;
    static const char* digits = "0123456789ABCDEF";
    for (int y = 0; y < 8; ++y) {
        std::string row;
        for (int x = 0; x < 4; ++x) {
            const uint8_t byte = tile[static_cast<size_t>(y * 4 + x)];
            row += digits[byte >> 4];
            row += digits[byte & 15];
        }
        rows.push_back(row);
    }
    return rows;
}

Tile flipped(const Tile& tile, bool h, bool v) {
    Tile out(TILE_BYTES);
    flipTileBytes(tile, h, v, out);
    return out;
}

TEST(FlipTileBytes, MirrorsThePictureLeftToRightAndTopToBottom) {
    const Tile tile = tileOf({"12345678", "9ABCDEF0", "00000001", "10000000", "11110000", "00001111", "F000000E", "0D0000C0"});
    struct Case {
        bool h;
        bool v;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {false, false, {"12345678", "9ABCDEF0", "00000001", "10000000", "11110000", "00001111", "F000000E", "0D0000C0"}},
        {true, false, {"87654321", "0FEDCBA9", "10000000", "00000001", "00001111", "11110000", "E000000F", "0C0000D0"}},
        {false, true, {"0D0000C0", "F000000E", "00001111", "11110000", "10000000", "00000001", "9ABCDEF0", "12345678"}},
        {true, true, {"0C0000D0", "E000000F", "11110000", "00001111", "00000001", "10000000", "0FEDCBA9", "87654321"}},
    };
    for (const Case& c : cases) EXPECT_EQ(rowsOf(flipped(tile, c.h, c.v)), c.rows) << c.h << c.v;
}

// Colour of pixel (x, y) of a piece drawn by the hardware's rule: tiles column by column from
// the first, a flipped piece mirrored whole (columns or rows in reverse order, every tile
// mirrored). Tiles past the art are blank.
int piecePixel(const std::vector<uint8_t>& art, const std::vector<int32_t>& tiles, uint8_t shape, bool hflip, bool vflip,
               int x, int y) {
    const int width = ((shape >> 2) & 3) + 1;
    const int height = (shape & 3) + 1;
    const int column = hflip ? width - 1 - x / 8 : x / 8;
    const int row = vflip ? height - 1 - y / 8 : y / 8;
    const int32_t tile = tiles[static_cast<size_t>(column * height + row)];
    const int tx = hflip ? 7 - x % 8 : x % 8;
    const int ty = vflip ? 7 - y % 8 : y % 8;
    const size_t at = static_cast<size_t>(tile) * TILE_BYTES + static_cast<size_t>(ty * 4 + tx / 2);
    if (tile < 0 || at >= art.size()) return 0;
    return tx % 2 == 0 ? art[at] >> 4 : art[at] & 15;
}

// Every piece draws the same pixels from the new art at its placement as from the old art.
void expectSamePictures(const std::vector<ArtPiece>& pieces, const std::vector<uint8_t>& art, const OptimizedArt& result) {
    ASSERT_EQ(result.pieces.size(), pieces.size());
    ASSERT_EQ(result.bytes.size(), static_cast<size_t>(result.tileCount) * TILE_BYTES);
    for (size_t p = 0; p < pieces.size(); ++p) {
        const ArtPiece& piece = pieces[p];
        const PiecePlacement& at = result.pieces[p];
        const int count = static_cast<int>(piece.tiles.size());
        ASSERT_GE(at.first, 0);
        ASSERT_LE(at.first + count, result.tileCount) << "piece " << p;
        std::vector<int32_t> placed;
        for (int k = 0; k < count; ++k) placed.push_back(at.first + k);
        const int width = 8 * (((piece.shape >> 2) & 3) + 1);
        const int height = 8 * ((piece.shape & 3) + 1);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                ASSERT_EQ(piecePixel(result.bytes, placed, piece.shape, at.hflip, at.vflip, x, y),
                          piecePixel(art, piece.tiles, piece.shape, piece.hflip, piece.vflip, x, y))
                    << "piece " << p << " pixel " << x << "," << y;
            }
        }
    }
}

Tile randomTile(std::mt19937& random) {
    Tile tile(TILE_BYTES);
    for (uint8_t& byte : tile) byte = static_cast<uint8_t>(random());
    return tile;
}

void append(std::vector<uint8_t>& art, const Tile& tile) { art.insert(art.end(), tile.begin(), tile.end()); }

ArtPiece artPiece(std::vector<int32_t> tiles, uint8_t shape, bool h = false, bool v = false) {
    return ArtPiece{std::move(tiles), shape, h, v};
}

struct HandCase {
    const char* name;
    std::vector<ArtPiece> pieces;
    int32_t tiles;     // after
    int32_t distinct;  // shown tiles that differ under every flip
};

TEST(OptimizeArt, KeepsOneOfEqualAndFlippedTilesAndDropsUnusedOnes) {
    std::mt19937 random(7);
    std::vector<Tile> x;
    for (int k = 0; k < 9; ++k) x.push_back(randomTile(random));
    // 0 X0, 1 X1, 2 X0, 3 h(X1), 4 v(X2), 5 X2, 6 hv(X3), 7 X3, 8 X4 (shown by nothing),
    // 9-12 the 2 x 2 piece X5 X6 / X7 X8 (columns), 13-16 that piece mirrored left to right
    // and stored again, 17-20 mirrored top to bottom, 21 X6 alone.
    std::vector<uint8_t> art;
    for (const Tile& t : {x[0], x[1], x[0], flipped(x[1], true, false), flipped(x[2], false, true), x[2],
                          flipped(x[3], true, true), x[3], x[4], x[5], x[6], x[7], x[8]}) {
        append(art, t);
    }
    for (const Tile& t : {x[7], x[8], x[5], x[6]}) append(art, flipped(t, true, false));
    for (const Tile& t : {x[6], x[5], x[8], x[7]}) append(art, flipped(t, false, true));
    append(art, x[6]);
    const uint8_t square = 0x05;  // 2 x 2
    const uint8_t wide = 0x04;    // 2 x 1
    const uint8_t tall = 0x01;    // 1 x 2
    const HandCase cases[] = {
        {"two equal tiles", {artPiece({0}, 0), artPiece({2}, 0)}, 1, 1},
        {"a tile and its mirror", {artPiece({1}, 0), artPiece({3}, 0, true)}, 1, 1},
        {"upside down", {artPiece({4}, 0), artPiece({5}, 0, false, true)}, 1, 1},
        {"turned both ways", {artPiece({6}, 0, true), artPiece({7}, 0)}, 1, 1},
        {"tile 8 shown by nothing goes",
         {artPiece({0}, 0), artPiece({1}, 0), artPiece({2}, 0), artPiece({3}, 0), artPiece({4}, 0), artPiece({5}, 0),
          artPiece({6}, 0), artPiece({7}, 0)},
         4, 4},
        // A piece's own tiles stay a run even where they repeat.
        {"one piece over tiles 0-7", {artPiece({0, 1, 2, 3, 4, 5, 6, 7}, 0x0D)}, 8, 4},
        {"a whole piece mirrored", {artPiece({9, 10, 11, 12}, square), artPiece({13, 14, 15, 16}, square, true)}, 4, 4},
        {"a whole piece upside down", {artPiece({9, 10, 11, 12}, square, true), artPiece({17, 18, 19, 20}, square, false, true)}, 4, 4},
        // X5 X8 stand in the art but never next to each other: the piece keeps tiles of its own.
        {"a piece found nowhere as a run", {artPiece({9, 10, 11, 12}, square), artPiece({9, 12}, wide)}, 6, 4},
        // Smaller pieces come after: X6 X7 is found inside the square, X6 alone too.
        {"smaller pieces inside larger ones", {artPiece({21}, 0), artPiece({10, 11}, tall), artPiece({9, 10, 11, 12}, square)}, 4, 4},
        // A piece found nowhere starts on the end of the art where that end is its beginning.
        {"the end of the art is shared", {artPiece({9, 10, 11, 12}, square), artPiece({12, 9}, tall)}, 5, 4},
        // X2 X3 and (upside down) X0 X2: the second's end is the first's beginning, so the two
        // are joined as X0' X2 X3 whatever order they come in.
        {"pieces joined end to beginning", {artPiece({5, 7}, tall), artPiece({4, 0}, tall)}, 3, 3},
        {"joined the other way round", {artPiece({4, 0}, tall), artPiece({5, 7}, tall)}, 3, 3},
        {"tiles past the art are blank", {artPiece({500}, 0), artPiece({8000, 0}, tall)}, 2, 2},
    };
    for (const HandCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OptimizedArt result = optimizeArt(c.pieces, art);
        EXPECT_EQ(result.tileCount, c.tiles);
        EXPECT_EQ(result.distinctTiles, c.distinct);
        expectSamePictures(c.pieces, art, result);
    }
}

TEST(OptimizeArt, AWholePieceFlipReversesItsColumnsOrRows) {
    std::mt19937 random(11);
    std::vector<uint8_t> art;
    std::vector<Tile> x;
    for (int k = 0; k < 4; ++k) append(art, x.emplace_back(randomTile(random)));
    // Pieces 4 x 1 and 1 x 4 over the same four tiles, and copies that show them mirrored.
    for (int k = 3; k >= 0; --k) append(art, flipped(x[static_cast<size_t>(k)], true, false));
    for (int k = 3; k >= 0; --k) append(art, flipped(x[static_cast<size_t>(k)], false, true));
    const std::vector<ArtPiece> pieces{artPiece({0, 1, 2, 3}, 0x0C), artPiece({4, 5, 6, 7}, 0x0C), artPiece({0, 1, 2, 3}, 0x03),
                                       artPiece({8, 9, 10, 11}, 0x03)};
    const OptimizedArt result = optimizeArt(pieces, art);
    EXPECT_EQ(result.tileCount, 4);
    expectSamePictures(pieces, art, result);
    // The wide copy is the first piece drawn mirrored left to right; the tall one upside down.
    EXPECT_EQ(result.pieces[1], (PiecePlacement{result.pieces[0].first, true, false}));
    EXPECT_EQ(result.pieces[3], (PiecePlacement{result.pieces[2].first, false, true}));
}

TEST(OptimizeArt, SymmetricTilesAndGeneratedSheetsDrawTheSame) {
    std::mt19937 random(2024);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<Tile> pool;
        for (int k = 0; k < 6; ++k) pool.push_back(randomTile(random));
        pool.push_back(Tile(TILE_BYTES, 0));
        Tile mirrorImage = randomTile(random);  // equal to its own left-right mirror
        for (int y = 0; y < 8; ++y) {
            for (int b = 0; b < 2; ++b) {
                const uint8_t byte = mirrorImage[static_cast<size_t>(y * 4 + b)];
                mirrorImage[static_cast<size_t>(y * 4 + 3 - b)] = static_cast<uint8_t>((byte << 4) | (byte >> 4));
            }
        }
        pool.push_back(mirrorImage);
        std::vector<uint8_t> art;
        const int artTiles = 20 + static_cast<int>(random() % 40);
        for (int k = 0; k < artTiles; ++k) {
            append(art, flipped(pool[random() % pool.size()], random() % 2 != 0, random() % 2 != 0));
        }
        std::vector<ArtPiece> pieces;
        for (int p = 0; p < 25; ++p) {
            const auto shape = static_cast<uint8_t>(random() % 16);
            const int count = (((shape >> 2) & 3) + 1) * ((shape & 3) + 1);
            std::vector<int32_t> tiles;
            const bool run = random() % 2 != 0;  // as the tile store has them, else as cues load them
            const int32_t first = static_cast<int32_t>(random() % static_cast<unsigned>(artTiles));
            for (int k = 0; k < count; ++k) {
                tiles.push_back(run ? first + k : static_cast<int32_t>(random() % static_cast<unsigned>(artTiles)));
            }
            pieces.push_back(artPiece(tiles, shape, random() % 2 != 0, random() % 2 != 0));
        }
        const OptimizedArt result = optimizeArt(pieces, art);
        EXPECT_GE(result.tileCount, result.distinctTiles);
        EXPECT_LE(result.distinctTiles, 8);
        expectSamePictures(pieces, art, result);
    }
}

TEST(OptimizeArt, NoPiecesNeedNoTiles) {
    const std::vector<uint8_t> art(4 * TILE_BYTES, 0x11);
    const OptimizedArt result = optimizeArt({}, art);
    EXPECT_EQ(result.tileCount, 0);
    EXPECT_TRUE(result.bytes.empty());
    EXPECT_EQ(result.distinctTiles, 0);
}

TEST(CuesForRuns, LoadsTheSameListsAsBuildCuesAndReachesPast2048) {
    std::mt19937 random(5);
    for (int round = 0; round < 200; ++round) {
        std::vector<StoredFragment> fragments;
        std::vector<ArtRun> runs;
        const int pieces = 1 + static_cast<int>(random() % 12);
        for (int p = 0; p < pieces; ++p) {
            StoredFragment& fragment = fragments.emplace_back();
            fragment.fields.shape = static_cast<uint8_t>(random() % 16);
            fragment.fields.setTile(static_cast<int>(random() % 120));
            runs.push_back(ArtRun{fragment.fields.tile(), fragment.fields.tileCount()});
        }
        const BuiltCues expected = buildCues(fragments);
        const RunCues built = cuesForRuns(runs);
        ASSERT_EQ(built.cues, expected.cues) << round;
        ASSERT_EQ(built.tiles, expected.tiles);
        for (size_t p = 0; p < runs.size(); ++p) EXPECT_EQ(built.slots[p], expected.fragments[p].fields.tile());
    }
    // Art tiles past what a piece's tile field holds.
    const std::vector<ArtRun> far{{3000, 4}, {2046, 20}, {2990, 1}};
    const RunCues built = cuesForRuns(far);
    EXPECT_EQ(built.cues, (std::vector<DplcEntry>{{16, 2046}, {4, 2062}, {1, 2990}, {4, 3000}}));
    EXPECT_EQ(built.slots, (std::vector<int32_t>{21, 0, 20}));
    EXPECT_EQ(built.tiles, 25);
}

}  // namespace
