// optimize_art on a generated sheet, in the tile store and in DPLC art: every frame (disabled
// ones drawn as if enabled) the same pixel for pixel before and after, exact tile counts and
// messages, one undo step for each art, and the refusals.

#include <memory>
#include <random>

#include "support/mappings_harness.h"
#include "commands/art_optimizer_command.h"
#include "commands/dplc_commands.h"
#include "commands/mapping_messages.h"
#include "formats/object_files.h"
#include "render/cue_loader.h"
#include "render/sprite_renderer.h"

namespace mappings_test {
namespace {

using Tile = std::vector<uint8_t>;

Tile flippedTile(const Tile& tile, bool h, bool v) {
    Tile out(TILE_BYTES);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const int from = (v ? 7 - y : y) * 8 + (h ? 7 - x : x);
            const int pixel = from % 2 == 0 ? tile[static_cast<size_t>(from / 2)] >> 4 : tile[static_cast<size_t>(from / 2)] & 15;
            uint8_t& byte = out[static_cast<size_t>((y * 8 + x) / 2)];
            byte = static_cast<uint8_t>(x % 2 == 0 ? (byte & 0x0F) | (pixel << 4) : (byte & 0xF0) | pixel);
        }
    }
    return out;
}

// The sheet's art, 23 tiles: 0 X0, 1 X1, 2 X0, 3 X1 mirrored, 4 X2 upside down, 5 X2,
// 6 X3 turned both ways, 7 X3, 8 X4 (shown by nothing), 9-12 a 2 x 2 piece X5 X6 / X7 X8
// (column by column), 13-16 that piece stored again mirrored, 17-20 again upside down,
// 21-22 X5 X8.
std::vector<uint8_t> sheetArt(std::vector<uint8_t>* garbage = nullptr) {
    std::mt19937 random(99);
    std::vector<Tile> x;
    for (int k = 0; k < 9; ++k) {
        Tile& tile = x.emplace_back(TILE_BYTES);
        for (uint8_t& byte : tile) byte = static_cast<uint8_t>(random());
    }
    std::vector<Tile> tiles{x[0], x[1], x[0], flippedTile(x[1], true, false), flippedTile(x[2], false, true), x[2],
                            flippedTile(x[3], true, true), x[3], x[4], x[5], x[6], x[7], x[8]};
    for (const int k : {7, 8, 5, 6}) tiles.push_back(flippedTile(x[static_cast<size_t>(k)], true, false));
    for (const int k : {6, 5, 8, 7}) tiles.push_back(flippedTile(x[static_cast<size_t>(k)], false, true));
    tiles.push_back(x[5]);
    tiles.push_back(x[8]);
    std::vector<uint8_t> art;
    for (const Tile& tile : tiles) art.insert(art.end(), tile.begin(), tile.end());
    if (garbage != nullptr) {
        garbage->resize(105 * TILE_BYTES);
        for (uint8_t& byte : *garbage) byte = static_cast<uint8_t>(random());
    }
    return art;
}

constexpr uint8_t SINGLE = 0x00;
constexpr uint8_t SQUARE = 0x05;  // 2 x 2
constexpr uint8_t WIDE = 0x04;    // 2 x 1

StoredFragment pieceAt(int tile, uint8_t shape, bool h, bool v, int x, int y) {
    StoredFragment fragment;
    fragment.fields = Piece(static_cast<int8_t>(y), shape,
                            static_cast<uint16_t>(tile | (h ? PATTERN_HFLIP : 0) | (v ? PATTERN_VFLIP : 0) | 0x2000), static_cast<int16_t>(x));
    return fragment;
}

// Frames 0-3 with pieces numbering the sheet's art tiles; frame 3 disabled.
std::vector<StoredFrame> sheetFrames() {
    std::vector<StoredFrame> frames(4);
    frames[0].fragments = {pieceAt(0, SINGLE, false, false, -16, -16), pieceAt(1, SINGLE, true, false, -8, -16),
                           pieceAt(2, SINGLE, false, true, 0, -16), pieceAt(3, SINGLE, true, true, 8, -16),
                           pieceAt(9, SQUARE, false, false, -8, 0)};
    frames[1].fragments = {pieceAt(13, SQUARE, true, false, -16, -16), pieceAt(17, SQUARE, false, false, 0, -16),
                           pieceAt(4, SINGLE, false, false, -16, 0),   pieceAt(5, SINGLE, false, true, -8, 0),
                           pieceAt(6, SINGLE, true, false, 0, 0),      pieceAt(7, SINGLE, false, false, 8, 0)};
    frames[2].fragments = {pieceAt(21, WIDE, true, false, -8, -20), pieceAt(9, SQUARE, true, true, -4, -4)};
    frames[3].fragments = {pieceAt(5, SINGLE, true, false, 0, 0), pieceAt(17, SQUARE, false, true, -12, -6)};
    frames[3].disabled = true;
    return frames;
}

