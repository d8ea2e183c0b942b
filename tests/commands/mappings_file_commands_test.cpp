// The load and save commands through the console: usage texts, file names, offsets,
// conversion, exact file bytes, refusals of bad files and the all-or-nothing save.

#include <csignal>
#include <random>
#include <sys/resource.h>

#include "support/mappings_harness.h"

namespace mappings_test {
namespace {

using MappingsFiles = MappingsHarness;

// Same refusal text as a create over loaded mappings; load commands refuse with it too.
const char* const ALREADY_LOADED =
    "mappings already loaded!\nuse \"delete_mappings\" to close the loaded mappings before you can load another one.\n\n";
const char* const LOAD_REFUSED =
    "cannot load the mappings!\nthe file ends too early or holds\nmore than 256 frames or more than\n128 fragments in a frame.\n\n";
// TOO_LARGE is expected for the S2 layout and TOO_LARGE_SIGNED for S1 and S3, as the last size
// test shows. Neither refusal writes the file.
const char* const TOO_LARGE = "cannot save the mappings!\nin this format they need offsets\nabove 65535.\n\n";
const char* const TOO_LARGE_SIGNED = "cannot save the mappings!\nin this format they need offsets\nabove 32767.\n\n";

// Printed before anything else when a save's layout differs from the model's format, including the
// format kept after delete_mappings.
std::string warning(int layout) {
    return "warning:\nconverting into sonic " + std::to_string(layout) + " mappings\nformat!\n\n";
}
// The saved name is echoed exactly as typed, blanks and parentheses included.
std::string savedInto(int layout, const std::string& name) {
    return "\nsonic " + std::to_string(layout) + " mappings successfully saved into " + name + ".\n\n";
}
std::string loadedMessage(int layout) {
    return "\nsonic " + std::to_string(layout) + " mappings successfully loaded.\n\n";
}
// Describe text of an empty model. Failed loads and delete_mappings keep a format, so the digit
// shows what the last load or create set.
std::string notLoaded(int format) { return "format " + std::to_string(format) + ", 0 frames, selected 0/0, not loaded\n"; }

// A command with no argument returns only its usage. Text starting with // and trailing blanks
// count as no argument.
TEST_F(MappingsFiles, UsageTexts) {
    const struct {
        const char* line;
        const char* usage;
    } cases[] = {
        {"load_mappings_s1", "use:\nload_mappings_s1 [filename.smp] offset.\n\n"},
        {"load_mappings_s2", "use:\nload_mappings_s2 [filename.smp] offset.\n\n"},
        {"load_mappings_s3 // no name", "use:\nload_mappings_s3 [filename.smp] offset.\n\n"},
        {"save_mappings_s1", "use:\nsave_mappings_s1 [filename.smp].\n\n"},
        {"save_mappings_s2", "use:\nsave_mappings_s2 [filename.smp].\n\n"},
        {"save_mappings_s3   ", "use:\nsave_mappings_s3 [filename.smp].\n\n"},
        {"save_mappings", "use:\nsave_mappings [filename.smp].\n\ndoes:\nsaves the mappings in the\ncreated/opened format\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(run(c.line), c.usage);
    }
    // The usage comes before any other check, and changes nothing.
    run("create_mappings_s2");
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.usage);
    EXPECT_EQ(mappings->format, MappingFormat::S2);
    // No usage reply writes a file into the working folder.
    EXPECT_EQ(directoryListing(), std::vector<std::string>{});
}

// Covers all nine format/layout pairs. Saving in another layout warns first, writes that layout's
// bytes and leaves the model's format as it was; expected[] is indexed by layout - 1.
TEST_F(MappingsFiles, FreshMappingsInEveryLayout) {
    const std::vector<uint8_t> expected[] = {
        hexBytes("00 02 01 00 0F 00 00 00"),
        hexBytes("00 02 00 01 00 0F 00 00 00 00 00 00"),
        hexBytes("00 02 00 01 00 0F 00 00 00 00"),
    };
    for (int format = 1; format <= 3; ++format) {
        for (int layout = 1; layout <= 3; ++layout) {
            SCOPED_TRACE(std::to_string(format) + " saved as " + std::to_string(layout));
            run("create_mappings_s" + std::to_string(format));
            EXPECT_EQ(run("save_mappings_s" + std::to_string(layout) + " fresh.smp"),
                      (format == layout ? "" : warning(layout)) + "saved frame 0 with 1 number of fragments.\n" +
                          savedInto(layout, "fresh.smp"));
            EXPECT_EQ(fileBytes("fresh.smp"), expected[layout - 1]);
            EXPECT_EQ(mappings->format, static_cast<MappingFormat>(format));
            // save_mappings writes the mappings' own format without a warning.
            EXPECT_EQ(run("save_mappings own.smp"), "saved frame 0 with 1 number of fragments.\n" + savedInto(format, "own.smp"));
            EXPECT_EQ(fileBytes("own.smp"), expected[format - 1]);
            run("delete_mappings");
        }
    }
}

// A load followed by save_mappings rebuilds the file byte for byte. Comparing through hexString
// makes a mismatch print as readable hex.
TEST_F(MappingsFiles, TheTwentyTwoByteS1File) {
    const auto file = hexBytes("00 04 00 0A  01 F0 05 20 10 F8  02 E0 0F 81 23 0C 04 00 68 05 9C  00");
    writeFile("two.smp", file);
    EXPECT_EQ(run("load_mappings_s1 two.smp"),
              "Loaded mappings two.smp.\n2 number of frames loaded.\n\n"
              "Frame 0 has 1 number of fragments.\n"
              "Frame 1 has 2 number of fragments.\n" +
                  loadedMessage(1));
    EXPECT_EQ(describe(*mappings),
              "format 1, 2 frames, selected 0/0, loaded\n"
              "0: (-16 05 2010 -8)\n"
              "1: (-32 0F 8123 12) (4 00 6805 -100)\n");
    EXPECT_EQ(run("save_mappings again.smp"),
              "saved frame 0 with 1 number of fragments.\nsaved frame 1 with 2 number of fragments.\n" + savedInto(1, "again.smp"));
    EXPECT_EQ(hexString(fileBytes("again.smp")), hexString(file));
}

// Three frames (one piece, empty, two pieces) in each layout.
const char* const THREE_FRAMES[] = {
    "00 06 00 0C 00 0D  01 F0 05 20 10 F8  00  02 E0 0F 81 23 0C 04 00 68 05 9C",
    "00 06 00 10 00 12  00 01 F0 05 20 10 20 08 FF F8  00 00  00 02 E0 0F 81 23 80 91 00 0C 04 00 68 05 68 02 FF 9C",
    "00 06 00 0E 00 10  00 01 F0 05 20 10 FF F8  00 00  00 02 E0 0F 81 23 00 0C 04 00 68 05 FF 9C",
};

// For each pair the file is loaded, saved in the target layout, compared with that layout's
// reference bytes and reloaded. Frame 1 loads as disabled, describes as one default fragment and
// is saved back as disabled.
TEST_F(MappingsFiles, ConvertsBetweenAllLayouts) {
    for (int from = 1; from <= 3; ++from) {
        for (int to = 1; to <= 3; ++to) {
            SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
            writeFile("source.smp", hexBytes(THREE_FRAMES[from - 1]));
            EXPECT_EQ(run("load_mappings_s" + std::to_string(from) + " source.smp"),
                      "Loaded mappings source.smp.\n3 number of frames loaded.\n\n"
                      "Frame 0 has 1 number of fragments.\n"
                      "Frame 1 is disabled.\n"
                      "Frame 2 has 2 number of fragments.\n" +
                          loadedMessage(from));
            const std::string model = describe(*mappings);
            EXPECT_EQ(model, "format " + std::to_string(from) +
                                 ", 3 frames, selected 0/0, loaded\n"
                                 "0: (-16 05 2010 -8)\n"
                                 "1 disabled: (0 0F 0000 0)\n"
                                 "2: (-32 0F 8123 12) (4 00 6805 -100)\n");
            EXPECT_EQ(run("save_mappings_s" + std::to_string(to) + " target.smp"),
                      (from == to ? "" : warning(to)) +
                          "saved frame 0 with 1 number of fragments.\n"
                          "saved frame 1 as disabled.\n"
                          "saved frame 2 with 2 number of fragments.\n" +
                          savedInto(to, "target.smp"));
            EXPECT_EQ(hexString(fileBytes("target.smp")), hexString(hexBytes(THREE_FRAMES[to - 1])));
            run("delete_mappings");
            run("load_mappings_s" + std::to_string(to) + " target.smp");
            // substr(9) drops the nine characters "format N,", so only the format digit is left
            // out of the comparison.
            EXPECT_EQ(describe(*mappings).substr(9), model.substr(9));  // all but the format
            run("delete_mappings");
        }
    }
}

// x = 200 does not fit a signed byte. The S1 save keeps its low byte, and reading that back as
// signed gives 200 - 256 = -56.
TEST_F(MappingsFiles, WideXSavedAsS1ReloadsAsItsLowByte) {
    writeFile("wide.smp", hexBytes("00 02 00 01 00 0F 00 00 00 C8"));  // S3, x 200
    run("load_mappings_s3 wide.smp");
    EXPECT_EQ(mappings->frames[0].fragments[0].x, 200);
    run("save_mappings_s1 narrow.smp");
    EXPECT_EQ(hexString(fileBytes("narrow.smp")), "00 02 01 00 0F 00 00 C8");
    run("delete_mappings");
    run("load_mappings_s1 narrow.smp");
    EXPECT_EQ(mappings->frames[0].fragments[0].x, -56);
}

// fields() yields a fragment's fields, which are changed and written back through setFragment. The
// expected bytes pin the whole S2 file for patterns 0xA803 and 0x0005.
TEST_F(MappingsFiles, TwoPlayerWordsInSavedS2) {
    editMode = true;
    run("create_mappings_s2");
    run("add_fragment");
    Piece first = mappings->frames[0].fragments[0].fields();
    first.pattern = 0xA803;
    document->setFragment(0, 0, first);
    Piece second = mappings->frames[0].fragments[1].fields();
    second.pattern = 0x0005;
    document->setFragment(0, 1, second);
    run("save_mappings two.smp");
    EXPECT_EQ(hexString(fileBytes("two.smp")), "00 02 00 02 00 0F A8 03 A8 01 00 00 00 0F 00 05 00 02 00 00");
}

TEST_F(MappingsFiles, LoadsFromAnOffsetInsideARom) {
    // The table starts exactly at 0x1E4A0, the ROM's size before the insert, with i * 7 + 3 filler
    // before it and 100 bytes of 0xFF after it.
    std::vector<uint8_t> rom(0x1E4A0);
    for (size_t i = 0; i < rom.size(); ++i) rom[i] = static_cast<uint8_t>(i * 7 + 3);
    const auto table = hexBytes(THREE_FRAMES[2]);
    rom.insert(rom.end(), table.begin(), table.end());
    rom.insert(rom.end(), 100, 0xFF);
    writeFile("rom.bin", rom);
    const std::string expectedModel =
        "format 3, 3 frames, selected 0/0, loaded\n"
        "0: (-16 05 2010 -8)\n"
        "1 disabled: (0 0F 0000 0)\n"
        "2: (-32 0F 8123 12) (4 00 6805 -100)\n";
    // One offset in four notations: hex twice, octal 0362240 (3*32768 + 6*4096 + 2*512 + 2*64 +
    // 4*8 = 124064) and decimal 124064. The reply echoes the text as typed.
    for (const char* offset : {"0x1E4A0", "0X1e4a0", "0362240", "124064"}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(run(std::string("load_mappings_s3 rom.bin ") + offset),
                  "Loaded mappings rom.bin " + std::string(offset) +
                      ".\n3 number of frames loaded.\n\n"
                      "Frame 0 has 1 number of fragments.\n"
                      "Frame 1 is disabled.\n"
                      "Frame 2 has 2 number of fragments.\n" +
                      loadedMessage(3));
        EXPECT_EQ(describe(*mappings), expectedModel);
        run("delete_mappings");
    }
}

TEST_F(MappingsFiles, LoaderNameEndsAtTheFirstSpaceUnlessQuoted) {
    writeFile("a.smp", hexBytes("00 02 01 00 0F 00 00 00"));
    // Words after an unquoted name don't stop the load, which reads the table from the start of
    // the file. The reply echoes the whole argument text.
    EXPECT_EQ(run("load_mappings_s1 a.smp some words"),
              "Loaded mappings a.smp some words.\n1 number of frames loaded.\n\nFrame 0 has 1 number of fragments.\n" + loadedMessage(1));
    run("delete_mappings");
    // A quoted name may hold blanks; the offset follows it.
    std::vector<uint8_t> rom(0x100, 0xEE);
    // 0x100 filler bytes put this table at offset 0x100, so the load must use the offset after the
    // quoted name.
    const auto table = hexBytes("00 02 00 01 01 02 00 03 00 04 00 05");
    rom.insert(rom.end(), table.begin(), table.end());
    writeFile("my obj.bin", rom);
    EXPECT_EQ(run("load_mappings_s2 \"my obj.bin\" 0x100"),
              "Loaded mappings \"my obj.bin\" 0x100.\n1 number of frames loaded.\n\nFrame 0 has 1 number of fragments.\n" +
                  loadedMessage(2));
    EXPECT_EQ(describe(*mappings), "format 2, 1 frames, selected 0/0, loaded\n0: (1 02 0003 5)\n");
    run("delete_mappings");
    // The error names the file without its quotes, and nothing is loaded.
    EXPECT_EQ(run("load_mappings_s1 \"no such.smp\""), "error:\nno such.smp: no such file or directory.\n\n");
    EXPECT_FALSE(mappings->loaded());
}

TEST_F(MappingsFiles, ADriveLetterNameReadsItsOffsetAsZero) {
    // Token 2 is the colon, so the offset reads as 0 while the name is taken whole.
    std::vector<uint8_t> file = hexBytes("00 02 00 01 01 02 00 03 00 04 00 05");
    // Padding to 0x200 puts a second table there. The expected model is the one at offset 0, so
    // the typed 0x200 was not used.
    file.resize(0x200, 0xEE);
    const auto elsewhere = hexBytes("00 02 00 00");
    file.insert(file.end(), elsewhere.begin(), elsewhere.end());
    writeFile("c:\\a.smp", file);
    EXPECT_EQ(run("load_mappings_s2 c:\\a.smp 0x200"),
              "Loaded mappings c:\\a.smp 0x200.\n1 number of frames loaded.\n\nFrame 0 has 1 number of fragments.\n" + loadedMessage(2));
    EXPECT_EQ(describe(*mappings), "format 2, 1 frames, selected 0/0, loaded\n0: (1 02 0003 5)\n");
}

// A load that can't open its file still sets the format: 3 after the first attempt, 2 after the
// second.
TEST_F(MappingsFiles, AFileThatCannotBeOpenedSaysWhyWithTheFormatSet) {
    EXPECT_EQ(run("load_mappings_s3 missing.smp"), "error:\nmissing.smp: no such file or directory.\n\n");
    EXPECT_EQ(describe(*mappings), notLoaded(3));
    std::filesystem::create_directory("folder.smp");
    EXPECT_EQ(run("load_mappings_s2 folder.smp"), "error:\nfolder.smp: is a folder, not a file.\n\n");
    EXPECT_EQ(describe(*mappings), notLoaded(2));
}

// A load over loaded mappings is refused like a create and leaves the describe text unchanged.
TEST_F(MappingsFiles, LoadingOverLoadedMappingsIsRefused) {
    writeFile("a.smp", hexBytes("00 02 01 00 0F 00 00 00"));
    run("create_mappings_s2");
    const std::string before = describe(*mappings);
    EXPECT_EQ(run("load_mappings_s1 a.smp"), ALREADY_LOADED);
    EXPECT_EQ(describe(*mappings), before);
}

TEST_F(MappingsFiles, RefusesShortTruncatedAndOversizedFiles) {
    // 257 words of 0x0202 fill bytes 0 to 513, and each points at offset 514, just past them,
    // where two zero bytes follow.
    std::vector<uint8_t> tooManyFrames(0x202 + 2, 0);  // S1 table of 257 frames
    for (size_t i = 0; i < 257; ++i) {
        tooManyFrames[2 * i] = 0x02;
        tooManyFrames[2 * i + 1] = 0x02;
    }
    // 0x81 is 129. The resize leaves 5 * 129 bytes after the 3-byte head, plus one more.
    std::vector<uint8_t> tooManyPieces = hexBytes("00 02 81");  // S1, 129 pieces, all present
    tooManyPieces.resize(3 + 5 * 129 + 1, 0);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;
        int format;
        const char* message;
    } cases[] = {
        {"empty.smp", {}, "load_mappings_s1 empty.smp", 1, "empty.smp: there is no table at 0 in a file of 0 bytes"},
        {"one.smp", hexBytes("00"), "load_mappings_s2 one.smp", 2, "one.smp: there is no table at 0 in a file of 1 bytes"},
        {"cut.smp", hexBytes("00 04 00 0A 01 F0 05 20 10 F8 02 E0 0F 81 23 0C 04 00 68"), "load_mappings_s1 cut.smp", 1,
         "cut.smp: frame 1 runs past the end of the file"},
        {"cut3.smp", hexBytes("00 02 00 02 00 00 00 00 00 00 00 00 00 00"), "load_mappings_s3 cut3.smp", 3,
         "cut3.smp: frame 0 runs past the end of the file"},
        {"table.smp", hexBytes("00 40 00 00"), "load_mappings_s2 table.smp", 2, "table.smp: frame 0 lies past the end of the file"},
        {"past.smp", hexBytes("00 02 01 00 0F 00 00 00"), "load_mappings_s1 past.smp 8", 1,
         "past.smp: there is no table at 8 in a file of 8 bytes"},
        {"negative.smp", hexBytes("00 02 01 00 0F 00 00 00"), "load_mappings_s1 negative.smp -2", 1,
         "negative.smp: there is no table at -2 in a file of 8 bytes"},
        {"back.smp", hexBytes("FF 92 01 00 0F 00 00 00"), "load_mappings_s3 back.smp", 3,
         "back.smp: frame 0 points before the start of the file"},
        {"pieces.smp", tooManyPieces, "load_mappings_s1 pieces.smp", 1, "pieces.smp: frame 0 has 129 pieces; at most 128 are read"},
        {"word.smp", hexBytes("00 02 01 00 00 00"), "load_mappings_s2 word.smp", 2, "word.smp: frame 0 has 256 pieces; at most 128 are read"},
    };
    // Each case writes its file and expects the refusal prefix with its message. It also expects
    // an empty model carrying the command's format and no frame slot in use; an offset equal to
    // the file size and a negative one are both refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        writeFile(c.name, c.bytes);
        EXPECT_EQ(run(c.line), std::string("cannot load the mappings!\n") + c.message + ".\n\n");
        EXPECT_EQ(describe(*mappings), notLoaded(c.format));
        for (const auto& frame : mappings->frames) ASSERT_FALSE(frame.inUse());
    }
    // A table of more frames than we hold; another layout reads the file whole and is named.
    writeFile("frames.smp", tooManyFrames);
    EXPECT_EQ(run("load_mappings_s1 frames.smp"), "warning: this file looks like sonic 3 mappings.\ncannot load the mappings!\n"
                                                   "frames.smp: the table holds more than 256 frames.\n\n");
    // Nothing is left behind that would block the next load.
    writeFile("good.smp", hexBytes("00 02 01 00 0F 00 00 00"));
    // After all these refusals a good file loads at once, so no refusal left the document marked
    // loaded.
    EXPECT_EQ(run("load_mappings_s1 good.smp"),
              "Loaded mappings good.smp.\n1 number of frames loaded.\n\nFrame 0 has 1 number of fragments.\n" + loadedMessage(1));
}

