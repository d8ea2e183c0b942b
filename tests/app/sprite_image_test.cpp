// Sprites from and to pictures through the editor's commands: import_sprite drawing back the
// picture's opaque pixels from the tile store or the DPLC art, undo taking frame and tiles
// back, export_frame and export_sheet files, the colour key, and PNG names on every writer.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "imagefiles/bmp_file.h"
#include "imagefiles/decoded_image.h"
#include "imagefiles/png_file.h"
#include "support/scratch_directory.h"
#include "formats/tile_files.h"
#include "render/cue_loader.h"
#include "render/sprite_renderer.h"
#include "sprites/sprite_cutter.h"

namespace {

// Border drawn around each frame, so pixels a frame places outside the sprite's rectangle show up
// as mismatches in expectDrawnBack.
constexpr int kMargin = 40;

// Red goes 40 up to 229 as i goes 0 to 63, so no two entries share a colour.
Rgb testColour(int i) {
    return Rgb{static_cast<uint8_t>(40 + i * 3), static_cast<uint8_t>(255 - i * 2), static_cast<uint8_t>((i * 37) & 255)};
}

// Four palette lines of 16 colours.
std::vector<Rgb> testPalette() {
    std::vector<Rgb> colours;
    for (int i = 0; i < 64; ++i) colours.push_back(testColour(i));
    return colours;
}

void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> readFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A 56 x 44 sprite in palette line 1: a body mirrored about its middle with a round hole, and
// a band of one 8 x 8 motif drawn plain, flipped and repeated.
IndexedImage makeSprite() {
    // The body is an ellipse in doubled coordinates: dx² · 9 + dy² · 16 ≤ 36² · 9 is (dx / 36)² +
    // (dy / 27)² ≤ 1, or half-axes of 18 by 13.5 pixels. The hole has a doubled radius of 10,
    // which is 5 pixels.
    IndexedImage image(56, 44);
    image.fill(0);
    for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 56; ++x) {
            const int dx = std::abs(2 * x - 55);  // the same for x and 55 - x
            const int dy = std::abs(2 * y - 35);
            const bool body = dx * dx * 9 + dy * dy * 16 <= 36 * 36 * 9;
            const bool hole = (dx * dx + dy * dy) <= 100;
            if (body && !hole) image.setPixel(x, y, 16 + 1 + (dx / 5 + y / 3) % 15);
        }
    }
    // Returns 0, transparent, where (3x + y²) is a multiple of 7, and otherwise a colour from 17
    // to 31.
    auto motif = [](int x, int y) { return (x * 3 + y * y) % 7 == 0 ? 0 : 16 + 1 + (x + 2 * y) % 15; };
    // Five cells across x 8 to 47 and y 36 to 43. Cells 0, 2 and 4 are identical, 1 is mirrored,
    // and 3 is mirrored both ways, so the same 8 × 8 pattern appears plain and flipped.
    for (int cell = 0; cell < 5; ++cell) {
        const bool flipX = cell % 2 == 1;
        const bool flipY = cell == 3;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                image.setPixel(8 + cell * 8 + x, 36 + y, motif(flipX ? 7 - x : x, flipY ? 7 - y : y));
            }
        }
    }
    return image;
}

// The frame's pixels around its origin, drawn from the tile store as the console would.
IndexedImage drawnFrame(MappingEditor& editor, const PatternBank& bank, int32_t width, int32_t height, int32_t originX,
                        int32_t originY) {
    // The origin is shifted by the margin, so source pixel (0, 0) lands at (40, 40).
    IndexedImage picture(width + 2 * kMargin, height + 2 * kMargin);
    picture.fill(0);
    drawMappingFrame(editor.mappings(), bank, editor.mappings().currentFrame, picture, 0, 0,
                     RenderSettings{originX + kMargin, originY + kMargin, 0});
    return picture;
}

// The picture as the frame should give it back: opaque pixels, colour 0 where transparent.
void expectDrawnBack(const IndexedImage& drawn, const IndexedImage& source) {
    for (int32_t y = 0; y < drawn.height; ++y) {
        for (int32_t x = 0; x < drawn.width; ++x) {
            const int32_t sx = x - kMargin;
            const int32_t sy = y - kMargin;
            const bool inside = sx >= 0 && sy >= 0 && sx < source.width && sy < source.height;
            // Any index that is a multiple of 16 is transparent in its palette line, so 16 must
            // come back as 0.
            const int wanted = inside && source.pixel(sx, sy) % 16 != 0 ? source.pixel(sx, sy) : 0;
            ASSERT_EQ(drawn.pixel(x, y), wanted) << "at (" << sx << ", " << sy << ")";
        }
    }
}