// Every frame as it draws, disabled ones as if enabled; video memory the cues do not fill holds
// a pattern of its own, the same before and after.
std::vector<std::vector<uint8_t>> pictures(const SpriteObject& object) {
    const SpriteMappings& m = object.mappings();
    auto enabled = std::make_unique<SpriteMappings>();
    enabled->format = m.format;
    enabled->frameCount = m.frameCount;
    for (int f = 0; f < m.frameCount; ++f) {
        restoreFrame(enabled->frames[static_cast<size_t>(f)], storeFrame(m.frames[static_cast<size_t>(f)]));
        enabled->frames[static_cast<size_t>(f)].disabled = 0;
    }
    std::vector<std::vector<uint8_t>> shots;
    PatternBank vram;
    vram.image.create(BANK_WIDTH, BANK_HEIGHT);
    for (int f = 0; f < m.frameCount; ++f) {
        const TileArt& art = object.artOfFrame(f);
        const PatternBank* bank = &object.tiles();
        if (object.dplc().loaded && art.tileCount > 0) {
            for (int32_t y = 0; y < BANK_HEIGHT; ++y) {
                for (int32_t x = 0; x < BANK_WIDTH; ++x) vram.image.setPixel(x, y, static_cast<uint8_t>((x * 5 + y * 3) & 15));
            }
            loadCuedTiles(vram, art.bytes, m.frames[static_cast<size_t>(f)].cues);
            bank = &vram;
        }
        IndexedImage target(96, 96);
        target.fill(0);
        drawMappingFrame(*enabled, *bank, f, target, 0, 0, RenderSettings{48, 48, 0});
        shots.push_back(target.pixels);
    }
    return shots;
}

std::string cueText(const std::vector<DplcEntry>& cues) {
    std::string text;
    for (const DplcEntry& cue : cues) text += (text.empty() ? "" : " ") + std::to_string(cue.tiles) + "@" + std::to_string(cue.offset);
    return text;
}

// Everything the object holds that optimize_art may change, to compare states.
std::string everything(const SpriteObject& object) {
    std::string text = describe(object.mappings());
    for (int f = 0; f < object.mappings().frameCount; ++f) text += cueText(object.mappings().frames[static_cast<size_t>(f)].cues) + "\n";
    text += hexString(encodeTiles(object.tiles(), BANK_TILES)) + " " + std::to_string(object.tiles().tileCount) + "\n";
    text += hexString(object.dplcArt().bytes) + " " + std::to_string(object.dplcArt().tileCount) + "\n";
    for (const RangedArt& ranged : object.rangedArts()) text += hexString(ranged.art.bytes) + " " + std::to_string(ranged.art.tileCount) + "\n";
    return text;
}

class OptimizeArtCommand : public MappingsHarness {
protected:
    OptimizeArtCommand() {
        console_.commands().registerCommand("optimize_art",
                                            [this](CommandArgs& a, Console& o) { optimizeArtCommand(*document, a, o); });
    }

    // The sheet in the tile store (from a Nemesis file), with a piece of frame 2 on store tile
    // 100, past the art's 23 tiles; the store holds other tiles there.
    void loadStoreSheet() {
        LoadedMappings loaded;
        loaded.format = MappingFormat::S2;
        loaded.frames = sheetFrames();
        loaded.frames[2].fragments.push_back(pieceAt(100, SINGLE, false, false, 16, 16));
        ASSERT_EQ(document->load(std::move(loaded)), EditRefusal::None);
        std::vector<uint8_t> garbage;
        std::vector<uint8_t> bytes = sheetArt(&garbage);
        bytes.insert(bytes.end(), garbage.begin(), garbage.end());
        ArtFile file;
        file.fileName = "sheet.nem";
        file.format = TileFormat::Nemesis;
        document->change(ObjectChange{ArtWrite(0, bytes, 23, std::vector<ArtFile>{file}), {}, {}, "loaded sheet.nem"});
    }