// The layout warning comes before the loaded check. A fresh document has format 1, so only the S2
// save warns; after create_mappings_s3 and delete_mappings the format is 3, so the S1 save warns.
TEST_F(MappingsFiles, SavingWithNothingLoaded) {
    EXPECT_EQ(run("save_mappings_s2 out.smp"), warning(2) + "no mappings loaded!\n\n");
    EXPECT_EQ(run("save_mappings_s1 out.smp"), "no mappings loaded!\n\n");
    EXPECT_EQ(run("save_mappings out.smp"), "no mappings loaded!\n\n");
    // delete_mappings keeps the format.
    run("create_mappings_s3");
    run("delete_mappings");
    EXPECT_EQ(run("save_mappings_s1 out.smp"), warning(1) + "no mappings loaded!\n\n");
    EXPECT_EQ(run("save_mappings out.smp"), "no mappings loaded!\n\n");
    // None of the refused saves creates the file.
    EXPECT_FALSE(fileExists("out.smp"));
}

// The refused create leaves format S1, so save_mappings writes the eight-byte S1 file with no
// warning.
TEST_F(MappingsFiles, ARefusedCreateKeepsTheSaveFormat) {
    run("create_mappings_s1");
    EXPECT_EQ(run("create_mappings_s2"), ALREADY_LOADED);
    EXPECT_EQ(run("save_mappings keep.smp"), "saved frame 0 with 1 number of fragments.\n" + savedInto(1, "keep.smp"));
    EXPECT_EQ(hexString(fileBytes("keep.smp")), "00 02 01 00 0F 00 00 00");
}