std::string importReply(const std::string& name, int frame, const SpriteCut& cut, const char* where, int first) {
    return "palette line 1 took the image's colours.\nimported " + name + " as frame " + std::to_string(frame) + ":\n" +
           std::to_string(cut.pieces.size()) + " pieces, " + std::to_string(cut.tiles.size()) + " new tiles from " +
           where + " tile " + std::to_string(first) + ".\n\n";
}

// A 24-bit bitmap of the given colours, rows bottom-up.
std::vector<uint8_t> truecolourBmp(int32_t width, int32_t height, const std::vector<Rgb>& pixels) {
    // Rows are padded to 4 bytes: 20 pixels give 60 bytes, and 21 pixels would give 63, rounded up
    // to 64.
    const uint32_t stride = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
    // 54 bytes is the 14-byte file header plus the 40-byte info header.
    std::vector<uint8_t> bytes(54 + stride * static_cast<uint32_t>(height), 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    // Pixel data offset, info header size, width, and a positive height meaning bottom-up rows;
    // then 1 plane and 24 bits per pixel.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const Rgb& c = pixels[static_cast<size_t>(y * width + x)];
            // Row y is stored at row height - 1 - y, with each pixel in blue, green, red order.
            const size_t at = 54 + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
            bytes[at] = c.blue;
            bytes[at + 1] = c.green;
            bytes[at + 2] = c.red;
        }
    }
    return bytes;
}

class SpriteImages : public ::testing::Test {
protected:
    // The sprite and all later files are written and read by relative name.
    void SetUp() override {
        d.start();
        sprite = makeSprite();
        writeFile("sprite.png", encodePng(sprite, testPalette()));
    }
    scratch::ScratchDirectory dir;
    EditorDriver d;
    IndexedImage sprite;
};

TEST_F(SpriteImages, ASpriteComesInAsAFrameThatDrawsItBackAfterTheStoredTiles) {
    // Five tiles loaded first, so the imported tiles must start at store tile 5.
    writeFile("old.bin", std::vector<uint8_t>(5 * 32, 0x11));
    d.run("import_pattern old.bin raw");
    // The cut the command should reproduce; its piece and tile counts form the expected reply.
    const Result<SpriteCut> cut = cutSprite(sprite, 20, 30);
    ASSERT_TRUE(cut);
    // Fewer pieces and tiles than one piece and tile for each of its 38 non-empty cells.
    EXPECT_LT(cut->pieces.size(), 20u);
    EXPECT_LT(cut->tiles.size(), 38u);

    EXPECT_EQ(d.run("import_sprite sprite.png 20 30"), importReply("sprite.png", 0, *cut, "store", 5));
    // The store grows by exactly the cut's new tiles.
    EXPECT_EQ(d->object->tiles().tileCount, 5 + static_cast<int32_t>(cut->tiles.size()));
    expectDrawnBack(drawnFrame(*d, d->object->tiles(), 56, 44, 20, 30), sprite);
    for (int i = 0; i < 64; ++i) {
        const Rgb wanted = i >= 16 && i < 32 ? testColour(i) : d->displayFrame()->getColor(i);
        EXPECT_EQ(d->displayFrame()->getColor(i), wanted) << i;
    }

    // A second copy goes after the first frame, its origin in the middle by default.
    const Result<SpriteCut> centred = cutSprite(sprite, 28, 22);
    ASSERT_TRUE(centred);
    // The second import's tiles go after everything stored so far.
    const int first = d->object->tiles().tileCount;
    EXPECT_EQ(d.run("import_sprite sprite.png"), importReply("sprite.png", 1, *centred, "store", first));
    EXPECT_EQ(d->mappings().frameCount, 2);
    EXPECT_EQ(d->mappings().currentFrame, 1);
    expectDrawnBack(drawnFrame(*d, d->object->tiles(), 56, 44, 28, 22), sprite);
}

