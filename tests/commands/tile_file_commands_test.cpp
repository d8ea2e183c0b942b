/*
 * Drives the import_pattern, export_pattern and bmp_pattern_to_bitmap console commands through a
 * CommandRunner, checking the exact console text and also what the commands leave behind. The
 * fixture gives all 256 display palette entries distinct colours and registers each command so it
 * runs inside sync.around over the bank and display. It also has helpers that generate tile bytes,
 * load them straight into the bank and compare bank tiles with the hex rows those bytes should
 * give. Each test writes its input files by relative name, runs command lines, then checks the
 * output, bank.tileCount, tile rows and the ScratchDirectory listing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "compression/nemesis_best.h"
#include "support/object_sync.h"
#include "support/patterns_test_support.h"
#include "commands/tile_file_commands.h"
#include "formats/tile_files.h"

namespace {

using namespace patterns_test;

// Prefix that every raw (uncompressed) import prints before the load message; compressed imports
// print only the loaded(...) text.
const std::string kNotCompressed = "pattern is not compressed.\nloads pattern as uncompressed!\n\n";
const std::string kLoaded = "pattern loaded from genesis tile format.\n\n";

// The load message and the line naming what was read.
std::string loaded(int tiles, const std::string& format) {
    // Example: loaded(3, "raw") is kLoaded followed by "3 tiles, raw.\n\n".
    return kLoaded + std::to_string(tiles) + " tiles, " + format + ".\n\n";
}

// Tile data whose byte i is (i * 37 + 11) mod 256, with the first two bytes 0 so that it
// never looks like compressed data with tiles in it.
std::vector<uint8_t> tileData(size_t size) {
    std::vector<uint8_t> bytes(size);
    // The uint8_t cast does the mod 256 wrap: byte 2 is 85 (0x55), while byte 7 is 270, stored as
    // 14 (0x0e).
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    if (size > 0) bytes[0] = 0;
    if (size > 1) bytes[1] = 0;
    return bytes;
}

// Tile t of uncompressed data as the eight rows of hex digits it should show.
std::vector<std::string> rowsOfData(const std::vector<uint8_t>& data, size_t t) {
    std::vector<std::string> rows;
    for (size_t r = 0; r < 8; ++r) {
        std::string row;
        for (size_t b = 0; b < 4; ++b) {
            // A tile is 32 bytes, four bytes to each of its eight rows, so row r of tile t starts
            // at byte 32t+4r; tile 1 row 2 starts at byte 40.
            const uint8_t byte = data[32 * t + 4 * r + b];
            // The high nibble is written first, so each byte gives two adjacent pixels with the
            // left one in the high nibble; byte 14 gives "0e".
            row += "0123456789abcdef"[byte >> 4];
            row += "0123456789abcdef"[byte & 15];
        }
        rows.push_back(row);
    }
    return rows;
}

class TileFileCommands : public ::testing::Test {
protected:
    TileFileCommands() : bank(filledBank()) {
        // Distinct entries let the sheet test check that palette entry 64 keeps its own colour in
        // the written bitmap.
        for (int i = 0; i < 256; ++i) display.setColor(i, distinctColor(i).red, distinctColor(i).green, distinctColor(i).blue);
        canvas.create(SCREEN_WIDTH, SCREEN_HEIGHT);
        // Each command receives the SpriteObject that sync.around makes from bank and display, and
        // the tests then read the results from bank itself.
        runner.add("import_pattern", [this](CommandArgs& a, Console& c) {
            sync.around(bank, display, [&](SpriteObject& o) { importPatternCommand(o, a, c); });
        });
        runner.add("export_pattern", [this](CommandArgs& a, Console& c) {
            sync.around(bank, display, [&](SpriteObject& o) { exportPatternCommand(o, a, c); });
        });
        runner.add("bmp_pattern_to_bitmap", [this](CommandArgs& a, Console& c) {
            sync.around(bank, display, [&](SpriteObject& o) { bmpPatternToBitmapCommand(o, display, a, c); });
        });
    }

    // Loads count tiles of generated data straight into the bank.
    std::vector<uint8_t> loadTiles(int count) {
        std::vector<uint8_t> data = tileData(static_cast<size_t>(count) * 32);
        storeTiles(data, count, bank);
        // The count is set as well so that export and sheet commands see count tiles selected;
        // with a count of 0 both refuse.
        bank.tileCount = count;
        return data;
    }

    void expectTilesFromData(const std::vector<uint8_t>& data, int count) {
        // ASSERT stops at the first wrong tile, so one bad import does not report a failure for
        // every tile after it.
        for (int t = 0; t < count; ++t) ASSERT_EQ(tileRows(bank, t), rowsOfData(data, static_cast<size_t>(t))) << "tile " << t;
        // The slot just past the last loaded tile must still be all 'f'. This proves the command
        // wrote no more than count tiles.
        EXPECT_EQ(tileRows(bank, count), uniformTile('f')) << "tile " << count;
    }

    ScratchDirectory dir;
    DisplayFrame display;
    PatternBank bank;
    ObjectSync sync;
    IndexedImage canvas;
    CommandRunner runner;
};

// With no file name, each command prints its usage line and does nothing else: the count stays 3
// and no file appears.
TEST_F(TileFileCommands, TooFewArgumentsPrintUsage) {
    bank.tileCount = 3;
    EXPECT_EQ(runner.run("import_pattern"), "use:\nimport_pattern [filename.cmp] offset.\n\n");
    EXPECT_EQ(runner.run("export_pattern"), "use:\nsave_pattern [filename.tlp].\n\n");
    EXPECT_EQ(runner.run("bmp_pattern_to_bitmap"), "use:\nbmp_pattern_to_bitmap [filename.bmp].\n\n");
    EXPECT_EQ(bank.tileCount, 3);
    EXPECT_TRUE(dir.entries().empty());
}

TEST_F(TileFileCommands, UncompressedImportTakesWholeTiles) {
    struct Case {
        size_t size;
        const char* line;
        size_t skipped;  // bytes before the tiles
        int tiles;
    };
    // With 100 bytes there are 3 whole tiles and the last 4 bytes are dropped; 31 bytes give 0
    // tiles. With offset 5, 69 bytes leave 64, which is 2 tiles. The offset "0x5" reads the same
    // as "5", and the extra word "more" leaves the result unchanged.
    const Case cases[] = {
        {96, "import_pattern t.tlp", 0, 3},
        {100, "import_pattern t.tlp", 0, 3},
        {31, "import_pattern t.tlp", 0, 0},
        {69, "import_pattern t.tlp 5", 5, 2},
        {69, "import_pattern t.tlp 0x5 more", 5, 2},
    };
    for (const Case& c : cases) {
        bank.image.fill(15);
        bank.tileCount = 7;
        // Filler bytes of 0xEE stand before the data. The data's own zero first bytes sit at the
        // offset, so raw detection looks at the tiles and not at the filler.
        std::vector<uint8_t> file(std::min(c.skipped, c.size), 0xEE);
        const std::vector<uint8_t> data = tileData(c.size - file.size());
        file.insert(file.end(), data.begin(), data.end());
        writeBytes("t.tlp", file);
        EXPECT_EQ(runner.run(c.line), kNotCompressed + loaded(c.tiles, "raw")) << c.line;
        EXPECT_EQ(bank.tileCount, c.tiles) << c.line;
        // Past 2048 tiles the store cannot hold them all, so only the first and last slots would
        // be compared.
        if (c.tiles < 2048) {
            expectTilesFromData(data, c.tiles);
        } else {
            EXPECT_EQ(tileRows(bank, 0), rowsOfData(data, 0));
            EXPECT_EQ(tileRows(bank, 2047), rowsOfData(data, 2047));
        }
    }
}

TEST_F(TileFileCommands, TilesBeyondTheStoreAreNamed) {
    // 2585 whole tiles plus 5 leftover bytes; the raw import stops at 2048 tiles and names the
    // full count in a note.
    const std::vector<uint8_t> data = tileData(2585 * 32 + 5);
    writeBytes("big.tlp", data);
    EXPECT_EQ(runner.run("import_pattern big.tlp"),
              kNotCompressed + "only the first 2048 of 2585 tiles fit the tile store.\n" + loaded(2048, "raw"));
    EXPECT_EQ(bank.tileCount, 2048);
    EXPECT_EQ(tileRows(bank, 0), rowsOfData(data, 0));
    EXPECT_EQ(tileRows(bank, 2047), rowsOfData(data, 2047));
}

// An offset equal to the size (96) already counts as outside, a negative offset is refused, and an
// empty file fails even at the default offset 0; the count stays 7 in every case.
TEST_F(TileFileCommands, AnOffsetOutsideTheFileIsRefused) {
    writeBytes("t.tlp", tileData(96));
    writeBytes("empty.tlp", {});
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"import_pattern t.tlp 96", "error:\nt.tlp: offset 96 lies outside the file (96 bytes).\n\n"},
        {"import_pattern t.tlp 500", "error:\nt.tlp: offset 500 lies outside the file (96 bytes).\n\n"},
        {"import_pattern t.tlp -1", "error:\nt.tlp: offset -1 lies outside the file (96 bytes).\n\n"},
        {"import_pattern empty.tlp", "error:\nempty.tlp: offset 0 lies outside the file (0 bytes).\n\n"},
    };
    for (const auto& c : cases) {
        bank.tileCount = 7;
        EXPECT_EQ(runner.run(c.line), c.message);
        EXPECT_EQ(bank.tileCount, 7) << c.line;
    }
}

// A missing file gives an error, and the bank keeps both its count and its untouched tiles.
TEST_F(TileFileCommands, ImportOfAMissingFileSaysSoAndKeepsThePatterns) {
    bank.tileCount = 7;
    EXPECT_EQ(runner.run("import_pattern nothing.tlp"), "error:\nnothing.tlp: no such file or directory.\n\n");
    EXPECT_EQ(bank.tileCount, 7);
    EXPECT_EQ(tileRows(bank, 0), uniformTile('f'));
}

// The nemesis stream stands at offset 10 between ten 0xAB bytes and seven trailing 0xCD bytes; the
// import decodes from the offset and ignores what follows. tmp.tlp holds the user's own bytes,
// which must come through unchanged.
TEST_F(TileFileCommands, CompressedImportFromAnOffsetAndNoTemporaryFile) {
    const std::vector<uint8_t> data = tileData(5 * 32);
    std::vector<uint8_t> rom(10, 0xAB);
    const std::vector<uint8_t> packed = nemesisCompress(data);
    rom.insert(rom.end(), packed.begin(), packed.end());
    rom.insert(rom.end(), 7, 0xCD);
    writeBytes("rom.bin", rom);
    const std::vector<uint8_t> userFile = {'m', 'i', 'n', 'e'};
    writeBytes("tmp.tlp", userFile);

    EXPECT_EQ(runner.run("import_pattern rom.bin 10"), loaded(5, "nemesis"));
    EXPECT_EQ(bank.tileCount, 5);
    expectTilesFromData(data, 5);
    EXPECT_EQ(readBytes("tmp.tlp"), userFile);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"rom.bin", "tmp.tlp"}));

    // With tmp.tlp gone, a second import must not create it, so rom.bin is the only entry left.
    std::filesystem::remove("tmp.tlp");
    EXPECT_EQ(runner.run("import_pattern rom.bin 10"), loaded(5, "nemesis"));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"rom.bin"});
}

// Compressed imports are not capped. With 2050 tiles the count becomes 2050 and tiles 2048 and
// 2049 land in slots 0 and 1 (tile index mod 2048), while slot 2 still holds data tile 2.
TEST_F(TileFileCommands, CompressedCountIsNotCappedAndTilesWrap) {
    const std::vector<uint8_t> data = tileData(2050 * 32);
    writeBytes("big.cmp", nemesisCompress(data));
    EXPECT_EQ(runner.run("import_pattern big.cmp"),
              "warning: the data holds 2050 tiles; tiles\n2048 and on wrap round onto tiles 0 and on.\n" + loaded(2050, "nemesis"));
    EXPECT_EQ(bank.tileCount, 2050);
    EXPECT_EQ(tileRows(bank, 0), rowsOfData(data, 2048));
    EXPECT_EQ(tileRows(bank, 1), rowsOfData(data, 2049));
    EXPECT_EQ(tileRows(bank, 2), rowsOfData(data, 2));
}

// Export writes the raw tile bytes and a nemesis copy. The copy's name comes from
// compressedCopyName, and words separated by spaces are joined back into one name, as "two
// words.tlp" shows.
TEST_F(TileFileCommands, ExportWritesTheTileFileAndTheCompressedCopy) {
    const std::vector<uint8_t> data = loadTiles(37);
    EXPECT_EQ(runner.run("export_pattern tiles.tlp"),
              "pattern saved as genesis tile format into file tiles.tlp.\npattern compressed into file tiles.CMP.\n\n");
    EXPECT_EQ(readBytes("tiles.tlp"), data);
    EXPECT_EQ(readBytes("tiles.CMP"), nemesisCompress(data));

    EXPECT_EQ(runner.run("export_pattern my.tiles.tlp"),
              "pattern saved as genesis tile format into file my.tiles.tlp.\npattern compressed into file my.tiles.CMP.\n\n");
    EXPECT_EQ(runner.run("export_pattern plain"),
              "pattern saved as genesis tile format into file plain.\npattern compressed into file plain.CMP.\n\n");
    EXPECT_EQ(runner.run("export_pattern two words.tlp"),
              "pattern saved as genesis tile format into file two words.tlp.\n"
              "pattern compressed into file two words.CMP.\n\n");
    EXPECT_EQ(readBytes("two words.tlp"), data);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"my.tiles.CMP", "my.tiles.tlp", "plain", "plain.CMP", "tiles.CMP",
                                                       "tiles.tlp", "two words.CMP", "two words.tlp"}));
    // Only the file name's own extension is replaced: never a folder's, never a hidden name.
    const struct {
        const char* name;
        const char* copy;
    } names[] = {{"../up.tlp", "../up.CMP"}, {"art.v2/tiles", "art.v2/tiles.CMP"}, {".tiles", ".tiles.CMP"},
                 {"dir/.hidden", "dir/.hidden.CMP"}, {"a.b.c", "a.b.CMP"}, {"x.", "x.CMP"}};
    // Only the last extension is swapped, so "a.b.c" becomes "a.b.CMP". A trailing dot counts as
    // an empty extension ("x." becomes "x.CMP"). A name that starts with a dot, like ".tiles",
    // counts as having none.
    for (const auto& n : names) EXPECT_EQ(compressedCopyName(n.name), n.copy) << n.name;
}

TEST_F(TileFileCommands, ExportFormatWordsPickTheCopyAndItsName) {
    // Format words are case-insensitive and pick both the codec and the copy's extension: nemesis
    // and best give .CMP, kosinski gives .kos and kosm gives .kosm. A quoted name keeps the word
    // best as part of the name.
    const std::vector<uint8_t> data = loadTiles(37);
    const struct {
        const char* line;
        const char* tileFile;
        const char* copy;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"export_pattern a.tlp nemesis", "a.tlp", "a.CMP", nemesisCompress(data)},
        {"export_pattern b.tlp best", "b.tlp", "b.CMP", nemesisCompressBest(data)},
        {"export_pattern c.tlp NEMESIS Best", "c.tlp", "c.CMP", nemesisCompressBest(data)},
        {"export_pattern d.tlp kosinski", "d.tlp", "d.kos", kosinskiCompress(data)},
        {"export_pattern e.bin kosm", "e.bin", "e.kosm", kosinskiModuledCompress(data)},
        {"export_pattern two words kosm", "two words", "two words.kosm", kosinskiModuledCompress(data)},
        {"export_pattern \"q best.tlp\" kosinski", "q best.tlp", "q best.kos", kosinskiCompress(data)},
        // Only the last two words, format then best, are read; earlier ones stay in the name.
        {"export_pattern f best kosinski", "f best", "f best.kos", kosinskiCompress(data)},
        {"export_pattern g kosinski best", "g", "g.kos", kosinskiCompress(data)},
        {"export_pattern h best best", "h best", "h best.CMP", nemesisCompressBest(data)},
        {"export_pattern raw", "raw", "raw.CMP", nemesisCompress(data)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runner.run(c.line), std::string("pattern saved as genesis tile format into file ") + c.tileFile +
                                          ".\npattern compressed into file " + c.copy + ".\n\n")
            << c.line;
        EXPECT_EQ(readBytes(c.tileFile), data) << c.line;
        EXPECT_EQ(readBytes(c.copy), c.bytes) << c.line;
    }
    // Every copy imports back to the same tiles, by its name or by the word.
    const struct {
        const char* line;
        const char* format;
    } imports[] = {{"import_pattern d.kos", "kosinski"},
                   {"import_pattern e.kosm", "kosinski moduled"},
                   {"import_pattern b.CMP nemesis", "nemesis"},
                   {"import_pattern d.kos 0 kosinski", "kosinski"},
                   {"import_pattern e.kosm kosm", "kosinski moduled"}};
    // The codec is chosen by the copy's extension or by a word. The word may stand where the
    // offset would ("b.CMP nemesis") or come after an explicit offset ("d.kos 0 kosinski").
    for (const auto& [line, format] : imports) {
        // The slots are reset to 15 and the count to 0, so only the import can make the tiles
        // match again.
        bank.image.fill(15);
        bank.tileCount = 0;
        EXPECT_EQ(runner.run(line), loaded(37, format)) << line;
        EXPECT_EQ(bank.tileCount, 37) << line;
        expectTilesFromData(data, 37);
    }
    // The wrong word is refused, naming the file and the format.
    EXPECT_EQ(runner.run("import_pattern d.kos nemesis").substr(0, 34), "error:\nd.kos is not nemesis data: ");
    // "raw" reads the copy's bytes as tiles.
    EXPECT_EQ(runner.run("import_pattern d.kos raw"), kNotCompressed + loaded(static_cast<int>(readBytes("d.kos").size() / 32), "raw"));
}

// 2048 tiles are 65536 bytes, one over the 65535 limit: the tile file is still written, but the
// copy is refused and never created. 2047 tiles are 65504 bytes, which fits and decodes back to
// the same data.
TEST_F(TileFileCommands, KosinskiModuledHoldsAtMost65535Bytes) {
    loadTiles(2048);
    EXPECT_EQ(runner.run("export_pattern big.bin kosm"),
              "pattern saved as genesis tile format into file big.bin.\n"
              "error:\ntoo many patterns for the compressed copy:\nkosinski moduled holds 65535 bytes.\n\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.bin"});
    const std::vector<uint8_t> fits = loadTiles(2047);
    EXPECT_EQ(runner.run("export_pattern fits.bin kosm"),
              "pattern saved as genesis tile format into file fits.bin.\npattern compressed into file fits.kosm.\n\n");
    const auto decoded = kosinskiModuledDecompress(readBytes("fits.kosm"));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, fits);
}

// Round trip: the nemesis copy restores all 37 tiles into a bank cleared to 15 with a count of 0.
TEST_F(TileFileCommands, ExportThenImportOfTheCompressedCopyRestoresTheTiles) {
    const std::vector<uint8_t> data = loadTiles(37);
    runner.run("export_pattern tiles.tlp");
    bank.image.fill(15);
    bank.tileCount = 0;
    EXPECT_EQ(runner.run("import_pattern tiles.CMP"), loaded(37, "nemesis"));
    EXPECT_EQ(bank.tileCount, 37);
    expectTilesFromData(data, 37);
    // The tile file itself imports as uncompressed data (its first bytes are 0).
    bank.image.fill(15);
    EXPECT_EQ(runner.run("import_pattern tiles.tlp"), kNotCompressed + loaded(37, "raw"));
    EXPECT_EQ(bank.tileCount, 37);
    expectTilesFromData(data, 37);
}

// With no tiles selected, both export and sheet refuse and create nothing. When the tile file's
// own name is a folder, nothing is written. When only the copy's name is a folder, the tile file
// is still saved.
TEST_F(TileFileCommands, ExportRefusalsAndFailures) {
    EXPECT_EQ(runner.run("export_pattern tiles.tlp"), "error:\nplease select patterns for export.\n\n");
    EXPECT_EQ(runner.run("bmp_pattern_to_bitmap sheet.bmp"), "error:\nno patterns in vram selected.\n\n");
    EXPECT_TRUE(dir.entries().empty());

    const std::vector<uint8_t> data = loadTiles(3);
    // The tile file cannot be written: no compressed copy either.
    std::filesystem::create_directory("folder.tlp");
    EXPECT_EQ(runner.run("export_pattern folder.tlp"), "error:\nfolder.tlp is a folder.\n\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"folder.tlp"});
    // The copy cannot be written.
    std::filesystem::create_directory("busy.CMP");
    EXPECT_EQ(runner.run("export_pattern busy.tlp"),
              "pattern saved as genesis tile format into file busy.tlp.\nerror:\nbusy.CMP is a folder.\n\n");
    EXPECT_EQ(readBytes("busy.tlp"), data);
    // A tile file named like its own copy keeps the tile data.
    EXPECT_EQ(runner.run("export_pattern same.CMP"),
              "pattern saved as genesis tile format into file same.CMP.\n"
              "error:\nthe compressed copy would overwrite same.CMP.\n\n");
    EXPECT_EQ(readBytes("same.CMP"), data);
}

// With a count of 32768, the tile file still gets 32768 × 32 bytes, but the copy is refused as too
// many for its header and is never created.
TEST_F(TileFileCommands, TooManyTilesForTheCompressedHeader) {
    bank.tileCount = 32768;
    EXPECT_EQ(runner.run("export_pattern huge.tlp"),
              "pattern saved as genesis tile format into file huge.tlp.\n"
              "error:\ntoo many patterns for the compressed copy.\n\n");
    EXPECT_EQ(readBytes("huge.tlp").size(), 32768u * 32u);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"huge.tlp"});
}

TEST_F(TileFileCommands, SeventeenPatternsMakeATwoRowSheet) {
    // At 16 tiles to a sheet row, 17 tiles make a 128 × 16 sheet, and tile k sits at x = 8(k %
    // 16), y = 8(k / 16), so tile 16 starts at (0, 8).
    const std::vector<uint8_t> data = loadTiles(17);
    // The bank's source image starts as 8 × 8. Afterwards it must hold exactly the sheet's pixels,
    // which shows the command replaces it.
    bank.sourceImage = std::make_unique<IndexedImage>(8, 8);
    EXPECT_EQ(runner.run("bmp_pattern_to_bitmap sheet one.bmp"), "\npatterns successfully saved into sheet one.bmp.\n\n");
    const std::vector<uint8_t> file = readBytes("sheet one.bmp");
    const Result<BmpContents> sheet = parseBmp(file);
    ASSERT_TRUE(sheet);
    ASSERT_EQ(sheet->image.width, 128);
    ASSERT_EQ(sheet->image.height, 16);
    for (int k = 0; k < 17; ++k) {
        const std::vector<std::string> rows = rowsOfData(data, static_cast<size_t>(k));
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                // Hex digit c of row r is the pixel at column c, row r of the tile.
                const int expected = std::stoi(rows[static_cast<size_t>(r)].substr(static_cast<size_t>(c), 1), nullptr, 16);
                ASSERT_EQ(sheet->image.pixel(8 * (k % 16) + c, 8 * (k / 16) + r), expected) << "pattern " << k;
            }
    }
    // The rest of the second sheet row, x from 8 to 127, is filled with palette index 64.
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 128; ++x) ASSERT_EQ(sheet->image.pixel(x, y), 64) << x << "," << y;
    ASSERT_TRUE(bank.sourceImage);
    EXPECT_EQ(bank.sourceImage->pixels, sheet->image.pixels);
    // Entries 0-64 carry their colours, the rest black.
    EXPECT_EQ(file, encodeBmp(sheet->image, display.palette, BmpPaletteMode::GenesisColours));
    EXPECT_EQ(sheet->colors[64], distinctColor(64));
    EXPECT_EQ(sheet->colors[65], Rgb{});
}

TEST_F(TileFileCommands, TileSheetFailuresSayWhy) {
    std::filesystem::create_directory("taken.bmp");
    bank.tileCount = 1;
    EXPECT_EQ(runner.run("bmp_pattern_to_bitmap taken.bmp"), "error:\ntaken.bmp is a folder.\n\n");
    // A sheet taller than a bitmap can hold: 131,072 tiles make 65,536 rows of pixels.
    bank.tileCount = 131072;
    EXPECT_EQ(runner.run("bmp_pattern_to_bitmap tall.bmp"),
              "error:\nthe tile sheet would be 128 x 65536 pixels;\na bmp file holds at most 65535 rows.\n\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"taken.bmp"}));
}

}  // namespace