TEST_F(MappingsFiles, SaverUsesTheWholeArgumentTextAndLongNames) {
    run("create_mappings_s3");
    // The saver takes all text after the command as the name; 10 bytes is the size of a fresh S3
    // file.
    EXPECT_EQ(run("save_mappings_s3 my sprite (v2).smp"),
              "saved frame 0 with 1 number of fragments.\n" + savedInto(3, "my sprite (v2).smp"));
    EXPECT_EQ(fileBytes("my sprite (v2).smp").size(), 10u);

    // A 154-character name is saved and loaded back, the load with an explicit offset 0.
    const std::string longName = std::string(150, 'n') + ".smp";
    EXPECT_EQ(run("save_mappings " + longName), "saved frame 0 with 1 number of fragments.\n" + savedInto(3, longName));
    run("delete_mappings");
    EXPECT_EQ(run("load_mappings_s3 " + longName + " 0"),
              "Loaded mappings " + longName + " 0.\n1 number of frames loaded.\n\nFrame 0 has 1 number of fragments.\n" +
                  loadedMessage(3));
}

// Each failed save reports its reason: a folder as target, a path through a plain file, and a
// missing folder. The final listing holds only the two entries made here, so no partial or
// temporary file is left.
TEST_F(MappingsFiles, AFailedSaveSaysSoAndLeavesNoFileBehind) {
    run("create_mappings_s1");
    std::filesystem::create_directory("dir.smp");
    writeFile("plain.smp", hexBytes("01 02 03"));
    EXPECT_EQ(run("save_mappings dir.smp"), "error:\ndir.smp is a folder.\n\n");
    EXPECT_TRUE(std::filesystem::is_directory("dir.smp"));
    EXPECT_EQ(run("save_mappings_s2 plain.smp/inner.smp"),
              warning(2) + "error:\nplain.smp/inner.smp: not a directory.\n\n");
    EXPECT_EQ(run("save_mappings_s1 nowhere/x.smp"), "error:\ncannot write in folder nowhere: no such file or directory.\n\n");
    EXPECT_EQ(hexString(fileBytes("plain.smp")), "01 02 03");
    EXPECT_EQ(directoryListing(), (std::vector<std::string>{"dir.smp", "plain.smp"}));
}