TEST_F(SpriteImages, UndoTakesFrameAndTilesBackAndRedoBringsThem) {
    writeFile("old.bin", std::vector<uint8_t>(3 * 32, 0x22));
    d.run("import_pattern old.bin raw");
    // The store is filled with 9 and then its first three tiles are rewritten, so pixels past the
    // loaded tiles are 9 and undo must bring them back too.
    PatternBank nines = d.store();  // what stands past the loaded tiles comes back too
    nines.image.fill(9);
    storeTiles(std::vector<uint8_t>(3 * 32, 0x22), 3, nines);
    d.setStore(nines);
    const std::vector<uint8_t> storeBefore = d->object->tiles().image.pixels;
    d.run("import_sprite sprite.png");
    const std::vector<uint8_t> storeAfter = d->object->tiles().image.pixels;
    const int32_t countAfter = d->object->tiles().tileCount;

    // Undo removes the frame and its tiles: no mappings, 3 tiles, and every store pixel as before
    // the import.
    EXPECT_EQ(d.run("undo"), "undone: imported sprite.png as frame 0.\n\n");
    EXPECT_FALSE(d->mappings().loaded());
    EXPECT_EQ(d->object->tiles().tileCount, 3);
    EXPECT_EQ(d->object->tiles().image.pixels, storeBefore);
    EXPECT_EQ(d.run("redo"), "redone: imported sprite.png as frame 0.\n\n");
    EXPECT_EQ(d->object->tiles().tileCount, countAfter);
    EXPECT_EQ(d->object->tiles().image.pixels, storeAfter);
    expectDrawnBack(drawnFrame(*d, d->object->tiles(), 56, 44, 28, 22), sprite);

    // Tiles loaded since are a step of their own: undo takes them back first, then the frame
    // with the tiles it brought.
    writeFile("new.bin", std::vector<uint8_t>(4 * 32, 0x33));
    // A new load replaces the store with 4 tiles, as a separate undo step.
    d.run("import_pattern new.bin raw");
    EXPECT_EQ(d->object->tiles().tileCount, 4);
    EXPECT_EQ(d.run("undo"), "undone: loaded new.bin.\n\n");
    EXPECT_TRUE(d->mappings().loaded());
    EXPECT_EQ(d->object->tiles().tileCount, countAfter);
    EXPECT_EQ(d->object->tiles().image.pixels, storeAfter);
    // The second undo reaches the import itself.
    d.run("undo");
    EXPECT_FALSE(d->mappings().loaded());
    EXPECT_EQ(d->object->tiles().tileCount, 3);
    EXPECT_EQ(d->object->tiles().image.pixels, storeBefore);
}

TEST_F(SpriteImages, WithDplcsTheTilesGoToTheArtAndTheFrameGetsItsCues) {
    writeFile("art.bin", std::vector<uint8_t>(20 * 32, 0x44));
    writeFile("cues.bin", {0x00, 0x02, 0x00, 0x00});  // one empty list (version 2)
    writeFile("frame.bin", {0x00, 0x02, 0x00, 0x01, 0xF0, 0x05, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF0});
    d.run("load_mappings_s2 frame.bin");
    d.run("load_dplc_s2 cues.bin");
    d.run("dplc_art art.bin");
    const Result<SpriteCut> cut = cutSprite(sprite, 28, 22);
    ASSERT_TRUE(cut);
    const auto tiles = static_cast<int>(cut->tiles.size());
    // Cues hold at most 16 tiles here, so more than 16 tiles needs a second cue.
    ASSERT_GT(tiles, 16);  // two cues
    // The new tiles are appended to the DPLC art after its 20 tiles, not to the store, and the
    // frame comes after loaded frame 0.
    EXPECT_EQ(d.run("import_sprite sprite.png"), importReply("sprite.png", 1, *cut, "dplc art", 20));
    EXPECT_EQ(d->object->dplcArt().tileCount, 20 + tiles);
    const MappingFrame& frame = d->mappings().frames[1];
    ASSERT_TRUE(frame.hasCues);
    // The first cue covers 16 tiles from art tile 20, the second covers the rest from 20 + 16 =
    // 36.
    EXPECT_EQ(frame.cues, (std::vector<DplcEntry>{{16, 20}, {static_cast<uint8_t>(tiles - 16), 36}}));
    PatternBank loadedBank;
    loadedBank.image.create(BANK_WIDTH, BANK_HEIGHT);
    // Builds a bank from the art through the cues, so drawing from it checks that the cues point
    // at the right tiles.
    loadCuedTiles(loadedBank, d->object->dplcArt().bytes, frame.cues);
    expectDrawnBack(drawnFrame(*d, loadedBank, 56, 44, 28, 22), sprite);

    // The list is written like any other: count word, then (tiles - 1) << 12 | offset.
    d.run("save_dplc_s2 out.bin");
    // With 20 tiles, for example: (20 - 17) << 12 | 36 = 0x3024.
    const uint16_t second = static_cast<uint16_t>((tiles - 17) << 12 | 36);
    EXPECT_EQ(readFile("out.bin"), (std::vector<uint8_t>{0x00, 0x04, 0x00, 0x06, 0x00, 0x00, 0x00, 0x02, 0xF0, 0x14,
                                                         static_cast<uint8_t>(second >> 8), static_cast<uint8_t>(second)}));
    // Undo returns the art to its 20 tiles and their original bytes.
    d.run("undo");
    EXPECT_EQ(d->object->dplcArt().tileCount, 20);
    EXPECT_EQ(d->object->dplcArt().bytes, std::vector<uint8_t>(20 * 32, 0x44));
}

