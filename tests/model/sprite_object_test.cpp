// The sprite object's parts and their unsaved marks: each kind of change marks its part alone,
// undo back to the saved state clears it, loads mark nothing, and a saved state is known as
// long as it can be reached (also once old steps have left the history).

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/sprite_object.h"
#include "support/mappings_harness.h"

namespace {

using mappings_test::numberedFrames;

// Collects one bit per part reporting modified(), so a whole set of unsaved parts compares in one
// check.
PartSet unsaved(const SpriteObject& object) {
    PartSet parts = 0;
    for (ObjectPart part : ALL_OBJECT_PARTS) {
        if (object.modified(part)) parts |= partBit(part);
    }
    return parts;
}

// Two cue lists, 4 tiles from tile 0 and 1 tile from tile 4, with a file name so the load counts
// as coming from a file.
LoadedDplc twoLists() {
    LoadedDplc loaded;
    loaded.frames = {StoredCues{{DplcEntry{4, 0}}, {}, -1}, StoredCues{{DplcEntry{1, 4}}, {}, -1}};
    loaded.origin.fileName = "cues.bin";
    return loaded;
}

// A single colour at one entry with no origin, which makes it an edit rather than a load.
PaletteWrite colourWrite(int entry, uint8_t red) {
    PaletteWrite write;
    write.first = entry;
    write.colors = {PaletteEntry{red, 0, 0, 255}};
    return write;
}

// An object change carrying only a palette write; the store and DPLC art slots are left empty.
ObjectChange colour(int entry, uint8_t red) { return ObjectChange{{}, {}, colourWrite(entry, red), "coloured"}; }

// An art origin covering a whole file, which makes a write carrying it a load.
ArtFile wholeFile(const std::string& name) {
    ArtFile file;
    file.fileName = name;
    file.wholeFile = true;
    return file;
}

// Mappings, cues, tile store, DPLC art and palette, each loaded from a file.
void loadEveryPart(SpriteObject& object) {
    // Each part arrives with a file origin, so none of them counts as unsaved afterwards.
    LoadedMappings mappings = numberedFrames({2, 1}, MappingFormat::S2);
    mappings.origin.fileName = "obj.map";
    object.load(std::move(mappings));
    object.loadDplc(twoLists());
    const ArtFile store = wholeFile("store.bin");
    // Four tiles of 0x12 into the tile store from tile 0, with a store tile count of 4.
    object.change(ObjectChange{ArtWrite{0, std::vector<uint8_t>(4 * 32, 0x12), 4, std::vector<ArtFile>{store}}, {}, {}, "store"});
    const ArtFile art = wholeFile("art.bin");
    // Five tiles into the DPLC art slot, the second write of an object change.
    object.change(ObjectChange{{}, ArtWrite{0, std::vector<uint8_t>(5 * 32, 0x34), 5, std::vector<ArtFile>{art}}, {}, "art"});
    PaletteWrite colours;
    colours.colors.assign(64, PaletteEntry{16, 32, 48, 255});
    // One origin covering all 64 entries of pal.bin from word 0, as the whole file.
    colours.origins.push_back(PaletteOrigin{"pal.bin", PaletteOrigin::Kind::Words, 0, 0, 64, true});
    object.change(ObjectChange{{}, {}, std::move(colours), "palette"});
}

// A default object: nothing loaded, a blank store image of the bank size with no colour key, no
// DPLC art, an all-black palette and nothing unsaved.
TEST(SpriteObject, StartsEmptyWithABlackPaletteAndAClearTileStore) {
    const SpriteObject object;
    EXPECT_FALSE(object.mappings().loaded());
    EXPECT_EQ(object.tiles().image.width, BANK_WIDTH);
    EXPECT_EQ(object.tiles().image.height, BANK_HEIGHT);
    for (uint8_t p : object.tiles().image.pixels) ASSERT_EQ(p, 0);
    EXPECT_EQ(object.tiles().tileCount, 0);
    EXPECT_EQ(object.tiles().sourceImage, nullptr);
    EXPECT_EQ(object.tiles().image.colorKey, -1);
    EXPECT_EQ(object.dplcArt().tileCount, 0);
    for (const PaletteEntry& entry : object.palette()) EXPECT_EQ(entry, (PaletteEntry{0, 0, 0, 255}));
    EXPECT_FALSE(object.modified());
}

// Each change must mark exactly its own parts; inserting a frame touches both the mappings and the
// cue lists.
TEST(SpriteObject, EachKindOfChangeMarksItsPartAloneUntilUndoneOrSaved) {
    const struct {
        const char* name;
        std::function<void(SpriteObject&)> change;
        PartSet parts;
    } cases[] = {
        {"fragment", [](SpriteObject& o) { o.setFragment(0, 0, Piece(1, 5, 0, 2)); }, partBit(ObjectPart::Mappings)},
        {"disable", [](SpriteObject& o) { o.setDisabled(1, true); }, partBit(ObjectPart::Mappings)},
        {"cues", [](SpriteObject& o) { o.setCues(1, {DplcEntry{2, 9}}, "cue"); }, partBit(ObjectPart::Cues)},
        {"frame", [](SpriteObject& o) { o.insertFrame(); }, partBit(ObjectPart::Mappings) | partBit(ObjectPart::Cues)},
        {"store",
         [](SpriteObject& o) { o.change(ObjectChange{ArtWrite{4, std::vector<uint8_t>(32, 0x55), 5, {}}, {}, {}, "tile"}); },
         partBit(ObjectPart::Tiles)},
        {"art",
         [](SpriteObject& o) { o.change(ObjectChange{{}, ArtWrite{1, std::vector<uint8_t>(32, 0x66), 5, {}}, {}, "tile"}); },
         partBit(ObjectPart::DplcArt)},
        {"palette", [](SpriteObject& o) { o.change(colour(3, 200)); }, partBit(ObjectPart::Palette)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpriteObject object;
        loadEveryPart(object);
        EXPECT_EQ(unsaved(object), 0);  // loads leave nothing unsaved
        c.change(object);
        EXPECT_EQ(unsaved(object), c.parts);
        object.undo();
        EXPECT_EQ(unsaved(object), 0);
        object.redo();
        EXPECT_EQ(unsaved(object), c.parts);
        // Saving one part clears its mark alone.
        for (ObjectPart part : ALL_OBJECT_PARTS) {
            if ((c.parts & partBit(part)) == 0) continue;
            object.markSaved(part);
            EXPECT_FALSE(object.modified(part)) << partName(part);
        }
        EXPECT_FALSE(object.modified());
        // Undo moves away from the newly saved state, so the same parts are unsaved again.
        object.undo();  // away from the saved state again
        EXPECT_EQ(unsaved(object), c.parts);
    }
}

TEST(SpriteObject, ArtAndPaletteChangesUndoExactly) {
    SpriteObject object;
    loadEveryPart(object);
    const std::vector<uint8_t> store = object.tiles().image.pixels;
    const TileArt art = object.dplcArt();
    const GenesisPalette palette = object.palette();
    // More tiles than the store holds wrap onto its first ones; the art grows and shrinks.
    object.change(ObjectChange{ArtWrite{2040, std::vector<uint8_t>(20 * 32, 0x77), 2060, {}},
                               ArtWrite{3, std::vector<uint8_t>(4 * 32, 0x88), 7, {}}, colourWrite(63, 99), "all"});
    EXPECT_EQ(object.tiles().tileCount, 2060);
    // A pixel of a 0x77 byte has colour 7, so this pixel came from a wrapped tile.
    EXPECT_EQ(object.tiles().image.pixel(0, 0), 7);  // tile 2048 landed on tile 0
    EXPECT_EQ(object.dplcArt().bytes.size(), 7u * 32);
    EXPECT_EQ(object.palette()[63].red, 99);
    EXPECT_EQ(object.undo(), "all");
    // Undo restores the overwritten store pixels, the old counts, the shorter art and the old
    // palette entry.
    EXPECT_EQ(object.tiles().image.pixels, store);
    EXPECT_EQ(object.tiles().tileCount, 4);
    EXPECT_EQ(object.dplcArt().bytes, art.bytes);
    EXPECT_EQ(object.dplcArt().tileCount, 5);
    EXPECT_EQ(object.palette(), palette);
    object.redo();
    EXPECT_EQ(object.tiles().image.pixel(0, 0), 7);
    EXPECT_EQ(object.dplcArt().bytes.size(), 7u * 32);
}

TEST(SpriteObject, ALoadOfSomeColoursKeepsTheOthersUnsaved) {
    SpriteObject object;
    object.change(colour(40, 10));  // an edit of line 2
    PaletteWrite line0;
    line0.colors.assign(16, PaletteEntry{2, 4, 6, 255});
    line0.origins.push_back(PaletteOrigin{"line0.bin", PaletteOrigin::Kind::Words, 0, 0, 16, true});
    object.change(ObjectChange{{}, {}, std::move(line0), "line 0"});
    EXPECT_TRUE(object.modified(ObjectPart::Palette));
    ASSERT_EQ(object.origins().palette.size(), 1u);

    // A later load takes entries from an earlier origin, which is then no longer its whole file.
    SpriteObject clean;
    // all.bin covers entries 0 to 63; mid.bin then loads 16 to 31 over it.
    PaletteWrite all;
    all.colors.assign(64, PaletteEntry{1, 1, 1, 255});
    all.origins.push_back(PaletteOrigin{"all.bin", PaletteOrigin::Kind::Words, 0, 0, 64, true});
    clean.change(ObjectChange{{}, {}, std::move(all), "all"});
    PaletteWrite middle;
    middle.first = 16;
    middle.colors.assign(16, PaletteEntry{5, 5, 5, 255});
    middle.origins.push_back(PaletteOrigin{"mid.bin", PaletteOrigin::Kind::Words, 0, 16, 16, true});
    clean.change(ObjectChange{{}, {}, std::move(middle), "middle"});
    EXPECT_FALSE(clean.modified(ObjectPart::Palette));
    const std::vector<PaletteOrigin>& origins = clean.origins().palette;
    // all.bin splits into entries 0 to 15 and 32 to 63; the second piece starts at byte offset 64
    // (32 words of 2 bytes), and neither piece is still its whole file.
    ASSERT_EQ(origins.size(), 3u);
    EXPECT_EQ((std::vector<int>{origins[0].first, origins[0].count, origins[1].first, origins[2].first, origins[2].count}),
              (std::vector<int>{0, 16, 16, 32, 32}));
    EXPECT_EQ(origins[2].offset, 64);  // entry 32 of all.bin is its word 32
    EXPECT_FALSE(origins[0].wholeFile);
    EXPECT_TRUE(origins[1].wholeFile);
    // Undoing the second load brings back the single all.bin origin.
    clean.undo();
    EXPECT_EQ(clean.origins().palette.size(), 1u);
}

// A state saved with an edit and then undone is unsaved, and once a new change clears the redo
// list that saved state cannot be reached.
TEST(SpriteObject, ASavedStateThrownAwayWithTheRedoListIsUnsavedOnlyWhereItChanged) {
    SpriteObject object;
    loadEveryPart(object);
    object.setFragment(0, 0, Piece(9, 5, 0, 0));
    object.markSaved(ObjectPart::Mappings);  // on disk with the edit
    object.undo();
    EXPECT_TRUE(object.modified(ObjectPart::Mappings));
    object.change(colour(1, 1));  // the edit leaves the history, and with it the saved state
    EXPECT_TRUE(object.modified(ObjectPart::Mappings));

    SpriteObject other;
    loadEveryPart(other);
    other.change(colour(1, 1));
    other.markSaved(ObjectPart::Palette);
    other.markSaved(ObjectPart::Mappings);
    other.undo();
    // The palette step thrown away here takes the palette's saved state with it; the mappings did
    // not change in that step, so undoing the disable reaches their saved state again.
    other.setDisabled(1, true);  // throws away a palette step: the mappings' saved state holds
    EXPECT_TRUE(other.modified(ObjectPart::Palette));
    EXPECT_TRUE(other.modified(ObjectPart::Mappings));
    other.undo();
    EXPECT_FALSE(other.modified(ObjectPart::Mappings));
}

// Values run 1 to 100 and consecutive ones always differ, so every call is a step of its own and
// the oldest steps leave the history.
TEST(SpriteObject, PartsUntouchedByTheOldestStepsStaySavedWhenTheyLeaveTheHistory) {
    SpriteObject object;
    loadEveryPart(object);
    const size_t kept = SpriteObject::MAX_HISTORY_STEPS + 10;
    for (size_t i = 0; i < kept; ++i) object.setFragment(0, 0, Piece(static_cast<int8_t>(i % 100 + 1), 5, 0, 0));
    EXPECT_LE(object.undoSteps(), SpriteObject::MAX_HISTORY_STEPS);
    // Only the mappings changed in the dropped steps; every other part still matches its loaded
    // state.
    EXPECT_TRUE(object.modified(ObjectPart::Mappings));
    EXPECT_FALSE(object.modified(ObjectPart::Palette));
    EXPECT_FALSE(object.modified(ObjectPart::Cues));
    EXPECT_FALSE(object.modified(ObjectPart::DplcArt));
    // The mappings' saved state left with the oldest steps: no undo reaches it.
    while (object.undo()) {
    }
    // The state right after loading left with the oldest steps, so even undoing everything leaves
    // the mappings unsaved.
    EXPECT_TRUE(object.modified(ObjectPart::Mappings));
}

}  // namespace
