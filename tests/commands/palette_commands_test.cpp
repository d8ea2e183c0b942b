/*
 * Tests the palette commands by running command lines through a CommandRunner and checking both
 * the printed text and the 256-entry DisplayFrame palette. Each command is wrapped so the
 * display's first 64 colours are pushed into a SpriteObject before it runs and pulled back after,
 * so results are read from the display. All entries start as kUntouched, so expectEntries can see
 * any write, including one past entry 63. Helpers build big-endian colour words and small ROM
 * images holding a pointer record. Files live in the scratch directory, whose entries some tests
 * list to prove nothing extra was created.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "video/color_word.h"
#include "commands/palette_commands.h"
#include "support/object_sync.h"
#include "support/patterns_test_support.h"

namespace {

using namespace patterns_test;

// Fill colour for every entry before each test; expectEntries treats an entry still holding it as
// never written.
const Rgb kUntouched{1, 2, 3};

class PaletteCommands : public ::testing::Test {
protected:
    PaletteCommands() {
        // All 256 entries are filled, not just the 64 shared with the object, so writes beyond
        // entry 63 also show.
        for (int i = 0; i < 256; ++i) display.setColor(i, kUntouched.red, kUntouched.green, kUntouched.blue);
        // rom_palette is the only command that is also handed the display itself; its tests expect
        // entries as high as 191 to change.
        runner.add("rom_palette", [this](CommandArgs& a, Console& c) { colours([&](SpriteObject& o) { romPaletteCommand(o, display, a, c); }); });
        runner.add("ram_palette", [this](CommandArgs& a, Console& c) { colours([&](SpriteObject& o) { ramPaletteCommand(o, a, c); }); });
        runner.add("palette_im", [this](CommandArgs& a, Console& c) { colours([&](SpriteObject& o) { paletteImportCommand(o, a, c); }); });
        runner.add("palette_ex", [this](CommandArgs& a, Console& c) { colours([&](SpriteObject& o) { paletteExportCommand(o, a, c); }); });
        // clear_palette takes no arguments, so the runner's output for it is empty.
        runner.add("clear_palette", [this](CommandArgs&, Console&) { colours([&](SpriteObject& o) { clearPaletteCommand(o); }); });
    }

    // A command on the object, the display's 64 colours put in before and taken back after.
    template <class Command>
    void colours(Command command) {
        sync.pushColours(display);
        command(sync.object);
        sync.pullColours(display);
    }

    // Entries first .. first + count - 1 hold the colours of the given words; all others are untouched.
    void expectEntries(int first, const std::vector<uint16_t>& words) {
        for (int i = 0; i < 256; ++i) {
            // k is the position within words; entries outside 0 .. size - 1 must still hold
            // kUntouched, so expectEntries(0, {}) asserts that nothing was written anywhere.
            const int k = i - first;
            const Rgb expected = k >= 0 && k < static_cast<int>(words.size()) ? colorWordToRgb(words[static_cast<size_t>(k)]) : kUntouched;
            // ASSERT stops at the first wrong entry instead of reporting up to 256 failures.
            ASSERT_EQ(display.getColor(i), expected) << "entry " << i;
        }
    }

    ScratchDirectory dir;
    DisplayFrame display;
    ObjectSync sync;
    CommandRunner runner;
};

// Distinct, never black, with a stray bit 12 that readers must ignore.
std::vector<uint16_t> sampleWords(int count) {
    std::vector<uint16_t> words;
    for (int k = 0; k < count; ++k) {
        // Red steps 0..14 with k, green moves every 8 values, and blue starts at 2 so the colour
        // is never black; e.g. k = 9 gives red 2, green 2, blue 2, word 0x1222. Words stay
        // distinct for every k below 128, the most any test asks for.
        const int red = (k % 8) * 2, green = ((k / 8) % 8) * 2, blue = (k / 64) * 2 + 2;
        // Blue goes in bits 8-11, green in 4-7, red in 0-3; each value is at most 14, so it fits
        // its four bits.
        words.push_back(static_cast<uint16_t>(0x1000 | blue << 8 | green << 4 | red));
    }
    return words;
}

// Words as big-endian bytes.
std::vector<uint8_t> bigEndian(const std::vector<uint16_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint16_t w : words) {
        // High byte first, e.g. 0x1222 becomes 0x12 then 0x22.
        bytes.push_back(static_cast<uint8_t>(w >> 8));
        bytes.push_back(static_cast<uint8_t>(w));
    }
    return bytes;
}

// A ROM with a pointer record at 0x10 (source 0x100) and the words at 0x100.
std::vector<uint8_t> romWithRecord(uint8_t destinationLow, uint8_t sizeLow, const std::vector<uint16_t>& words) {
    // 256 bytes of 0xFF put the words at 0x100, the source address the record names.
    std::vector<uint8_t> rom(0x100, 0xFF);
    // Bytes 2-3 hold 0x0100; destinationLow and sizeLow follow 0xC3 and 0xA5. As the cases below
    // show, the first entry is destinationLow / 2 and the count is (sizeLow + 1) * 2, capped at
    // 128.
    const uint8_t record[8] = {0x00, 0x00, 0x01, 0x00, 0xC3, destinationLow, 0xA5, sizeLow};
    std::copy(std::begin(record), std::end(record), rom.begin() + 0x10);
    const std::vector<uint8_t> data = bigEndian(words);
    // The file is 0x100 + 2 bytes per word, e.g. 288 bytes for 16 words.
    rom.insert(rom.end(), data.begin(), data.end());
    return rom;
}

TEST_F(PaletteCommands, TooFewArgumentsPrintUsage) {
    struct Case {
        const char* line;
        const char* usage;
    };
    // Each line is one argument short of what its command needs; the usage text comes back with no
    // palette write and no new file.
    const Case cases[] = {
        {"rom_palette rom.bin", "use:\nrom_palette [sonicrom.bin] [offset].\n\n"},
        {"ram_palette rom.bin 0 0", "use:\nram_palette [sonicrom.bin] [offset] [begin] [numpal].\n\n"},
        {"palette_im", "use:\npalette_im [rawpalette.dat] [begin].\n\n"},
        {"palette_ex pal.dat 0", "use:\npalette_ex [rawpalette.dat] [begin] [numpal].\n\n"},
    };
    // A real ROM is written, so the argument count is the only thing wrong with the rom_palette
    // and ram_palette lines.
    writeBytes("rom.bin", romWithRecord(0, 0x1F, sampleWords(64)));
    for (const Case& c : cases) EXPECT_EQ(runner.run(c.line), c.usage) << c.line;
    expectEntries(0, {});
    // Only the ROM written above exists, so palette_ex created nothing.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"rom.bin"});
}

TEST_F(PaletteCommands, RomPaletteFollowsThePointerRecord) {
    struct Case {
        uint8_t destinationLow;
        uint8_t sizeLow;
        int first;
        int count;
    };
    // Traced: 0x20 gives first entry 16 and size 0x07 gives 16 colours; 0x81 gives 64, its low bit
    // dropped; size 0x00 still gives 2 colours, and 0x3F or more gives 128.
    const Case cases[] = {
        {0x20, 0x07, 16, 16},   // palette line 1, whatever the high bytes hold
        {0x00, 0x1F, 0, 64},    // all four lines
        {0x00, 0x3F, 0, 128},   // 128 colours reach entry 127
        {0x00, 0xFF, 0, 128},   // capped at 128
        {0x81, 0x3F, 64, 128},  // begin 64 is accepted and reaches entry 191
        {0x41, 0x00, 32, 2},
    };
    const std::vector<uint16_t> words = sampleWords(128);
    for (const Case& c : cases) {
        // Reset for each case, because an earlier and larger load would leave colours where
        // expectEntries wants kUntouched.
        for (int i = 0; i < 256; ++i) display.setColor(i, kUntouched.red, kUntouched.green, kUntouched.blue);
        writeBytes("rom.bin", romWithRecord(c.destinationLow, c.sizeLow, words));
        // 0x10 is read as hex, the offset where romWithRecord puts the record.
        EXPECT_EQ(runner.run("rom_palette rom.bin 0x10"), "palette loaded from sonic rom.\n\n");
        expectEntries(c.first, std::vector<uint16_t>(words.begin(), words.begin() + c.count));
    }
}

TEST_F(PaletteCommands, RomPaletteRefusals) {
    // 0x82 / 2 = 65, one past the highest first entry that is accepted.
    writeBytes("rom.bin", romWithRecord(0x82, 0x07, sampleWords(16)));  // begin 65
    EXPECT_EQ(runner.run("rom_palette rom.bin 16"), "error:\nrom.bin: the palette record starts at entry 65, past entry 64.\n\n");
    writeBytes("rom.bin", romWithRecord(0x00, 0x07, sampleWords(16)));
    EXPECT_EQ(runner.run("rom_palette rom.bin -16"),  // before the file
              "error:\nrom.bin: the palette record at -16 does not lie in the file (288 bytes).\n\n");
    // 0x119 is 281, and the 8-byte record would need 289 bytes against the file's 288.
    EXPECT_EQ(runner.run("rom_palette rom.bin 0x119"),  // record runs 1 byte past the end
              "error:\nrom.bin: the palette record at 281 does not lie in the file (288 bytes).\n\n");
    EXPECT_EQ(runner.run("rom_palette missing.bin 16"), "error:\nmissing.bin: no such file or directory.\n\n");
    // None of the four refusals above changed the palette.
    expectEntries(0, {});
    // Octal offset 020 is 16: the record is found.
    EXPECT_EQ(runner.run("rom_palette rom.bin 020"), "palette loaded from sonic rom.\n\n");
    expectEntries(0, sampleWords(16));
}

// The record asks for 16 words at 0x100, but the file is cut to 277 bytes: 10 whole words and one
// lone byte. The lone byte counts as past the end, so entries 10 to 15 load as word 0 and the
// command still reports success.
TEST_F(PaletteCommands, RomPaletteWordsPastTheEndLoadBlack) {
    std::vector<uint8_t> rom = romWithRecord(0x00, 0x07, sampleWords(16));  // asks for 16
    rom.resize(0x100 + 2 * 10 + 1);                                         // 10 words and a half
    writeBytes("rom.bin", rom);
    EXPECT_EQ(runner.run("rom_palette rom.bin 16"), "palette loaded from sonic rom.\n\n");
    std::vector<uint16_t> expected = sampleWords(10);
    expected.resize(16, 0x0000);
    expectEntries(0, expected);
}

TEST_F(PaletteCommands, FileNameIsTheArgumentTextCutAtTheFirstSpaceOrQuoted) {
    // A quoted name may hold blanks and is taken without its quotes.
    EXPECT_EQ(runner.run("rom_palette \"q.bin\" 16"), "error:\nq.bin: no such file or directory.\n\n");
    expectEntries(0, {});
    // Destination 0x20 puts these 16 colours at entries 16 to 31.
    writeBytes("q r.bin", romWithRecord(0x20, 0x07, sampleWords(16)));
    EXPECT_EQ(runner.run("rom_palette \"q r.bin\" 16"), "palette loaded from sonic rom.\n\n");
    expectEntries(16, sampleWords(16));
    // The offset is still token 2, whatever follows it.
    writeBytes("a b.bin", romWithRecord(0x00, 0x07, sampleWords(16)));
    EXPECT_EQ(runner.run("rom_palette \"a b.bin\" 16 extra words"), "palette loaded from sonic rom.\n\n");
    const std::vector<uint16_t> once = sampleWords(16);
    std::vector<uint16_t> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    // Destination 0x00 rewrites entries 0 to 15, while 16 to 31 still hold the previous load, so
    // the same 16 words appear twice.
    expectEntries(0, twice);
}

TEST_F(PaletteCommands, RamPaletteLoadsWordsAtAnOffset) {
    // Six bytes of 0xAA come before the 64 words, giving 134 bytes, so offset 6 is the first word.
    std::vector<uint8_t> rom(6, 0xAA);
    const std::vector<uint16_t> words = sampleWords(64);
    const std::vector<uint8_t> data = bigEndian(words);
    rom.insert(rom.end(), data.begin(), data.end());
    writeBytes("rom.bin", rom);

    // Arguments are file, byte offset, first entry and count; from entry 60 only 4 of the 10 fit
    // below entry 64.
    EXPECT_EQ(runner.run("ram_palette rom.bin 6 60 10"), "rgb-palette loaded successfully.\n\n");
    expectEntries(60, std::vector<uint16_t>(words.begin(), words.begin() + 4));  // nothing past 63

    EXPECT_EQ(runner.run("ram_palette rom.bin 6 0 100"), "rgb-palette loaded successfully.\n\n");  // capped at 64
    expectEntries(0, words);

    // Past the end of the file the words load black: from offset 126 the file holds 4 words.
    EXPECT_EQ(runner.run("ram_palette rom.bin 126 0 8"), "rgb-palette loaded successfully.\n\n");
    // Bytes 126..133 give words 60 to 63 to entries 0 to 3, entries 4 to 7 load 0, and entries 8
    // to 63 keep words 8 to 63 from the full load before.
    std::vector<uint16_t> expected(words.begin() + 60, words.end());
    expected.resize(8, 0);
    expected.insert(expected.end(), words.begin() + 8, words.end());
    expectEntries(0, expected);
}

TEST_F(PaletteCommands, RamPaletteRefusals) {
    // A file holding only the words, so offset 0 is valid and each refusal comes from the other
    // argument.
    writeBytes("rom.bin", bigEndian(sampleWords(64)));
    const char* const beginOutOfRange = "error:\nthe first palette entry must be 0 to 63.\n\n";
    // First entries 64 and -1 are refused with the same message.
    EXPECT_EQ(runner.run("ram_palette rom.bin 0 64 4"), beginOutOfRange);
    EXPECT_EQ(runner.run("ram_palette rom.bin 0 -1 4"), beginOutOfRange);
    EXPECT_EQ(runner.run("ram_palette rom.bin -2 0 4"), "error:\nthe offset must not be negative.\n\n");
    EXPECT_EQ(runner.run("ram_palette nothing.bin 0 0 4"), "error:\nnothing.bin: no such file or directory.\n\n");
    expectEntries(0, {});
    // A count of 0 or below loads nothing but still reports.
    EXPECT_EQ(runner.run("ram_palette rom.bin 0 0 -3"), "rgb-palette loaded successfully.\n\n");
    expectEntries(0, {});
}

TEST_F(PaletteCommands, PaletteImportCountsWordsRead) {
    const std::vector<uint16_t> words = sampleWords(64);
    writeBytes("full.dat", bigEndian(words));
    // Starting at entry 60 leaves room for 4 entries, so 4 of the 64 words are read, and that
    // count is printed.
    EXPECT_EQ(runner.run("palette_im full.dat 60"), "4 number of palette entries\nimported successfully.\n\n");
    expectEntries(60, std::vector<uint16_t>(words.begin(), words.begin() + 4));

    std::vector<uint8_t> seven = bigEndian(sampleWords(4));
    // Seven bytes make three whole words plus a lone byte, which is not counted.
    seven.resize(7);
    writeBytes("seven.dat", seven);
    // Reset so that entries 60 to 63 from the first import do not look written.
    for (int i = 0; i < 256; ++i) display.setColor(i, kUntouched.red, kUntouched.green, kUntouched.blue);
    EXPECT_EQ(runner.run("palette_im seven.dat 0"), "3 number of palette entries\nimported successfully.\n\n");
    expectEntries(0, sampleWords(3));

    // At most 64 words are read, however long the file.
    std::vector<uint16_t> many = sampleWords(64);
    // 36 extra words follow the 64 that are read.
    many.resize(100, 0x0EEE);
    writeBytes("long.dat", bigEndian(many));
    EXPECT_EQ(runner.run("palette_im long.dat 0"), "64 number of palette entries\nimported successfully.\n\n");
    expectEntries(0, words);

    writeBytes("empty.dat", {});
    // An empty file is not an error; zero words are counted.
    EXPECT_EQ(runner.run("palette_im empty.dat 0"), "0 number of palette entries\nimported successfully.\n\n");
}

TEST_F(PaletteCommands, PaletteImportRefusals) {
    writeBytes("full.dat", bigEndian(sampleWords(64)));
    // 0x40 is read as hex, so it is refused just like 64.
    for (const char* line : {"palette_im full.dat 64", "palette_im full.dat 0x40", "palette_im full.dat -1"}) {
        EXPECT_EQ(runner.run(line), "error:\nthe first palette entry must be 0 to 63.\n\n") << line;
    }
    EXPECT_EQ(runner.run("palette_im none.dat 0"), "error:\nnone.dat: no such file or directory.\n\n");
    // None of the refusals touched the palette.
    expectEntries(0, {});
}

TEST_F(PaletteCommands, PaletteExportRepeatsEntry63PastTheEnd) {
    // Only entries 0 to 63 are set; the exported words come from these.
    for (int i = 0; i < 64; ++i) display.setColor(i, i * 4, 255 - i * 4, i * 2);
    EXPECT_EQ(runner.run("palette_ex out.dat 60 10"), "rgb-palette exported successfully.\n\n");
    std::vector<uint16_t> expected;
    // Asking for 10 entries from 60 runs past entry 63, so the expected words use entry 63 for
    // positions 64 to 69.
    for (int i = 60; i < 70; ++i) expected.push_back(rgbToColorWord(display.getColor(std::min(i, 63))));
    const std::vector<uint8_t> bytes = readBytes("out.dat");
    // 10 words of 2 bytes each.
    EXPECT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes, bigEndian(expected));
    // The word of entry 63 (252, 3, 126): 0x0E, 0x00, 0x06 -> 0x060E.
    EXPECT_EQ(bytes[18], 0x06);
    EXPECT_EQ(bytes[19], 0x0E);
}

TEST_F(PaletteCommands, PaletteExportCountsOfZeroAndBelowWriteAnEmptyFile) {
    for (const char* line : {"palette_ex zero.dat 0 0", "palette_ex minus.dat 5 -4"}) {
        EXPECT_EQ(runner.run(line), "rgb-palette exported successfully.\n\n") << line;
    }
    // A count of 0 or below still creates the file, empty.
    EXPECT_TRUE(readBytes("zero.dat").empty());
    EXPECT_TRUE(readBytes("minus.dat").empty());
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"minus.dat", "zero.dat"}));
    // At most 64 words.
    EXPECT_EQ(runner.run("palette_ex all.dat 0 1000"), "rgb-palette exported successfully.\n\n");
    // 1000 is cut to 64 words, 2 bytes each.
    EXPECT_EQ(readBytes("all.dat").size(), 128u);
}

TEST_F(PaletteCommands, RefusedOrFailedExportLeavesFilesAsTheyWere) {
    const std::vector<uint8_t> precious = {1, 2, 3, 4, 5};
    writeBytes("keep.dat", precious);
    // The first entry is refused even when the count is 0, and keep.dat keeps its five bytes each
    // time.
    for (const char* line : {"palette_ex keep.dat 64 4", "palette_ex keep.dat -1 4", "palette_ex keep.dat 100 0"}) {
        EXPECT_EQ(runner.run(line), "error:\nthe first palette entry must be 0 to 63.\n\n") << line;
        EXPECT_EQ(readBytes("keep.dat"), precious) << line;
    }
    // A name that cannot be written (a directory): an error instead of the success message.
    std::filesystem::create_directory("folder");
    EXPECT_EQ(runner.run("palette_ex folder 0 4"), "error:\nfolder is a folder.\n\n");
    EXPECT_TRUE(std::filesystem::is_directory("folder"));
    // No file appeared beside the folder and keep.dat.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"folder", "keep.dat"}));
}

TEST_F(PaletteCommands, ExportThenImportKeepsTheTopThreeBitsOfEachChannel) {
    // Arbitrary channel values, so most channels have low bits set that the round trip drops.
    for (int i = 0; i < 64; ++i) display.setColor(i, (i * 37) & 255, (i * 91 + 5) & 255, (i * 13 + 100) & 255);
    const Palette before = display.palette;
    // Entry 0 is overwritten after before is taken and is checked on its own, so the loop below
    // starts at 1.
    display.setColor(0, 32, 64, 224);  // channels already multiples of 32
    EXPECT_EQ(runner.run("palette_ex round.dat 0 64"), "rgb-palette exported successfully.\n\n");
    // Clearing between export and import means every colour checked afterwards came from the file.
    runner.run("clear_palette");
    EXPECT_EQ(runner.run("palette_im round.dat 0"), "64 number of palette entries\nimported successfully.\n\n");
    EXPECT_EQ(display.getColor(0), (Rgb{32, 64, 224}));
    for (int i = 1; i < 64; ++i) {
        const PaletteEntry& e = before[static_cast<size_t>(i)];
        // Masking with 0xE0 keeps the top three bits, e.g. red 37 (0x25) of entry 1 comes back as
        // 32.
        const Rgb expected{static_cast<uint8_t>(e.red & 0xE0), static_cast<uint8_t>(e.green & 0xE0), static_cast<uint8_t>(e.blue & 0xE0)};
        EXPECT_EQ(display.getColor(i), expected) << "entry " << i;
    }
}

TEST_F(PaletteCommands, ClearPaletteBlacksOutTheGenesisEntriesOnly) {
    EXPECT_EQ(runner.run("clear_palette"), "");
    // Entries 0 to 63 become black (Rgb{}); 64 and up keep kUntouched.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(display.getColor(i), i < 64 ? Rgb{} : kUntouched) << i;
    // Clearing leaves entry 0 fully opaque.
    EXPECT_EQ(display.palette[0].alpha, 255);
}

}  // namespace