TEST_F(SpriteImages, TheColourKeyAndFullyTransparentEntriesAreLeftOut) {
    // A truecolour picture: a 12 x 9 block of entry 20's colour on magenta.
    d.setColours(testColour);
    std::vector<Rgb> pixels(20 * 16, Rgb{255, 0, 255});
    IndexedImage wanted(20, 16);
    wanted.fill(0);
    for (int y = 3; y < 12; ++y) {
        for (int x = 4; x < 16; ++x) {
            pixels[static_cast<size_t>(y * 20 + x)] = testColour(20);
            wanted.setPixel(x, y, 20);
        }
    }
    writeFile("block.bmp", truecolourBmp(20, 16, pixels));
    const Result<SpriteCut> cut = cutSprite(wanted, 0, 0);
    ASSERT_TRUE(cut);

    EXPECT_EQ(d.run("transparent 255 0 255"), "imports take colour 255 0 255 as transparent.\n\n");
    // This reply has no palette line; only the frame and its tiles come in.
    EXPECT_EQ(d.run("import_sprite block.bmp 0 0"), "imported block.bmp as frame 0:\n" + std::to_string(cut->pieces.size()) +
                                                        " pieces, " + std::to_string(cut->tiles.size()) +
                                                        " new tiles from store tile 0.\n\n");
    expectDrawnBack(drawnFrame(*d, d->object->tiles(), 20, 16, 0, 0), wanted);

    EXPECT_EQ(d.run("transparent off"),
              "imports take index 0 of indexed images\nand alpha of truecolour ones as transparent.\n\n");
    // A missing colour, two numbers, a value over 255 and words all get the usage reply.
    for (const char* bad : {"transparent", "transparent 1 2", "transparent 256 0 0", "transparent a b c"}) {
        EXPECT_EQ(d.run(bad), "use:\ntransparent [red green blue] (0-255) or\ntransparent off.\n\n") << bad;
    }

    // An indexed file's fully transparent entry is left out like colour 0.
    IndexedImage ring(8, 8);
    ring.fill(21);
    ring.setPixel(3, 3, 22);
    std::vector<Rgb> colours = testPalette();
    writeFile("keyed.png", encodePng(ring, colours, 22));
    d.run("import_sprite keyed.png 0 0");
    ring.setPixel(3, 3, 0);
    expectDrawnBack(drawnFrame(*d, d->object->tiles(), 8, 8, 0, 0), ring);
}

