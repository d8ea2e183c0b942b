// One sprite object under one history, through the editor: unsaved changes known part by part
// (caption and quit guard), `save` writing every changed part back in its own form, undo and
// redo of every kind of change giving back the bytes every part saves as, and the DPLC art
// written with export_dplc_art.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/editor_test_support.h"
#include "common/file_reader.h"
#include "common/file_writer.h"
#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "imagefiles/png_file.h"
#include "support/scratch_directory.h"

namespace {

// Sonic 2 mappings in the macro form: two frames.
const std::string MAPPINGS =
    "Map_Hero:\tmappingsTable\n"
    "\tmappingsTableEntry.w\tMap_Hero_0\n"
    "\tmappingsTableEntry.w\tMap_Hero_1\n"
    "\n"
    "Map_Hero_0:\tspriteHeader\n"
    "\tspritePiece\t-8, -8, 2, 2, 0, 0, 0, 0, 0\n"
    "Map_Hero_0_End\n"
    "\n"
    "Map_Hero_1:\tspriteHeader\n"
    "\tspritePiece\t-4, -4, 1, 1, 0, 0, 0, 1, 0\n"
    "Map_Hero_1_End\n"
    "\n"
    "\teven\n";

// Their cue lists (version 2): frame 0 loads art tiles 0-3, frame 1 art tile 4.
const std::string CUES =
    "DPLC_Hero:\tmappingsTable\n"
    "\tmappingsTableEntry.w\tDPLC_Hero_0\n"
    "\tmappingsTableEntry.w\tDPLC_Hero_1\n"
    "\n"
    "DPLC_Hero_0:\tdplcHeader\n"
    "\tdplcEntry\t4, 0\n"
    "DPLC_Hero_0_End\n"
    "\n"
    "DPLC_Hero_1:\tdplcHeader\n"
    "\tdplcEntry\t1, 4\n"
    "DPLC_Hero_1_End\n"
    "\n"
    "\teven\n";

// Each character becomes one byte, so a file compares equal only if its bytes match the text
// exactly.
std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Five tiles, each a different pattern of colours 1-15.
std::vector<uint8_t> art() {
    std::vector<uint8_t> tiles;
    // Each tile is 32 bytes holding two 4-bit pixels per byte, so five tiles make 160 bytes. Both
    // nibbles fall in 1-15 and are never 0: for t = 1, k = 0 the high nibble is 2 and the low
    // nibble is 4, giving 0x24.
    for (int t = 0; t < 5; ++t)
        for (int k = 0; k < 32; ++k) tiles.push_back(static_cast<uint8_t>(((t + k) % 15 + 1) << 4 | ((t * 3 + k) % 15 + 1)));
    return tiles;
}

// The whole palette: 64 colour words.
std::vector<uint8_t> paletteWords() {
    std::vector<uint8_t> words;
    // 64 words of two bytes each make 128 bytes. The pattern repeats every 8 entries. For i = 3
    // the bytes are 0x06, then (4 * 2) << 4 | 2 = 0x82, since * binds before << and << binds
    // before |.
    for (int i = 0; i < 64; ++i) {
        words.push_back(static_cast<uint8_t>(i % 8 * 2));
        words.push_back(static_cast<uint8_t>((7 - i % 8) * 2 << 4 | 2));
    }
    return words;
}

// A 16 x 8 picture in palette line 2 (colours 32-47): a block with a hole.
std::vector<uint8_t> picture() {
    IndexedImage image(16, 8);
    // Each pixel is 32 + (x + y) % 16, which stays within 32-47; (3, 2) gives 37. Only (5, 3) is
    // colour 0. At 16 x 8 the picture covers two 8 x 8 tiles.
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x) image.setPixel(x, y, x == 5 && y == 3 ? 0 : 32 + (x + y) % 16);
    std::vector<Rgb> colours;
    // The PNG carries all 64 colours, although the pixels use only entries 0 and 32-47.
    for (int i = 0; i < 64; ++i) colours.push_back(Rgb{static_cast<uint8_t>(i * 4), 96, static_cast<uint8_t>(252 - i * 4)});
    return encodePng(image, colours);
}

std::vector<uint8_t> fileBytes(const std::string& name) {
    Result<std::vector<uint8_t>> bytes = readFile(name);
    // A file that cannot be read becomes an empty vector, so the comparisons fail instead of the
    // test stopping.
    return bytes ? *bytes : std::vector<uint8_t>{};
}

// These are the files that loadAll reads and `save` may write; sprite.png is only ever read.
const std::vector<std::string> FILES = {"map.asm", "dplc.asm", "art.nem", "pal.bin"};

