/*
 * Exercises decompressPatternFile and compressPatternFile through real files in a fresh temporary
 * directory per test. The fixture builds a directory name from the process id and the test name,
 * and its write and read helpers move raw bytes in and out of it, with read giving hex text. The
 * tests pin down the return values: decompression gives the tile count or -1, and compression
 * gives 0 or -1. On failure an existing output file keeps its bytes and no new file is created,
 * while an output path inside a missing directory still counts as success.
 */
#include "compression/nemesis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "common/file_reader.h"
#include "compression/nemesis_test_support.h"

using nemesis_test::hexBytes;
using nemesis_test::hexText;

namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class NemesisFiles : public ::testing::Test {
protected:
    // The process id keeps concurrent test runs apart, and the test name keeps tests apart;
    // remove_all first clears anything left by an earlier run that never reached TearDown.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("sf_nemesis_" + std::to_string(::getpid()) + "_" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // A file that cannot be read becomes "<missing>", so it can never compare equal to an existing
    // empty file, whose text is "".
    std::string read(const std::string& name) const {
        const auto bytes = readFile(path(name));
        return bytes ? hexText(*bytes) : "<missing>";
    }

    fs::path dir_;
};

// compressPatternFile turns TWO_COLOUR_PIXELS into exactly these bytes, and decoding them gives
// the 32 pixel bytes back, as CompressesAWholeFile checks in both directions.
const char* TWO_COLOUR_TILE = "00 01 81 76 00 67 04 82 76 01 FF 00 00 00 04 10 41";
const char* TWO_COLOUR_PIXELS =
    "11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 11 "
    "22 22 22 22 22 22 22 22 22 22 22 22 22 22 22 22";

}  // namespace

TEST_F(NemesisFiles, DecompressesFromAnOffsetInsideARomImage) {
    // The compressed tile sits after 0x40 filler bytes and before 16 trailing ones; decoding from
    // offset 0x40 must return 1 tile and ignore the bytes around it.
    std::vector<uint8_t> rom(0x40, 0xA5);
    const std::vector<uint8_t> compressed = hexBytes(TWO_COLOUR_TILE);
    rom.insert(rom.end(), compressed.begin(), compressed.end());
    rom.insert(rom.end(), 16, 0x5A);
    write("game.bin", rom);
    write("tmp.tlp", hexBytes("01 02 03"));  // a stale output is replaced

    EXPECT_EQ(decompressPatternFile(path("game.bin"), path("tmp.tlp"), 0x40), 1);
    EXPECT_EQ(read("tmp.tlp"), TWO_COLOUR_PIXELS);
}

TEST_F(NemesisFiles, DecompressFailuresWriteNothing) {
    write("tmp.tlp", hexBytes("01 02 03"));
    write("bad.cmp", hexBytes("00 01 80 01 02 FF 00"));  // code 2 does not fit length 1
    write("cut.cmp", hexBytes("00 01 80 01 00"));        // table cut short
    write("big.cmp", hexBytes("10 01 80 01 00 FF"));     // 4097 tiles
    write("short.cmp", hexBytes("00 01 80 75 00 FF"));

    EXPECT_EQ(decompressPatternFile(path("missing.cmp"), path("tmp.tlp"), 0), -1);
    EXPECT_EQ(decompressPatternFile(path("bad.cmp"), path("tmp.tlp"), 0), -1);
    EXPECT_EQ(decompressPatternFile(path("cut.cmp"), path("tmp.tlp"), 0), -1);
    EXPECT_EQ(decompressPatternFile(path("big.cmp"), path("tmp.tlp"), 0), -1);
    // short.cmp is 6 bytes long; a negative offset and an offset equal to its size are both
    // refused with -1.
    EXPECT_EQ(decompressPatternFile(path("short.cmp"), path("tmp.tlp"), -1), -1);
    EXPECT_EQ(decompressPatternFile(path("short.cmp"), path("tmp.tlp"), 6), -1);
    EXPECT_EQ(decompressPatternFile(path(""), path("tmp.tlp"), 0), -1);  // a directory
    // After every failed call above, the stale output still holds its three bytes, so a failure
    // never truncates the file.
    EXPECT_EQ(read("tmp.tlp"), "01 02 03");
    EXPECT_EQ(decompressPatternFile(path("missing.cmp"), path("new.tlp"), 0), -1);
    EXPECT_FALSE(fs::exists(path("new.tlp")));
}

TEST_F(NemesisFiles, ZeroTilesWriteAnEmptyFile) {
    write("tmp.tlp", hexBytes("01 02 03"));
    write("none.cmp", hexBytes("00 00 FF"));
    // A header of 00 00 announces zero tiles: the result is 0, not -1, and the old output is
    // replaced by an empty file.
    EXPECT_EQ(decompressPatternFile(path("none.cmp"), path("tmp.tlp"), 0), 0);
    EXPECT_EQ(read("tmp.tlp"), "");
}

TEST_F(NemesisFiles, UnwritableOutputIsNotReported) {
    write("tile.cmp", hexBytes(TWO_COLOUR_TILE));
    write("tile.tlp", hexBytes(TWO_COLOUR_PIXELS));
    // Neither call can create its output because the directory does not exist, yet decompression
    // still reports 1 tile and compression reports 0.
    EXPECT_EQ(decompressPatternFile(path("tile.cmp"), path("no/such/dir/tmp.tlp"), 0), 1);
    EXPECT_EQ(compressPatternFile(path("tile.tlp"), path("no/such/dir/tile.CMP")), 0);
}

TEST_F(NemesisFiles, CompressesAWholeFile) {
    write("tile.tlp", hexBytes(TWO_COLOUR_PIXELS));
    write("tile.CMP", hexBytes("EE"));
    EXPECT_EQ(compressPatternFile(path("tile.tlp"), path("tile.CMP")), 0);
    EXPECT_EQ(read("tile.CMP"), hexText(hexBytes(TWO_COLOUR_TILE)));

    // And back again through the file decompressor.
    EXPECT_EQ(decompressPatternFile(path("tile.CMP"), path("back.tlp"), 0), 1);
    EXPECT_EQ(read("back.tlp"), TWO_COLOUR_PIXELS);
}

TEST_F(NemesisFiles, CompressFailuresLeaveTheOutputAlone) {
    write("tile.CMP", hexBytes("EE"));
    EXPECT_EQ(compressPatternFile(path("missing.tlp"), path("tile.CMP")), -1);
    EXPECT_EQ(compressPatternFile(path("missing.tlp"), path("new.CMP")), -1);
    EXPECT_FALSE(fs::exists(path("new.CMP")));
    // More tiles than the 15-bit header can announce.
    write("huge.tlp", std::vector<uint8_t>(32768u * 32, 0x00));
    // 32768 tiles exceed the 15-bit count, so the encoder produces nothing; the call returns -1
    // and tile.CMP keeps its single EE byte.
    EXPECT_EQ(compressPatternFile(path("huge.tlp"), path("tile.CMP")), -1);
    EXPECT_EQ(read("tile.CMP"), "EE");
}
