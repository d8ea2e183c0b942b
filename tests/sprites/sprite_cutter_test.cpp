// Sprite cutting: every cut drawn back, by a reference renderer written from the drawing
// rules and by the program's own renderer, must give exactly the picture's opaque pixels;
// tables compare piece and tile counts with the naive cut (one piece per non-empty 8 x 8
// cell of the image's own grid, no tile reuse).

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/mappings_layout.h"
#include "sprites/sprite_cutter.h"
#include "video/pattern_bank.h"
#include "render/sprite_renderer.h"

namespace {

constexpr int kMargin = 48;  // canvas room around the picture: pieces must draw nothing there

using Tile = std::array<uint8_t, 32>;

int tilePixel(const Tile& tile, int x, int y) {
    const uint8_t byte = tile[size_t(y * 4 + x / 2)];
    return x % 2 == 0 ? byte >> 4 : byte & 15;
}

// The canvas the picture's pixels should come back on: opaque pixels as they are, all else 0.
IndexedImage expectedCanvas(const IndexedImage& image) {
    IndexedImage canvas(image.width + 2 * kMargin, image.height + 2 * kMargin);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.pixel(x, y) % 16 != 0) canvas.setPixel(x + kMargin, y + kMargin, image.pixel(x, y));
    return canvas;
}

// Draws the cut from the rules: a piece of w x h tiles numbers them down each column from its
// first tile; a flip mirrors the whole piece, each tile included; colour 0 is transparent.
// Also checks that no two pieces cover the same pixel and every tile reference is in range.
IndexedImage referenceDraw(const SpriteCut& cut, const IndexedImage& image, int originX, int originY) {
    IndexedImage canvas(image.width + 2 * kMargin, image.height + 2 * kMargin);
    IndexedImage covered(canvas.width, canvas.height);
    for (const Piece& piece : cut.pieces) {
        const int w = ((piece.shape >> 2) & 3) + 1;
        const int h = (piece.shape & 3) + 1;
        const int line = (piece.pattern >> 13) & 3;
        const bool hflip = (piece.pattern & 0x0800) != 0;
        const bool vflip = (piece.pattern & 0x1000) != 0;
        const int first = piece.pattern & 0x07FF;
        EXPECT_EQ(piece.pattern & 0x8000, 0);
        EXPECT_LE(piece.shape, 0x0F);
        EXPECT_LE(size_t(first + w * h), cut.tiles.size());
        const int left = piece.x + originX + kMargin;
        const int top = piece.y + originY + kMargin;
        for (int sx = 0; sx < 8 * w; ++sx) {
            for (int sy = 0; sy < 8 * h; ++sy) {
                // The stored pixel shown at (sx, sy) of the piece.
                const int px = hflip ? 8 * w - 1 - sx : sx;
                const int py = vflip ? 8 * h - 1 - sy : sy;
                const size_t tile = size_t(first + (px / 8) * h + py / 8);
                if (covered.pixel(left + sx, top + sy) != 0) ADD_FAILURE() << "pieces overlap at " << left + sx << "," << top + sy;
                covered.setPixel(left + sx, top + sy, 1);
                if (tile >= cut.tiles.size()) continue;
                const int value = tilePixel(cut.tiles[tile], px % 8, py % 8);
                if (value != 0) canvas.setPixel(left + sx, top + sy, line * 16 + value);
            }
        }
    }
    return canvas;
}

// The same through the editor's renderer: the pieces as one frame, the tiles in the bank.
IndexedImage rendererDraw(const SpriteCut& cut, const IndexedImage& image, int originX, int originY) {
    PatternBank bank;
    bank.image.create(BANK_WIDTH, BANK_HEIGHT);
    for (size_t t = 0; t < cut.tiles.size(); ++t) {
        const TilePosition at = PatternBank::tilePosition(int32_t(t));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) bank.image.setPixel(at.x + x, at.y + y, tilePixel(cut.tiles[t], x, y));
    }
    bank.tileCount = int32_t(cut.tiles.size());
    auto mappings = std::make_unique<SpriteMappings>();
    const std::vector<MappingsFileFrame> frames = {MappingsFileFrame{cut.pieces}};
    storeMappings(*mappings, frames);
    IndexedImage canvas(image.width + 2 * kMargin, image.height + 2 * kMargin);
    RenderSettings settings;
    settings.originX = originX + kMargin;
    settings.originY = originY + kMargin;
    drawMappingFrame(*mappings, bank, 0, canvas, 0, 0, settings);
    return canvas;
}