std::map<std::string, std::vector<uint8_t>> filesNow() {
    std::map<std::string, std::vector<uint8_t>> files;
    // Each name maps to its current bytes, so comparing two snapshots with == checks every file's
    // name and contents.
    for (const std::string& name : FILES) files[name] = fileBytes(name);
    return files;
}

class EditorObject : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed write stops SetUp, and the test body does not run.
        ASSERT_TRUE(writeFile("map.asm", bytesOf(MAPPINGS)));
        ASSERT_TRUE(writeFile("dplc.asm", bytesOf(CUES)));
        ASSERT_TRUE(writeFile("art.nem", nemesisCompress(art())));
        ASSERT_TRUE(writeFile("pal.bin", paletteWords()));
        ASSERT_TRUE(writeFile("sprite.png", picture()));
        // This reaches the Editing state with the console output captured, which every d.run below
        // needs.
        d.start();
    }
    // Every part from its file: mappings, cues, the art the cues read, the palette.
    void loadAll() {
        // Cues come after the mappings they belong to, and the art comes after the cues that index
        // into it.
        d.run("load_mappings_asm_s2 map.asm");
        d.run("load_dplc_asm_s2 dplc.asm");
        d.run("dplc_art art.nem");
        d.run("palette_im pal.bin 0");
    }
    // Wraps the Result as a bool for ASSERT_TRUE; the `::` is needed because this member hides the
    // free function's name.
    static bool writeFile(const std::string& name, const std::vector<uint8_t>& bytes) { return ::writeFile(name, bytes).ok(); }
    std::string caption() {
        // The caption is read after a frame, so it reflects the state that frame saw.
        d.frame();
        return d.platform.caption;
    }

    scratch::ScratchDirectory dir;
    EditorDriver d;
};

TEST_F(EditorObject, ACueEditSurvivesSavingTheMappingsAndIsSavedBySave) {
    loadAll();
    EXPECT_FALSE(d->object->modified());  // loads leave nothing unsaved
    EXPECT_EQ(caption(), "Spritefold 3 Cobalt Edition - map.asm");
    d.run("frame 1");
    // The cue for frame 1 changes from 1 tile at art tile 4 to 1 tile at art tile 0.
    EXPECT_EQ(d.run("dplc_entry 0 1 0"), "cue 0 of frame 1: 1 tiles from art tile $000.\n\n");
    EXPECT_EQ(caption(), "Spritefold 3 Cobalt Edition - map.asm*");

    // Saving only the mappings clears that one part; the asterisk stays because the cues are still
    // unsaved.
    d.run("save_mappings_asm_s2 map.asm");
    EXPECT_EQ(fileBytes("map.asm"), bytesOf(MAPPINGS));  // unedited: written back as it was
    EXPECT_EQ(caption(), "Spritefold 3 Cobalt Edition - map.asm*");
    EXPECT_TRUE(d->object->modified(ObjectPart::Cues));
    EXPECT_FALSE(d->object->modified(ObjectPart::Mappings));

    d.output.clear();
    d.tap(DIK::ESCAPE);
    EXPECT_FALSE(d->quitPosted());
    EXPECT_EQ(d.output, "unsaved changes! press escape again to quit\nwithout saving.\n\n");

    // A bare `save` writes only the part still marked, and reports it by file.
    EXPECT_EQ(d.run("save"), "saved the cues into dplc.asm.\n\n");
    std::string edited = CUES;
    const std::string cue = "\tdplcEntry\t1, 4\n";
    // Only frame 1's entry reads "1, 4"; frame 0's reads "4, 0", so find hits the edited cue.
    edited.replace(edited.find(cue), cue.size(), "\tdplcEntry\t1, 0\n");
    EXPECT_EQ(fileBytes("dplc.asm"), bytesOf(edited));
    EXPECT_EQ(caption(), "Spritefold 3 Cobalt Edition - map.asm");
    EXPECT_EQ(d.run("save"), "nothing to save: no unsaved changes.\n\n");
    d.frame();
    d.tap(DIK::ESCAPE);
    // With no unsaved changes left, a single escape posts the quit.
    EXPECT_TRUE(d->quitPosted());
}

TEST_F(EditorObject, UndoingBackToTheSavedStateClearsTheMark) {
    loadAll();
    d.run("frame 1");
    d.run("dplc_entry 0 1 0");
    EXPECT_TRUE(d->object->modified());
    // Undo lands on the loaded state, so the part marks clear with no save at all.
    d.run("undo");
    EXPECT_FALSE(d->object->modified());
    EXPECT_EQ(caption(), "Spritefold 3 Cobalt Edition - map.asm");
    d.run("redo");
    EXPECT_TRUE(d->object->modified(ObjectPart::Cues));
}

