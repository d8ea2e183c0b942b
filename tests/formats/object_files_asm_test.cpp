// The object-level assembly loads and saves with no console: other files given by their text
// or names, what a load found (warnings, a label another file may hold, cues written for
// another version), and the frames a save moved into new blocks.

#include "support/asm_fixtures.h"
#include "support/asm_quirk_fixtures.h"
#include "support/scratch_directory.h"

#include "common/file_reader.h"
#include "common/file_writer.h"
#include "formats/object_files.h"

namespace asm_test {
namespace {

// Writes the string's characters unchanged as the file's bytes, and reports only whether writeFile
// succeeded.
bool writeText(const std::string& name, const std::string& text) {
    return writeFile(name, std::vector<uint8_t>(text.begin(), text.end())).ok();
}

TEST(ObjectFilesAsm, OtherFilesLendTheirLabelsAndTheLoadSaysWhatItFound) {
    AsmTables tables;
    // Loaded on its own, the text fails, and the tables keep Frame_5004: a label the text refers
    // to but does not define.
    const Result<LoadedMappings> alone = mappingsFromAsm(QUIRK_SPLIT, "splash.asm", MappingFormat::S3, {}, &tables);
    ASSERT_FALSE(alone.ok());
    EXPECT_EQ(tables.labelElsewhere, "Frame_5004");

    const std::vector<AsmOtherFile> others = {{"splash2.asm", QUIRK_SPLIT_OTHER}};
    // The tables are reset before each load so that nothing from the previous load carries over;
    // the empty labelElsewhere checked below depends on this reset.
    tables = {};
    // With the second file's text given, frame 1 resolves to the label held there, and its first
    // piece's pattern word, 0x0008, comes from that file.
    const Result<LoadedMappings> loaded = mappingsFromAsm(QUIRK_SPLIT, "splash.asm", MappingFormat::S3, {}, &tables, others);
    ASSERT_TRUE(loaded.ok()) << loaded.reason();
    ASSERT_EQ(loaded->frames.size(), 2u);
    EXPECT_EQ(loaded->frames[1].label, "Frame_5004");
    EXPECT_EQ(loaded->frames[1].fragments[0].fields.pattern, 0x0008);
    EXPECT_TRUE(tables.labelElsewhere.empty());

    tables = {};
    // This text still loads, but it leaves one warning. The warning names the text's line and
    // quotes it, tabs included, then says the count word gives 1 piece while 2 rows follow.
    ASSERT_TRUE(mappingsFromAsm(QUIRK_SHORT_COUNT, "boss.asm", MappingFormat::S3, {}, &tables).ok());
    EXPECT_EQ(tables.warnings, (std::vector<std::string>{"line 7: \"\t\tdc.w 1\t; one piece read, two written\": the game "
                                                         "reads 1 piece here, but the rows below hold 2"}));

    tables = {};
    // Cues written for version 2 refuse to load as S3, and the tables record the version they were
    // written for; the same text then loads as S2.
    EXPECT_FALSE(cuesFromAsm(QUIRK_CUES_V2, "hero.asm", MappingFormat::S3, {}, &tables).ok());
    EXPECT_EQ(tables.writtenVersion, 2);
    EXPECT_TRUE(cuesFromAsm(QUIRK_CUES_V2, "hero.asm", MappingFormat::S2, {}, &tables).ok());
}

TEST(ObjectFilesAsm, FileLoadsReadTheOtherFilesAndSavesNameTheFramesTheyMoved) {
    scratch::ScratchDirectory dir;
    ASSERT_TRUE(writeText("splash.asm", QUIRK_SPLIT));
    ASSERT_TRUE(writeText("splash2.asm", QUIRK_SPLIT_OTHER));
    const std::vector<std::string> missing = {"none.asm"};
    // One unreadable other file fails the whole load, and the reason names that file rather than
    // splash.asm.
    EXPECT_EQ(loadMappingsAsmFile("splash.asm", MappingFormat::S3, {}, missing).reason(),
              "none.asm: no such file or directory");
    const std::vector<std::string> names = {"splash2.asm"};
    Result<LoadedMappings> loaded = loadMappingsAsmFile("splash.asm", MappingFormat::S3, {}, names);
    ASSERT_TRUE(loaded.ok()) << loaded.reason();

    SpriteObject object;
    object.load(std::move(*loaded));
    // Frame 1 came from splash2.asm. Changing its piece makes the save give the frame a new block
    // of its own in splash.asm and point its table entry there.
    object.setFragment(1, 0, Piece(-8, 5, 0x0009, -8));
    const Result<TableFile> file = mappingsFileBytes(object, object.origins().mappings);
    ASSERT_TRUE(file.ok()) << file.reason();
    ASSERT_EQ(file->movedFrames.size(), 1u);
    EXPECT_EQ(movedFrameNotes(*file),
              std::vector<std::string>{"frame 1 (Frame_5004) has no text of its own;\nit is written as the new block "
                                       "Frame_5006, its entry repointed"});

    // The save writes only splash.asm, with exactly the bytes mappingsFileBytes produced, and
    // gives the moved-frame note as its detail. It leaves splash2.asm as it was and clears the
    // modified flag.
    const std::vector<PartSave> saves = saveObject(object);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].outcome, PartSave::Outcome::Written);
    EXPECT_EQ(saves[0].detail, movedFrameNotes(*file)[0]);
    EXPECT_EQ(*readFile("splash.asm"), file->bytes);
    const auto other = readFile("splash2.asm");
    EXPECT_EQ(std::string(other->begin(), other->end()), QUIRK_SPLIT_OTHER);
    EXPECT_FALSE(object.modified());
}

}  // namespace
}  // namespace asm_test