    // The sheet as DPLC art: frames 0, 1 and 4 read the default art, frames 2-3 an art of their
    // own (the same tiles). Frames 0-3 get the lists build_dplc makes; frame 2 also a piece past
    // what its cues load; frame 4 a piece over two cues: art tiles 7 then 0.
    void loadDplcSheet() {
        LoadedMappings loaded;
        loaded.format = MappingFormat::S2;
        loaded.frames = sheetFrames();
        LoadedDplc lists;
        lists.version = MappingFormat::S2;
        std::vector<int32_t> loadedTiles;
        for (StoredFrame& frame : loaded.frames) {
            BuiltCues built = buildCues(frame.fragments);
            frame.fragments = std::move(built.fragments);
            lists.frames.push_back(StoredCues{built.cues, "", -1});
            loadedTiles.push_back(built.tiles);
        }
        ASSERT_EQ(loadedTiles[2], 6);
        loaded.frames[2].fragments.push_back(pieceAt(6 + 2, SINGLE, true, false, 16, 16));
        StoredFrame& four = loaded.frames.emplace_back();
        four.fragments = {pieceAt(0, WIDE, false, false, -8, -8)};
        lists.frames.push_back(StoredCues{{{1, 7}, {1, 0}}, "", -1});
        ASSERT_EQ(document->load(std::move(loaded)), EditRefusal::None);
        ASSERT_EQ(document->loadDplc(std::move(lists)), EditRefusal::None);
        const std::vector<uint8_t> art = sheetArt();
        document->change(ObjectChange{{}, ArtWrite(0, art, 23), {}, "loaded the art"});
        document->change(ObjectChange{{}, ArtWrite(0, art, 23, std::nullopt, FrameRange{2, 3}), {}, "loaded the art of 2-3"});
        ASSERT_EQ(document->artOfFrame(2).tileCount, 23);
        ASSERT_EQ(&document->artOfFrame(4), &document->dplcArt());
    }
};

TEST_F(OptimizeArtCommand, StoreSheetDrawsTheSameFromTenTilesAndUndoesInOneStep) {
    loadStoreSheet();
    const auto before = pictures(*document);
    const std::string stateBefore = everything(*document);
    const std::vector<uint8_t> oldArt = encodeTiles(document->tiles(), 23);
    const std::vector<uint8_t> pastTheArt = encodeTiles(document->tiles(), BANK_TILES - 23, 23);
    const size_t steps = document->undoSteps();

    const std::string out = run("optimize_art");
    const std::vector<uint8_t> newArt = encodeTiles(document->tiles(), 10);
    EXPECT_EQ(out, "optimized the art:\n23 tiles (736 bytes) to\n10 tiles (320 bytes);\nnemesis: " +
                       std::to_string(encodeArt(oldArt, TileFormat::Nemesis).size()) + " to " +
                       std::to_string(encodeArt(newArt, TileFormat::Nemesis).size()) + " bytes.\n\n");
    EXPECT_EQ(document->tiles().tileCount, 10);
    EXPECT_EQ(document->undoSteps(), steps + 1);
    EXPECT_EQ(pictures(*document), before);
    // The freed tiles are blank; the store past the art's old end is as it was, and the piece
    // there still draws store tile 100.
    EXPECT_EQ(encodeTiles(document->tiles(), 13, 10), std::vector<uint8_t>(13 * TILE_BYTES, 0));
    EXPECT_EQ(encodeTiles(document->tiles(), BANK_TILES - 23, 23), pastTheArt);
    EXPECT_EQ(mappings->frames[2].fragments[2].tile(), 100);
    EXPECT_TRUE(document->modified(ObjectPart::Tiles));
    EXPECT_TRUE(document->modified(ObjectPart::Mappings));

    const std::string stateAfter = everything(*document);
    ASSERT_EQ(document->undo(), std::optional<std::string>("optimized the art"));
    EXPECT_EQ(everything(*document), stateBefore);
    EXPECT_FALSE(document->modified(ObjectPart::Tiles));
    ASSERT_EQ(document->redo(), std::optional<std::string>("optimized the art"));
    EXPECT_EQ(everything(*document), stateAfter);
    EXPECT_EQ(pictures(*document), before);

    // Nothing is left to gain.
    EXPECT_EQ(run("optimize_art store"), "the art stays as it is:\n10 tiles; no smaller art found.\n\n");
    EXPECT_EQ(everything(*document), stateAfter);
}