// Empty when the canvases agree; else where they first differ.
std::string firstDifference(const IndexedImage& got, const IndexedImage& want) {
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (got.pixel(x, y) != want.pixel(x, y))
                return "at (" + std::to_string(x - kMargin) + ", " + std::to_string(y - kMargin) + "): " +
                       std::to_string(got.pixel(x, y)) + ", expected " + std::to_string(want.pixel(x, y));
    return {};
}

// Checks that the cut draws the picture back both ways and uses every tile it made.
void expectDrawsBack(const SpriteCut& cut, const IndexedImage& image, int originX, int originY) {
    const IndexedImage want = expectedCanvas(image);
    EXPECT_EQ(firstDifference(referenceDraw(cut, image, originX, originY), want), "") << "reference renderer";
    if (!cut.pieces.empty()) {
        EXPECT_EQ(firstDifference(rendererDraw(cut, image, originX, originY), want), "") << "program's renderer";
    }
    EXPECT_LE(cut.pieces.size(), size_t(MAX_FRAGMENTS));
    std::vector<bool> used(cut.tiles.size());
    for (const Piece& piece : cut.pieces) {
        const int count = (((piece.shape >> 2) & 3) + 1) * ((piece.shape & 3) + 1);
        for (int k = 0; k < count; ++k)
            if (size_t((piece.pattern & 0x7FF) + k) < used.size()) used[size_t((piece.pattern & 0x7FF) + k)] = true;
    }
    for (size_t t = 0; t < used.size(); ++t) EXPECT_TRUE(used[t]) << "tile " << t << " is never drawn";
}

// Non-empty cells of the picture's own 8 x 8 grid: the naive cut's pieces and tiles.
int naiveCells(const IndexedImage& image) {
    int cells = 0;
    for (int ty = 0; ty < image.height; ty += 8)
        for (int tx = 0; tx < image.width; tx += 8) {
            bool opaque = false;
            for (int y = ty; y < ty + 8; ++y)
                for (int x = tx; x < tx + 8; ++x) opaque = opaque || image.pixel(x, y) % 16 != 0;
            cells += opaque ? 1 : 0;
        }
    return cells;
}

// ---- Pictures ---------------------------------------------------------------------------

using Painter = std::function<int(int x, int y)>;  // index at (x, y)

IndexedImage paint(int w, int h, const Painter& painter) {
    IndexedImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, painter(x, y));
    return image;
}

// A pixel value 0-15 that looks random but depends only on its arguments.
int noise(uint32_t seed, int x, int y) {
    uint32_t v = seed * 0x9E3779B1u ^ uint32_t(x) * 0x85EBCA6Bu ^ uint32_t(y) * 0xC2B2AE35u;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return int(v % 16);
}

// Opaque noise (colours 1-15) in line `line`, transparent where `hole` says so.
int opaqueNoise(uint32_t seed, int x, int y, int line) { return line * 16 + 1 + noise(seed, x, y) % 15; }

