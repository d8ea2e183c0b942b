// Loading and saving object parts with no console: reasons that name the file, origins that
// say whether a part can go back to its file, and saveObject writing each changed part in
// its own form.

#include <gtest/gtest.h>

#include "common/file_reader.h"
#include "common/file_writer.h"
#include "compression/kosinski.h"
#include "formats/mappings_layout.h"
#include "formats/object_files.h"
#include "support/mappings_harness.h"
#include "support/scratch_directory.h"

namespace {

using mappings_test::hexBytes;

// S2: a table of two entries, a frame of one piece, an empty frame.
const std::vector<uint8_t> S2_FILE = hexBytes("0004 000E  0001 F8 05 0010 0008 FFF8  0000");

// Returns an empty vector when the file cannot be read, so a comparison with expected bytes fails
// instead of dereferencing a failed Result.
std::vector<uint8_t> bytesOf(const std::string& name) {
    Result<std::vector<uint8_t>> bytes = readFile(name);
    return bytes ? *bytes : std::vector<uint8_t>{};
}

TEST(ObjectFiles, LoadsSayWhyWithTheFileName) {
    scratch::ScratchDirectory dir;
    ASSERT_TRUE(writeFile("obj.map", S2_FILE));
    // The first table entry, 4, points at the end of this four-byte file, so no frame can be read
    // from it.
    ASSERT_TRUE(writeFile("short.map", hexBytes("0004 0002")));
    // At offset 0 of a file holding just the table, the origin is the whole file and is not
    // assembly text.
    const Result<LoadedMappings> loaded = loadMappingsFile("obj.map", 0, MappingFormat::S2);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->frames.size(), 2u);
    EXPECT_EQ(loaded->origin.fileName, "obj.map");
    EXPECT_TRUE(loaded->origin.wholeFile);
    EXPECT_FALSE(loaded->origin.assembly);

    EXPECT_EQ(loadMappingsFile("none.map", 0, MappingFormat::S2).reason(), "none.map: no such file or directory");
    // Only the prefix is checked: the reason must begin with the file name and a colon, whatever
    // follows.
    EXPECT_EQ(loadMappingsFile("short.map", 0, MappingFormat::S2).reason().rfind("short.map: ", 0), 0u);

    // The same table inside a larger file is no file of its own.
    std::vector<uint8_t> rom(16, 0xEE);
    // Sixteen filler bytes come first, so the same table starts at offset 16 of rom.bin.
    rom.insert(rom.end(), S2_FILE.begin(), S2_FILE.end());
    ASSERT_TRUE(writeFile("rom.bin", rom));
    const Result<LoadedMappings> inside = loadMappingsFile("rom.bin", 16, MappingFormat::S2);
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->origin.offset, 16);
    EXPECT_FALSE(inside->origin.wholeFile);
}

TEST(ObjectFiles, SaveWritesOnlyChangedPartsInTheirFormsAndOnlyWhereTheyCameFrom) {
    scratch::ScratchDirectory dir;
    ASSERT_TRUE(writeFile("obj.map", S2_FILE));
    const std::vector<uint8_t> tiles(3 * 32, 0x5A);
    // The art file holds three 32-byte tiles of 0x5A, Kosinski-compressed.
    ASSERT_TRUE(writeFile("art.kos", kosinskiCompress(tiles)));
    SpriteObject object;
    object.load(*loadMappingsFile("obj.map", 0, MappingFormat::S2));
    // Art taken in through change under the name "art" still leaves nothing to save, as the empty
    // result below shows.
    object.change(ObjectChange{*loadArtFile("art.kos", 0, TileFormat::Kosinski, BANK_TILES), {}, {}, "art"});
    EXPECT_TRUE(saveObject(object).empty());  // nothing changed, nothing written

    // The new piece differs only in its pattern word, 0x0010 becoming 0x0011, so the written table
    // keeps both offsets and every other byte.
    object.setFragment(0, 0, Piece(-8, 5, 0x0011, -8));
    std::vector<uint8_t> more = tiles;
    // This is the expected art: the three old tiles plus a fourth tile of 0x33, which the change
    // below writes as tile 3.
    more.resize(4 * 32, 0x33);
    object.change(ObjectChange{ArtWrite{3, std::vector<uint8_t>(32, 0x33), 4, {}}, {}, {}, "tile"});
    // There is one entry per changed part, mappings before tiles, and the art is recompressed into
    // the file it came from.
    const std::vector<PartSave> saves = saveObject(object);
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].part, ObjectPart::Mappings);
    EXPECT_EQ(saves[0].outcome, PartSave::Outcome::Written);
    EXPECT_EQ(saves[1].part, ObjectPart::Tiles);
    EXPECT_EQ(saves[1].fileName, "art.kos");
    EXPECT_EQ(bytesOf("obj.map"), hexBytes("0004 000E  0001 F8 05 0011 0008 FFF8  0000"));
    EXPECT_EQ(bytesOf("art.kos"), kosinskiCompress(more));
    // Once both parts are written, the object reports nothing modified.
    EXPECT_FALSE(object.modified());

    // A table read out of a ROM image is never written over it.
    std::vector<uint8_t> rom(16, 0xEE);
    rom.insert(rom.end(), S2_FILE.begin(), S2_FILE.end());
    ASSERT_TRUE(writeFile("rom.bin", rom));
    SpriteObject fromRom;
    fromRom.load(*loadMappingsFile("rom.bin", 16, MappingFormat::S2));
    // Disabling a frame marks the mappings changed, yet this table sits at offset 16 inside
    // rom.bin rather than in a file of its own.
    fromRom.setDisabled(0, true);
    const std::vector<PartSave> refused = saveObject(fromRom);
    ASSERT_EQ(refused.size(), 1u);
    // The save refuses with NotInPlace, rom.bin keeps every byte, and the change stays pending on
    // the object.
    EXPECT_EQ(refused[0].outcome, PartSave::Outcome::NotInPlace);
    EXPECT_EQ(bytesOf("rom.bin"), rom);
    EXPECT_TRUE(fromRom.modified());
}

TEST(ObjectFiles, MappingsAndCuesFromOneFileAreNotWrittenOverEachOther) {
    scratch::ScratchDirectory dir;
    ASSERT_TRUE(writeFile("both.bin", S2_FILE));
    SpriteObject object;
    object.load(*loadMappingsFile("both.bin", 0, MappingFormat::S2));
    LoadedDplc cues;
    // Two stored cue lists, one for each frame of the loaded table.
    cues.frames = {StoredCues{{DplcEntry{1, 0}}, {}, -1}, StoredCues{{DplcEntry{1, 1}}, {}, -1}};
    // The cues claim the mappings' own origin: both.bin at offset 0.
    cues.origin = object.origins().mappings;
    object.loadDplc(std::move(cues));
    object.setDisabled(0, true);
    const std::vector<PartSave> saves = saveObject(object);
    ASSERT_EQ(saves.size(), 1u);
    // Both parts share one file, so the save fails with this detail. both.bin is left untouched,
    // and the mappings stay modified.
    EXPECT_EQ(saves[0].outcome, PartSave::Outcome::Failed);
    EXPECT_EQ(saves[0].detail, "the mappings and the cues came from this one file;\nsave them into files of their own");
    EXPECT_EQ(bytesOf("both.bin"), S2_FILE);
    EXPECT_TRUE(object.modified(ObjectPart::Mappings));
}

}  // namespace