TEST_F(OptimizeArtCommand, DplcSheetDrawsTheSameWithEachArtOptimizedWithItsFrames) {
    loadDplcSheet();
    const auto before = pictures(*document);
    const std::string stateBefore = everything(*document);
    const size_t steps = document->undoSteps();

    EXPECT_EQ(run("optimize_art"),
              "optimized the dplc art:\n23 tiles (736 bytes) to\n8 tiles (256 bytes);\nraw: 736 to 256 bytes.\n\n"
              "optimized the dplc art of frames 2-3:\n23 tiles (736 bytes) to\n7 tiles (224 bytes);\nraw: 736 to 224 bytes.\n\n");
    EXPECT_EQ(document->dplcArt().tileCount, 8);
    EXPECT_EQ(document->dplcArt().bytes.size(), 8u * TILE_BYTES);
    EXPECT_EQ(document->artOfFrame(3).tileCount, 7);
    EXPECT_EQ(document->undoSteps(), steps + 2);
    EXPECT_EQ(pictures(*document), before);

    // Every list loads exactly the tiles its pieces show, in as few cues as build_dplc makes.
    const char* lists[] = {"4@0 2@5", "5@0 1@7", "6@0", "4@0 1@6", "2@4"};
    for (int f = 0; f < 5; ++f) {
        const MappingFrame& frame = mappings->frames[static_cast<size_t>(f)];
        EXPECT_EQ(cueText(frame.cues), lists[f]) << f;
        StoredFrame stored = storeFrame(frame);
        if (f == 2) stored.fragments.pop_back();  // the piece past the list
        for (StoredFragment& fragment : stored.fragments) fragment.fields.setTile(artTileOf(frame.cues, fragment.fields.tile()));
        EXPECT_EQ(buildCues(stored.fragments).cues, frame.cues) << f;
    }
    // The piece past frame 2's list is as far past the new list's 6 tiles as it was.
    EXPECT_EQ(mappings->frames[2].fragments[2].tile(), 8);
    EXPECT_TRUE(mappings->frames[3].disabled);

    const std::string stateAfter = everything(*document);
    EXPECT_EQ(document->undo(), std::optional<std::string>("optimized the dplc art of frames 2-3"));
    EXPECT_EQ(document->undo(), std::optional<std::string>("optimized the dplc art"));
    EXPECT_EQ(everything(*document), stateBefore);
    EXPECT_EQ(document->redo(), std::optional<std::string>("optimized the dplc art"));
    EXPECT_EQ(document->redo(), std::optional<std::string>("optimized the dplc art of frames 2-3"));
    EXPECT_EQ(everything(*document), stateAfter);
    EXPECT_EQ(pictures(*document), before);

    EXPECT_EQ(run("optimize_art dplc"),
              "the dplc art stays as it is:\n8 tiles; no smaller art found.\n\n"
              "the dplc art of frames 2-3 stays as it is:\n7 tiles; no smaller art found.\n\n");
    EXPECT_EQ(run("optimize_art store"),
              "error:\nno frame draws from the tile store:\nthe cues load every frame's tiles.\n\n");
}

TEST_F(OptimizeArtCommand, RefusesWhatItCannotDoAndChangesNothing) {
    struct Case {
        const char* line;
        const char* out;
    };
    EXPECT_EQ(run("optimize_art"), NO_MAPPINGS_LOADED);
    fillMappings(*document, {1, 2}, MappingFormat::S2);
    const Case bare[] = {
        {"optimize_art", "error:\nthe tile store holds no tiles.\n\n"},
        {"optimize_art tiles", "error:\ntiles is neither dplc nor store.\n\nuse:\noptimize_art dplc/store.\n\n"},
        {"optimize_art dplc", "error:\nno cues loaded: optimize_art dplc\nworks on the art the cues load from.\n\n"},
    };
    for (const Case& c : bare) EXPECT_EQ(run(c.line), c.out) << c.line;
    document->loadDplc(LoadedDplc{MappingFormat::S2, {}, {}});
    EXPECT_EQ(run("optimize_art dplc"), "error:\nno dplc art loaded.\n\n");

    // A piece that draws tiles of the art and tiles past it.
    document->close();
    loadStoreSheet();
    document->setFragment(0, 4, pieceAt(21, SQUARE, false, false, 0, 0).fields);
    std::string state = everything(*document);
    size_t steps = document->undoSteps();
    EXPECT_EQ(run("optimize_art"), "cannot optimize the art!\nframe 0 piece 4 draws tiles 21-24;\nthe tile store holds 23.\n\n");
    EXPECT_EQ(everything(*document), state);
    EXPECT_EQ(document->undoSteps(), steps);

    document->close();
    document->closeDplc();
    loadDplcSheet();
    // With cues following the drawing the list would grow to cover the piece.
    document->setCuesFollow(false);
    document->setFragment(4, 0, pieceAt(1, WIDE, false, false, 0, 0).fields);
    state = everything(*document);
    steps = document->undoSteps();
    EXPECT_EQ(run("optimize_art"), "cannot optimize the dplc art!\nframe 4 piece 0 draws tiles 1-2;\nits cues load 2.\n\n");
    EXPECT_EQ(everything(*document), state);
    EXPECT_EQ(document->undoSteps(), steps);
}

}  // namespace
}  // namespace mappings_test