// Each kind of change: saved, undone and saved (every file as it was), redone and saved (as
// after the change). Undo and redo bring back every part a step changed.
TEST_F(EditorObject, UndoAndRedoOfEveryKindOfChangeGiveBackTheSavedBytes) {
    struct Case {
        const char* name;
        std::function<void(EditorDriver&)> change;
        std::vector<std::string> changed;  // the files the change alters
    };
    // Only the mapping case selects frame 1 first. Importing a sprite touches all four parts, so
    // every file is expected to change.
    const Case cases[] = {
        {"mapping",
         [](EditorDriver& e) {
             e.run("frame 1");
             e.edit([](Piece& p) { p.x = 12; });
         },
         {"map.asm"}},
        {"cue", [](EditorDriver& e) { e.run("dplc_entry 0 2 3"); }, {"dplc.asm"}},
        {"art", [](EditorDriver& e) { e.run("import_sprite sprite.png"); }, {"map.asm", "dplc.asm", "art.nem", "pal.bin"}},
        {"palette", [](EditorDriver& e) { e.run("clear_palette"); }, {"pal.bin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the original files, because the previous case's saves rewrote
        // them.
        for (const std::string& name : FILES) ASSERT_TRUE(writeFile(name, name == "map.asm"    ? bytesOf(MAPPINGS)
                                                                          : name == "dplc.asm" ? bytesOf(CUES)
                                                                          : name == "art.nem"  ? nemesisCompress(art())
                                                                                               : paletteWords()));
        // A fresh driver gives each case an empty history apart from its own loads.
        EditorDriver e;
        e.start();
        e.run("load_mappings_asm_s2 map.asm");
        e.run("load_dplc_asm_s2 dplc.asm");
        e.run("dplc_art art.nem");
        e.run("palette_im pal.bin 0");
        // Loading writes nothing, so this snapshot is the unedited input.
        const auto original = filesNow();
        c.change(e);
        e.run("save");
        const auto changed = filesNow();
        for (const std::string& name : FILES) {
            // The check runs in both directions: a listed file must differ, and an unlisted one
            // must stay byte-identical.
            const bool expected = std::find(c.changed.begin(), c.changed.end(), name) != c.changed.end();
            EXPECT_EQ(changed.at(name) != original.at(name), expected) << name;
        }
        EXPECT_FALSE(e->object->modified());
        e.run("undo");
        e.run("save");
        // Undo then save must reproduce every original byte, the Nemesis-compressed art.nem
        // included.
        EXPECT_EQ(filesNow(), original);
        e.run("redo");
        e.run("save");
        EXPECT_EQ(filesNow(), changed);
        EXPECT_FALSE(e->object->modified());
    }
}

TEST_F(EditorObject, UndoOfImportSpriteTakesBackFrameArtCuesAndColoursTogether) {
    loadAll();
    const GenesisPalette colours = d->object->palette();
    const TileArt artBefore = d->object->dplcArt();
    const std::vector<StoredCues> cuesBefore = d->object->dplcLists();
    // rfind(prefix, 0) == 0 is a starts-with test on the printed text.
    ASSERT_EQ(d.run("import_sprite sprite.png").rfind("palette line 2 took the image's colours.\n", 0), 0u);
    // The import adds one frame to the two loaded ones.
    EXPECT_EQ(d->mappings().frameCount, 3);
    EXPECT_GT(d->object->dplcArt().tileCount, artBefore.tileCount);
    EXPECT_NE(d->object->palette(), colours);
    EXPECT_EQ(d->displayFrame()->palette[33], d->object->palette()[33]);  // the display shows them

    EXPECT_EQ(d.run("undo"), "undone: imported sprite.png as frame 1.\n\n");
    EXPECT_EQ(d->mappings().frameCount, 2);
    EXPECT_EQ(d->object->dplcArt().bytes, artBefore.bytes);
    EXPECT_EQ(d->object->dplcArt().tileCount, artBefore.tileCount);
    EXPECT_EQ(d->object->palette(), colours);
    EXPECT_EQ(d->displayFrame()->palette[33], colours[33]);
    const std::vector<StoredCues> cuesAfter = d->object->dplcLists();
    ASSERT_EQ(cuesAfter.size(), cuesBefore.size());
    // Only the cues member of each list is compared, with the index named on failure.
    for (size_t i = 0; i < cuesAfter.size(); ++i) EXPECT_EQ(cuesAfter[i].cues, cuesBefore[i].cues) << i;
    EXPECT_FALSE(d->object->modified());
}

TEST_F(EditorObject, SaveNamesWhatCameFromNoFileOrFromInsideAnother) {
    d.run("create_mappings_s2");
    d.run("import_sprite sprite.png");
    EXPECT_EQ(d.run("save"),
              "not saved: the mappings came from no file;\nuse save_mappings_s2 FILE or save_mappings_asm_s2 FILE.\n"
              "not saved: art tiles 0-1 came from no file;\nuse export_pattern FILE.\n"
              "not saved: palette entries 32-47 came from no file;\nuse palette_ex FILE 32 16.\n\n");
    // One failure is counted for the whole save, not one per refused part.
    EXPECT_EQ(d->console->failureCount(), 1u);
    EXPECT_TRUE(d->object->modified());

    // The art saved where `save` cannot, then the rest by hand: nothing left.
    d.run("export_pattern hero.bin");
    d.run("save_mappings_s2 hero.map");
    // Writing all 64 entries also covers the 32-47 that `save` refused.
    d.run("palette_ex hero.pal 0 64");
    EXPECT_EQ(d.run("save"), "nothing to save: no unsaved changes.\n\n");

    // A palette record inside a ROM image is not written back.
    std::vector<uint8_t> rom(0x40, 0);
    const uint8_t record[8] = {0, 0, 0, 0x20, 0, 0, 0, 0x07};  // 16 colours from 0x20 into entry 0
    std::copy(std::begin(record), std::end(record), rom.begin());
    ASSERT_TRUE(writeFile("rom.bin", rom));
    // Loading from the ROM image leaves the palette unmarked, like any other load.
    d.run("rom_palette rom.bin 0");
    EXPECT_FALSE(d->object->modified(ObjectPart::Palette));
    d.run("clear_palette");
    // Entries 0-15 now come from rom.bin and the other 48 from hero.pal, which palette_ex made
    // their source. Each source is refused separately, with its own range.
    EXPECT_EQ(d.run("save"),
              "not saved: palette entries 0-15 came from inside\nrom.bin, which a save cannot\nwrite back; use palette_ex FILE 0 16.\n"
              "not saved: palette entries 16-63 came from inside\nhero.pal, which a save cannot\nwrite back; use palette_ex FILE 16 48.\n\n");
}

TEST_F(EditorObject, ExportDplcArtWritesEveryFormatAndBecomesTheArtsFile) {
    loadAll();
    d.run("import_sprite sprite.png");
    const std::vector<uint8_t> tiles = d->object->dplcArt().bytes;
    struct Case {
        std::string line;
        std::string file;
        std::vector<uint8_t> bytes;
        const char* format;
    };
    const Case cases[] = {
        {"export_dplc_art out.bin", "out.bin", tiles, "raw"},
        {"export_dplc_art out.nem", "out.nem", nemesisCompress(tiles), "nemesis"},
        {"export_dplc_art out.kos", "out.kos", kosinskiCompress(tiles), "kosinski"},
        {"export_dplc_art out.kosm", "out.kosm", kosinskiModuledCompress(tiles), "kosinski moduled"},
        {"export_dplc_art out.dat kosinski", "out.dat", kosinskiCompress(tiles), "kosinski"},
        {"export_dplc_art out.nem raw", "out.nem", tiles, "raw"},
    };
    for (const Case& c : cases) {
        // Each tile is 32 bytes, so the count printed is bytes / 32.
        EXPECT_EQ(d.run(c.line), "dplc art saved into " + c.file + ":\n" + std::to_string(tiles.size() / 32) + " tiles, " +
                                     c.format + ", " + std::to_string(c.bytes.size()) + " bytes.\n\n")
            << c.line;
        EXPECT_EQ(fileBytes(c.file), c.bytes) << c.line;
    }
    EXPECT_FALSE(d->object->modified(ObjectPart::DplcArt));
    EXPECT_EQ(d->object->origins().dplcArt.size(), 1u);
    // Only the last export becomes the art's single origin.
    EXPECT_EQ(d->object->origins().dplcArt[0].fileName, "out.nem");

    // The written art loads back as the same tiles; an empty art is refused.
    EditorDriver fresh;
    fresh.start();
    // Reading the Kosinski-moduled export back yields the same tiles.
    fresh.run("dplc_art out.kosm");
    EXPECT_EQ(fresh->object->dplcArt().bytes, tiles);
    // The art is loaded, so it is the missing file name that prints the usage line.
    EXPECT_EQ(fresh.run("export_dplc_art"), "use:\nexport_dplc_art [filename] raw/nemesis/kosinski/kosm best.\n\n");
    EditorDriver empty;
    empty.start();
    EXPECT_EQ(empty.run("export_dplc_art none.bin"), "error:\nthe dplc art holds no tiles.\n\n");
}

}  // namespace