TEST_F(SpriteImages, RefusalsChangeNothing) {
    IndexedImage empty(16, 16);
    empty.fill(16);
    writeFile("empty.png", encodePng(empty, testPalette()));
    // Index 70 with an 80-colour palette lies beyond the 64 entries.
    IndexedImage high(8, 8);
    high.fill(70);
    std::vector<Rgb> wide(80, Rgb{1, 2, 3});
    writeFile("high.png", encodePng(high, wide));
    // 2040 tiles fill the store, so the sprite's tiles cannot fit.
    writeFile("full.bin", std::vector<uint8_t>(2040 * 32, 0x55));
    writeFile("text.png", {'h', 'i'});
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"import_sprite", "use:\nimport_sprite [filename.png] x y.\n\n"},
        {"import_sprite sprite.png 3", "use:\nimport_sprite [filename.png] x y.\n\n"},
        {"import_sprite missing.png", "error:\nmissing.png: no such file or directory.\n\n"},
        {"import_sprite text.png", "error:\ntext.png: not a png, bmp or gif file.\n\n"},
        {"import_sprite empty.png", "error:\nempty.png has no opaque pixels.\n\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(d.run(c.line), c.reply) << c.line;
    EXPECT_EQ(d.run("import_sprite high.png").rfind("error:\nhigh.png: ", 0), 0u);
    // No refusal left an undo step.
    EXPECT_EQ(d->object->undoSteps(), 0u);
    d.run("import_pattern full.bin raw");  // a load is a step of its own
    const size_t steps = d->object->undoSteps();
    // The full store refuses the sprite, with no frame added, the tile count unchanged and no new
    // undo step.
    EXPECT_EQ(d.run("import_sprite sprite.png").rfind("error:\nthe sprite needs ", 0), 0u);
    EXPECT_FALSE(d->mappings().loaded());
    EXPECT_EQ(d->object->tiles().tileCount, 2040);
    EXPECT_EQ(d->object->undoSteps(), steps);
}

// A frame of two pieces over known tiles: a 2 x 1 piece at (-8, -4) and a 1 x 1 piece at
// (4, 6), flipped horizontally, in palette line 2.
void loadKnownFrame(EditorDriver& d) {
    // Each tile's bytes are (t + 1) × 0x11, with 0x10 added to every fourth byte, so the three
    // tiles differ.
    std::vector<uint8_t> tiles;
    for (int t = 0; t < 3; ++t)
        for (int i = 0; i < 32; ++i) tiles.push_back(static_cast<uint8_t>((t + 1) * 0x11 + (i % 4 == 0 ? 0x10 : 0)));
    writeFile("tiles.bin", tiles);
    writeFile("frame.bin", {0x00, 0x02, 0x00, 0x02, 0xFC, 0x04, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xF8,
                            0x06, 0x00, 0x48, 0x02, 0x24, 0x01, 0x00, 0x04});
    d.run("import_pattern tiles.bin raw");
    d.run("load_mappings_s2 frame.bin");
}

TEST_F(SpriteImages, ExportFrameWritesTheCroppedFrameOnTransparency) {
    loadKnownFrame(d);
    d.setColours(testColour);
    // The crop box: the 2 × 1 piece spans x -8 to 7 and y -4 to 3, the 1 × 1 piece spans x 4 to 11
    // and y 6 to 13, giving 20 × 18 with the origin at (8, 4).
    EXPECT_EQ(d.run("export_frame one.png"), "frame 0 saved into one.png (20 x 18).\n\n");
    const auto png = parsePng(readFile("one.png"));
    ASSERT_TRUE(png);
    ASSERT_TRUE(png->indexed);
    EXPECT_EQ(png->colors, testPalette());
    // Entry 0 is fully transparent and the other 63 are opaque.
    std::vector<uint8_t> alpha(64, 255);
    alpha[0] = 0;
    EXPECT_EQ(png->alpha, alpha);
    IndexedImage wanted(20, 18);
    wanted.fill(0);
    drawMappingFrame(d->mappings(), d->object->tiles(), 0, wanted, 0, 0, RenderSettings{8, 4, 0});
    EXPECT_EQ(png->indexed->pixels, wanted.pixels);
    EXPECT_GT(std::count_if(wanted.pixels.begin(), wanted.pixels.end(), [](uint8_t p) { return p >= 32 && p < 48; }), 50);

    // Scaled, and as a BMP when the name says so (the same pixels, background colour 0).
    EXPECT_EQ(d.run("export_frame big.png 3"), "frame 0 saved into big.png (60 x 54).\n\n");
    const auto big = parsePng(readFile("big.png"));
    ASSERT_TRUE(big && big->indexed);
    for (int32_t y = 0; y < 54; ++y)
        for (int32_t x = 0; x < 60; ++x) ASSERT_EQ(big->indexed->pixel(x, y), wanted.pixel(x / 3, y / 3));
    EXPECT_EQ(d.run("export_frame one.bmp"), "frame 0 saved into one.bmp (20 x 18).\n\n");
    const auto bmp = parseBmp(readFile("one.bmp"));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->image.pixels, wanted.pixels);

    // The scale must be 1 to 8.
    EXPECT_EQ(d.run("export_frame x.png 9"), "error:\nthe scale must be 1 to 8.\n\n");
    EXPECT_EQ(d.run("export_frame"), "use:\nexport_frame [filename.png] scale.\n\n");
    d.run("delete_mappings");
    EXPECT_EQ(d.run("export_frame x.png"), "no mappings loaded!\n\n");
}