TEST(SpriteCut, OneTileIsOnePieceWithItsTile) {
    const IndexedImage image = paint(8, 8, [](int x, int y) { return x == y ? 0 : 32 + 1 + (x + 2 * y) % 15; });
    const Result<SpriteCut> cut = cutSprite(image, 3, 5);
    ASSERT_TRUE(cut) << cut.reason();
    ASSERT_EQ(cut->pieces.size(), 1u);
    EXPECT_EQ(cut->pieces[0], (Piece{-5, 0x00, 0x4000, -3}));
    ASSERT_EQ(cut->tiles.size(), 1u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(tilePixel(cut->tiles[0], x, y), x == y ? 0 : 1 + (x + 2 * y) % 15);
    EXPECT_EQ(cut->tiles[0][0], 0x02);  // (0, 0) transparent, (1, 0) colour 2
}

TEST(SpriteCut, FullSquareIsOnePieceWithTilesInColumnOrder) {
    const IndexedImage image = paint(32, 32, [](int x, int y) { return opaqueNoise(1, x, y, 1); });
    const Result<SpriteCut> cut = cutSprite(image, 16, 16);
    ASSERT_TRUE(cut) << cut.reason();
    ASSERT_EQ(cut->pieces.size(), 1u);
    EXPECT_EQ(cut->pieces[0], (Piece{-16, 0x0F, 0x2000, -16}));
    ASSERT_EQ(cut->tiles.size(), 16u);
    for (int k = 0; k < 16; ++k)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(tilePixel(cut->tiles[size_t(k)], x, y), image.pixel(8 * (k / 4) + x, 8 * (k % 4) + y) % 16) << k;
    expectDrawsBack(*cut, image, 16, 16);
}

// Two copies of a 32 x 32 block, the second mirrored: the second piece reuses the first's
// tiles through its flip bits.
TEST(SpriteCut, MirroredBlocksShareTheirTiles) {
    struct Case {
        const char* name;
        int w, h;
        uint16_t flipBits;
    };
    for (const Case& c : {Case{"horizontal", 64, 32, 0x0800}, Case{"vertical", 32, 64, 0x1000}}) {
        SCOPED_TRACE(c.name);
        const bool across = c.w == 64;
        const IndexedImage image = paint(c.w, c.h, [&](int x, int y) {
            if (across && x >= 32) x = 63 - x;
            if (!across && y >= 32) y = 63 - y;
            return opaqueNoise(2, x, y, 3);
        });
        const Result<SpriteCut> cut = cutSprite(image, 0, 0);
        ASSERT_TRUE(cut) << cut.reason();
        EXPECT_EQ(cut->pieces.size(), 2u);
        EXPECT_EQ(cut->tiles.size(), 16u);
        ASSERT_EQ(cut->pieces.size(), 2u);
        EXPECT_EQ(cut->pieces[0].pattern ^ cut->pieces[1].pattern, c.flipBits);
        expectDrawsBack(*cut, image, 0, 0);
    }
}

// A 32 x 32 square with its bottom-right 8 x 8 corner transparent: by default one piece
// with a blank tile (2 + 16) beats two pieces (4 + 15); when tiles weigh far more, the blank
// tile goes and a second piece comes.
TEST(SpriteCut, WeightsDecideBetweenABlankTileAndAnotherPiece) {
    const IndexedImage image = paint(32, 32, [](int x, int y) { return x >= 24 && y >= 24 ? 0 : opaqueNoise(6, x, y, 1); });
    struct Case {
        SpriteCutWeights weights;
        size_t pieces;
        size_t tiles;
    };
    for (const Case& c : {Case{{}, 1, 16}, Case{{1, 100}, 2, 15}}) {
        const Result<SpriteCut> cut = cutSprite(image, 0, 0, c.weights);
        ASSERT_TRUE(cut) << cut.reason();
        EXPECT_EQ(cut->pieces.size(), c.pieces) << c.weights.tile;
        EXPECT_EQ(cut->tiles.size(), c.tiles) << c.weights.tile;
        expectDrawsBack(*cut, image, 0, 0);
    }
}

TEST(SpriteCut, TransparentPictureHasNoPieces) {
    const Result<SpriteCut> cut = cutSprite(paint(20, 9, [](int x, int) { return 16 * (x % 4); }), 0, 0);
    ASSERT_TRUE(cut) << cut.reason();
    EXPECT_TRUE(cut->pieces.empty());
    EXPECT_TRUE(cut->tiles.empty());
}

TEST(SpriteCut, RefusedPictures) {
    struct Case {
        std::string name;
        IndexedImage image;
        int originX, originY;
        std::string reason;
    };
    // Columns alternate between lines 1 and 2: every 8 x 8 cell holds both.
    const IndexedImage striped = paint(16, 16, [](int x, int) { return x % 2 == 0 ? 17 : 34; });
    const IndexedImage block = paint(8, 8, [](int x, int y) { return opaqueNoise(3, x, y, 0); });
    // 12 x 11 isolated blocks in alternating lines: no two can share a piece.
    const IndexedImage scattered = paint(192, 176, [](int x, int y) {
        const int bx = x / 8, by = y / 8;
        if (bx % 2 != 0 || by % 2 != 0) return 0;
        return opaqueNoise(4, x, y, (bx / 2 + by / 2) % 2);
    });
    const Case cases[] = {
        {"colour 64", paint(3, 2, [](int x, int y) { return x == 2 && y == 1 ? 64 : 1; }), 0, 0,
         "pixel (2, 1) has colour 64; sprites use colours 0-63"},
        {"mixed lines", striped, 0, 0,
         "no 8 x 8 grid keeps each cell to one palette line: the 8 x 8 cell at (0, 0) mixes palette lines 1 and 2"},
        {"above -128", block, 0, 129, "the sprite reaches from (0, -129) to (7, -122) around its origin; "
                                      "pieces reach y from -128 to 158 and x from -32768 to 32798"},
        {"below 158", block, 0, -152, "the sprite reaches from (0, 152) to (7, 159) around its origin; "
                                      "pieces reach y from -128 to 158 and x from -32768 to 32798"},
        {"left of -32768", block, 32769, 0, "the sprite reaches from (-32769, 0) to (-32762, 7) around its origin; "
                                            "pieces reach y from -128 to 158 and x from -32768 to 32798"},
        {"over 128 pieces", scattered, 96, 88, "the sprite needs 132 pieces, more than 128"},
        // 1024 x 9 non-empty cells: at least 144 pieces whatever the grid, known before cutting.
        {"far over 128 pieces", paint(8192, 72, [](int x, int y) { return opaqueNoise(7, x, y, 0); }), 4096, 36,
         "the sprite needs at least 144 pieces, more than 128"},
    };
    for (const Case& c : cases) {
        const Result<SpriteCut> cut = cutSprite(c.image, c.originX, c.originY);
        EXPECT_FALSE(cut) << c.name;
        EXPECT_EQ(cut.reason(), c.reason) << c.name;
    }
}

TEST(SpriteCut, PiecesReachTheEndsOfTheOffsetRange) {
    // A block ending at y 158 needs a 4-tile-high piece starting at 127; one starting at -128.
    const IndexedImage block = paint(8, 8, [](int x, int y) { return opaqueNoise(5, x, y, 2); });
    for (int originY : {-151, 128}) {
        const Result<SpriteCut> cut = cutSprite(block, 0, originY);
        ASSERT_TRUE(cut) << originY << ": " << cut.reason();
        expectDrawsBack(*cut, block, 0, originY);
    }
}

// ---- Generated sprites against the naive cut ---------------------------------------------

struct Generated {
    std::string name;
    IndexedImage image;
    int originX;
    int originY;
    // The most tiles the cut may use, from how the picture was made (0: no bound but the naive cut's).
    int maxTiles;
    int maxPieces;
};

// A blob: an ellipse of noise with holes, in line `line`.
int blob(uint32_t seed, int x, int y, int w, int h, int line) {
    const double dx = (x + 0.5 - w / 2.0) / (w / 2.0), dy = (y + 0.5 - h / 2.0) / (h / 2.0);
    if (dx * dx + dy * dy > 1.0) return 0;
    if (noise(seed + 1, x / 5, y / 5) < 3) return 0;  // holes of 5 x 5 pixels
    return opaqueNoise(seed, x, y, line);
}

std::vector<Generated> generatedSprites() {
    std::vector<Generated> out;
    // Left half noise, right half its mirror image: the right half's pieces reuse tiles.
    out.push_back({"symmetric 64x48", paint(64, 48, [](int x, int y) {
                       return blob(10, x < 32 ? x : 63 - x, y, 64, 48, 1);
                   }),
                   32, 48, 0, 0});
    // Built from four 8 x 8 tiles placed with every flip: pieces of repeated runs share tiles.
    out.push_back({"repeated and flipped tiles 64x64", paint(64, 64, [](int x, int y) {
                       const int cell = (x / 8 + 3 * (y / 8)) % 4;
                       const int flip = (x / 8 + y / 8) % 4;
                       const int tx = flip & 1 ? 7 - x % 8 : x % 8, ty = flip & 2 ? 7 - y % 8 : y % 8;
                       return opaqueNoise(20 + uint32_t(cell), tx, ty, 0);
                   }),
                   0, 0, 0, 0});
    out.push_back({"holes 48x40", paint(48, 40, [](int x, int y) { return blob(30, x, y, 48, 40, 2); }), 24, 20, 0, 0});
    out.push_back({"noise 72x56", paint(72, 56, [](int x, int y) { return opaqueNoise(40, x, y, 3); }), 36, 28, 0, 0});
    // Opaque right up to every edge, with a transparent middle.
    out.push_back({"touching the edges 40x40", paint(40, 40, [](int x, int y) {
                       const bool ring = x < 6 || y < 6 || x >= 34 || y >= 34;
                       return ring ? opaqueNoise(50, x, y, 1) : 0;
                   }),
                   0, 0, 0, 0});
    const IndexedImage shape = paint(40, 32, [](int x, int y) { return blob(60, x, y, 40, 32, 0); });
    out.push_back({"origin in the corner", shape, 0, 0, 0, 0});
    out.push_back({"origin in the centre", shape, 20, 16, 0, 0});
    out.push_back({"origin outside", shape, -70, 90, 0, 0});
    // A 24 x 24 square placed 3 and 5 pixels off the picture's grid: the right alignment
    // needs 9 tiles and one piece, the picture's own 16.
    out.push_back({"off the grid", paint(40, 40, [](int x, int y) {
                       return x >= 3 && x < 27 && y >= 5 && y < 29 ? opaqueNoise(70, x, y, 2) : 0;
                   }),
                   0, 0, 9, 1});
    // Four lines in quarters, each a different picture.
    out.push_back({"four lines 64x64", paint(64, 64, [](int x, int y) {
                       return blob(80, x, y, 64, 64, (x / 32) + 2 * (y / 32));
                   }),
                   32, 32, 0, 0});
    out.push_back({"noise 128x128", paint(128, 128, [](int x, int y) { return opaqueNoise(90, x, y, 1); }), 64, 64,
                   256, 16});
    return out;
}

TEST(SpriteCut, GeneratedSpritesDrawBackWithFewerPiecesAndTilesThanTheNaiveCut) {
    std::printf("\n%-34s %12s %12s %12s %12s\n", "sprite", "naive pieces", "naive tiles", "pieces", "tiles");
    for (const Generated& g : generatedSprites()) {
        SCOPED_TRACE(g.name);
        const Result<SpriteCut> cut = cutSprite(g.image, g.originX, g.originY);
        ASSERT_TRUE(cut) << cut.reason();
        expectDrawsBack(*cut, g.image, g.originX, g.originY);
        const int naive = naiveCells(g.image);
        const int pieces = int(cut->pieces.size());
        const int tiles = int(cut->tiles.size());
        std::printf("%-34s %12d %12d %12d %12d\n", g.name.c_str(), naive, naive, pieces, tiles);
        // Weighted as the cut weighs them (a piece = two tiles), never worse than naive.
        EXPECT_LE(2 * pieces + tiles, 3 * naive);
        if (g.maxTiles > 0) {
            EXPECT_LE(tiles, g.maxTiles);
        }
        if (g.maxPieces > 0) {
            EXPECT_LE(pieces, g.maxPieces);
        }
    }
}

// Many small random sprites (lines per region, holes, flips, any origin): always drawn back.
TEST(SpriteCut, RandomSpritesDrawBack) {
    std::mt19937 random(11);
    for (int round = 0; round < 100; ++round) {
        const int w = 1 + int(random() % 48), h = 1 + int(random() % 48);
        const uint32_t seed = random();
        const int regions = 1 + int(random() % 3);
        const int originX = int(random() % 80) - 20, originY = int(random() % 80) - 20;
        // Few distinct colours, so that flipped and repeated tiles happen.
        const int colours = 1 + int(random() % 3);
        const IndexedImage image = paint(w, h, [&](int x, int y) {
            if (noise(seed, x / 4, y / 4) < 4) return 0;
            const int line = (x / 16 + y / 16) % regions;
            const int mx = x < w / 2 ? x : w - 1 - x;
            return line * 16 + 1 + noise(seed + 7, mx % 8 / colours, y % 8 / colours) % 15;
        });
        const Result<SpriteCut> cut = cutSprite(image, originX, originY);
        ASSERT_TRUE(cut) << "round " << round << ": " << cut.reason();
        SCOPED_TRACE("round " + std::to_string(round));
        expectDrawsBack(*cut, image, originX, originY);
        EXPECT_LE(2 * int(cut->pieces.size()) + int(cut->tiles.size()), 3 * naiveCells(image));
    }
}

}  // namespace