// Makes every write of this process fail as on a full disk, until destroyed.
class DiskFull {
public:
    // Setting the soft RLIMIT_FSIZE to 0 makes any write that would grow a file fail. SIGXFSZ is
    // ignored first, so the process is not killed and the write returns an error (EFBIG) instead;
    // the hard limit is kept, so the destructor can raise the soft limit again.
    DiskFull() {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit none = previous_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    // Restores the saved limits and the earlier SIGXFSZ handler.
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    // Limits in force before construction, restored on destruction.
    rlimit previous_{};
    // SIGXFSZ handler replaced by SIG_IGN and put back by the destructor.
    void (*previousHandler_)(int) = nullptr;
};

// The earlier save writes 12 bytes. After add_fragment the new save fails under DiskFull, and the
// old file keeps its bytes with no second file beside it.
TEST_F(MappingsFiles, AWriteThatFailsKeepsTheEarlierFile) {
    run("create_mappings_s2");
    run("save_mappings old.smp");
    const auto old = fileBytes("old.smp");
    ASSERT_EQ(old.size(), 12u);
    editMode = true;
    run("add_fragment");
    std::string output;
    {
        // The inner scope ends DiskFull before the checks, so the file reads and the later save
        // run with the limit restored.
        DiskFull full;
        output = run("save_mappings old.smp");
    }
    EXPECT_EQ(output, "error:\nold.smp: file too large.\n\n");
    EXPECT_EQ(fileBytes("old.smp"), old);
    EXPECT_EQ(directoryListing(), std::vector<std::string>{"old.smp"});
    // With room again the same save goes through.
    EXPECT_EQ(run("save_mappings old.smp"), "saved frame 0 with 2 number of fragments.\n" + savedInto(2, "old.smp"));
    // 20 bytes for two fragments against 12 for one.
    EXPECT_EQ(fileBytes("old.smp").size(), 20u);
}

TEST_F(MappingsFiles, MappingsTooLargeForSixteenBitOffsetsAreNotWritten) {
    writeFile("old.smp", hexBytes("00 02 01 00 0F 00 00 00"));
    // 256 frames of 128 fragments need offsets past the limit in every layout, and each refusal
    // leaves old.smp as it was.
    fillMappings(*document, std::vector<int>(MAX_FRAMES, MAX_FRAGMENTS), MappingFormat::S3);
    EXPECT_EQ(run("save_mappings old.smp"), TOO_LARGE_SIGNED);
    EXPECT_EQ(run("save_mappings_s2 old.smp"), warning(2) + TOO_LARGE);
    EXPECT_EQ(run("save_mappings_s1 old.smp"), warning(1) + TOO_LARGE_SIGNED);
    EXPECT_EQ(hexString(fileBytes("old.smp")), "00 02 01 00 0F 00 00 00");

    // Disabled frames write no pieces, so the same frames fit once most are disabled.
    for (int i = 0; i < MAX_FRAMES; ++i) document->setDisabled(i, i % 8 != 0);
    const std::string output = run("save_mappings_s3 old.smp");
    EXPECT_TRUE(output.ends_with("saved frame 255 as disabled.\n" + savedInto(3, "old.smp"))) << output;
    // 512 bytes of table for 256 frames, 32 enabled frames of 2 + 6 * 128 bytes each, and 224
    // disabled frames of 2 bytes: 512 + 24640 + 448 = 25600.
    EXPECT_EQ(fileBytes("old.smp").size(), 512u + 32u * (2 + 6 * 128) + 224u * 2);
}

TEST_F(MappingsFiles, LoadSaveLoadGivesTheSameModel) {
    // The fixed seed 99 gives the same random fields and frame counts on every run.
    std::mt19937 random(99);
    // The shapes are a single fragment, a lone disabled frame, and disabled frames around an
    // enabled one. They also include 256 frames and frames at the 128-fragment limit.
    std::vector<std::vector<int>> shapes = {{1}, {0}, {0, 3, 0}, std::vector<int>(MAX_FRAMES, 2), {MAX_FRAGMENTS, 1, MAX_FRAGMENTS}};
    std::vector<int> mixed;
    // 60 frames of 0 to 19 fragments each, so disabled frames mix with enabled ones.
    for (int i = 0; i < 60; ++i) mixed.push_back(static_cast<int>(random() % 20));
    shapes.push_back(mixed);
    for (const auto& counts : shapes) {
        for (int layout = 1; layout <= 3; ++layout) {
            SCOPED_TRACE(std::to_string(counts.size()) + " frames, layout " + std::to_string(layout));
            // Every field with varied values, x within the S1 range.
            LoadedMappings loaded = numberedFrames(counts, static_cast<MappingFormat>(layout));
            for (StoredFrame& frame : loaded.frames) {
                for (StoredFragment& f : frame.fragments) {
                    f.fields.y = static_cast<int8_t>(random());
                    f.fields.shape = static_cast<uint8_t>(random());
                    f.fields.pattern = static_cast<uint16_t>(random());
                    f.fields.x = static_cast<int8_t>(random());
                }
            }
            // The mappings are saved in their own format and reloaded, and the model must match. A
            // second save must then reproduce the same bytes.
            document->load(std::move(loaded));
            const std::string name = "round" + std::to_string(layout) + ".smp";
            run("save_mappings " + name);
            const std::string first = describe(*mappings);
            run("delete_mappings");
            run("load_mappings_s" + std::to_string(layout) + " " + name);
            EXPECT_EQ(describe(*mappings), first);
            const auto bytes = fileBytes(name);
            run("save_mappings " + name);
            EXPECT_EQ(fileBytes(name), bytes);
            run("delete_mappings");
        }
    }
}

}  // namespace
}  // namespace mappings_test