TEST_F(SpriteImages, ExportSheetPutsEveryFrameInACellWithItsNumber) {
    loadKnownFrame(d);
    d.run("import_sprite sprite.png");  // frame 1: 56 x 44 around (28, 22)
    // One cell size: the box around both frames' pieces, 4 pixels round it and the number.
    FragmentBox all{0, 0, 0, 0};
    for (int frame = 0; frame < 2; ++frame) {
        const MappingFrame& f = d->mappings().frames[static_cast<size_t>(frame)];
        for (int k = 0; k < f.fragmentCount; ++k) {
            const FragmentBox box = fragmentBox(f.fragments[k].x, f.fragments[k].y, f.fragments[k].shape, RenderSettings{0, 0, 0});
            all = FragmentBox{std::min(all.left, box.left), std::min(all.top, box.top), std::max(all.right, box.right),
                              std::max(all.bottom, box.bottom)};
        }
    }
    const int32_t spriteWidth = all.right - all.left + 1;
    const int32_t spriteHeight = all.bottom - all.top + 1;
    // 4 pixels on each side; the height adds the number's line and 12 more.
    const int32_t cellWidth = spriteWidth + 8;
    const int32_t cellHeight = spriteHeight + d->res.font->lineHeight + 12;
    EXPECT_EQ(d.run("export_sheet sheet.png 1"), "2 frames saved into sheet.png (" + std::to_string(cellWidth) + " x " +
                                                     std::to_string(2 * cellHeight) + ").\n\n");
    const auto sheet = parsePng(readFile("sheet.png"));
    ASSERT_TRUE(sheet && sheet->indexed);
    // 64 frame colours plus grey at 64 for the numbers.
    EXPECT_EQ(sheet->colors.size(), 65u);
    EXPECT_EQ(sheet->colors[64], (Rgb{128, 128, 128}));
    // Both frames drawn with their origins at one place of their cells, numbers in colour 64.
    for (int frame = 0; frame < 2; ++frame) {
        IndexedImage cell(cellWidth, cellHeight);
        cell.fill(0);
        // Puts the box's top-left corner at (4, 4) in the cell.
        drawMappingFrame(d->mappings(), d->object->tiles(), frame, cell, 0, 0, RenderSettings{4 - all.left, 4 - all.top, 0});
        int numberPixels = 0;
        for (int32_t y = 0; y < cellHeight; ++y) {
            for (int32_t x = 0; x < cellWidth; ++x) {
                const int p = sheet->indexed->pixel(x, frame * cellHeight + y);
                if (p == 64) {
                    ++numberPixels;
                    // Number pixels must lie below the sprite area and its margin.
                    ASSERT_GE(y, 8 + spriteHeight) << "number inside the sprite area";
                } else {
                    ASSERT_EQ(p, cell.pixel(x, y)) << "frame " << frame << " at (" << x << ", " << y << ")";
                }
            }
        }
        EXPECT_GT(numberPixels, 5);
    }
    // With no column count both frames sit side by side; with 1 column they were stacked.
    EXPECT_EQ(d.run("export_sheet wide.png"), "2 frames saved into wide.png (" + std::to_string(2 * cellWidth) + " x " +
                                                  std::to_string(cellHeight) + ").\n\n");
    // The column count must be 1 to 256.
    EXPECT_EQ(d.run("export_sheet x.png 0"), "error:\nthe columns must be 1 to 256.\n\n");
}

TEST_F(SpriteImages, PngNamesWriteTheSamePicturesAsBmpNames) {
    // An indexed PNG and the same picture as a BMP, through pattern, screenshot and the tile sheet.
    IndexedImage art(32, 16);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 32; ++x) art.setPixel(x, y, (x / 8) * 16 + (x + y) % 16);
    std::vector<Rgb> colours = testPalette();
    writeFile("art.png", encodePng(art, colours));
    Palette palette{};
    for (int i = 0; i < 64; ++i) palette[static_cast<size_t>(i)] = PaletteEntry{colours[static_cast<size_t>(i)].red,
                                                                                 colours[static_cast<size_t>(i)].green,
                                                                                 colours[static_cast<size_t>(i)].blue, 255};
    std::vector<uint8_t> bmp = encodeBmp(art, palette, BmpPaletteMode::GenesisColours);
    bmp[46] = 64;  // colours used: the 64 the PNG holds, so both bring the same entries
    writeFile("art.bmp", bmp);

    // Turns indexed pixels into colours, so PNG and BMP outputs compare by what they show, not by
    // index.
    auto pictureOf = [](const std::string& name) {
        Result<DecodedImage> decoded = decodeImage(readFile(name));
        EXPECT_TRUE(decoded && decoded->indexed) << name;
        std::vector<Rgb> shown;
        if (decoded && decoded->indexed) {
            for (const uint8_t p : decoded->indexed->pixels) shown.push_back(decoded->colors[p]);
        }
        return shown;
    };
    std::vector<std::vector<Rgb>> results;
    // A fresh editor for each format runs the same three commands: results 0 and 1 come from PNG,
    // 2 and 3 from BMP.
    for (const std::string kind : {"png", "bmp"}) {
        EditorDriver e;
        e.start();
        e.run("pattern art." + kind);
        e.run("bmp_pattern_to_bitmap sheet." + kind);
        e.run("screenshot shot." + kind);
        results.push_back(pictureOf("sheet." + kind));
        results.push_back(pictureOf("shot." + kind));
    }
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[3]);
    // The sheet is 128 × 8 pixels and the screenshot 320 × 240.
    EXPECT_EQ(results[0].size(), 128u * 8u);
    EXPECT_EQ(results[1].size(), 320u * 240u);
    EXPECT_TRUE(hasPngSignature(readFile("shot.png")));
    EXPECT_TRUE(hasPngSignature(readFile("sheet.png")));

    // ImageMagick reads our screenshot to the same colours.
    ASSERT_EQ(std::system("convert shot.png -depth 8 rgb:shot.rgb"), 0);
    const std::vector<uint8_t> rgb = readFile("shot.rgb");
    ASSERT_EQ(rgb.size(), 320u * 240u * 3u);
    for (size_t i = 0; i < results[1].size(); ++i) {
        ASSERT_EQ((Rgb{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]}), results[1][i]) << i;
    }
}

TEST_F(SpriteImages, DplcArtTakesAPictureCutIntoTiles) {
    IndexedImage art(16, 8);
    for (int32_t x = 0; x < 16; ++x)
        for (int32_t y = 0; y < 8; ++y) art.setPixel(x, y, x < 8 ? 32 + (x + y) % 16 : (x * y) % 16);
    writeFile("art.png", encodePng(art, testPalette()));
    EXPECT_EQ(d.run("dplc_art art.png"), "dplc art loaded: 2 tiles (image).\n\n");
    std::vector<uint8_t> wanted;
    // Expected art: 4 bits per pixel, left pixel in the high nibble, tiles one after another, rows
    // top-down.
    for (int t = 0; t < 2; ++t)
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 8; x += 2) {
                auto nibble = [&](int32_t px) { return art.pixel(t * 8 + px, y) % 16; };
                wanted.push_back(static_cast<uint8_t>(nibble(x) << 4 | nibble(x + 1)));
            }
    EXPECT_EQ(d->object->dplcArt().bytes, wanted);
    // Loading the picture also set entry 33 from it.
    EXPECT_EQ(d->displayFrame()->getColor(33), testColour(33));
    art.setPixel(3, 3, 17);  // a second palette line inside tile 0
    writeFile("mixed.png", encodePng(art, testPalette()));
    EXPECT_EQ(d.run("dplc_art mixed.png"), "error:\nmixed.png: the tile at (0, 0) uses more than one palette line.\n\n");
    EXPECT_EQ(d->object->dplcArt().bytes, wanted);
}

}  // namespace
