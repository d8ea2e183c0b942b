// ByteReader over memory and over a file: both kinds must read the same bytes the same way.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "gif_stream_builder.h"
#include "imagefiles/byte_reader.h"

namespace {

const std::vector<uint8_t> kBytes = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99};

// Opens a reader of the given kind on kBytes (the file kind through a temporary file).
class ByteReaderKinds : public ::testing::TestWithParam<SourceKind> {
protected:
    void SetUp() override {
        reader = std::make_unique<ByteReader>(GetParam());
        ASSERT_EQ(openOn(kBytes), 0);
    }
    int openOn(const std::vector<uint8_t>& bytes) {
        if (GetParam() == SourceKind::Memory) {
            data = bytes;
            return reader->open(std::span<const uint8_t>(data));
        }
        file.reset();  // the new file has the same name
        file = std::make_unique<giftest::TempFile>("reader.bin", bytes);
        return reader->open(file->path());
    }
    std::vector<uint8_t> data;
    std::unique_ptr<giftest::TempFile> file;
    std::unique_ptr<ByteReader> reader;
};

TEST_P(ByteReaderKinds, ReadsLittleEndianAndGivesZeroPastTheEnd) {
    EXPECT_EQ(reader->readByte(), 0x11);
    EXPECT_EQ(reader->readU16(), 0x3322);
    EXPECT_EQ(reader->readU32(), 0x77665544u);
    EXPECT_EQ(reader->tell(), 7);
    EXPECT_FALSE(reader->exhausted());
    // Two bytes left: the missing high bytes read as 0.
    EXPECT_EQ(reader->readU32(), 0x00009988u);
    EXPECT_TRUE(reader->exhausted());
    EXPECT_EQ(reader->readByte(), 0);
    EXPECT_EQ(reader->readU16(), 0);
}

TEST_P(ByteReaderKinds, ReadBlockCountsWholeItemsAndStopsAtTheEnd) {
    std::array<uint8_t, 12> buffer{};
    buffer.fill(0xEE);
    EXPECT_EQ(reader->readBlock(buffer.data(), 2, 2), 2u);
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_EQ(buffer[3], 0x44);
    EXPECT_FALSE(reader->exhausted());
    buffer.fill(0xEE);
    // Five bytes remain: two whole 2-byte items; the partial item's byte is stored too.
    EXPECT_EQ(reader->readBlock(buffer.data(), 2, 4), 2u);
    EXPECT_EQ(buffer[4], 0x99);
    EXPECT_EQ(buffer[5], 0xEE);
    EXPECT_TRUE(reader->exhausted());
    EXPECT_EQ(reader->readBlock(buffer.data(), 1, 4), 0u);
}

TEST_P(ByteReaderKinds, SeekAndTellMoveTheReadPosition) {
    reader->seek(5);
    EXPECT_EQ(reader->tell(), 5);
    EXPECT_EQ(reader->readByte(), 0x66);
    reader->seek(100);
    EXPECT_EQ(reader->readByte(), 0);
    EXPECT_TRUE(reader->exhausted());
    reader->seek(0);  // also clears the exhausted flag
    EXPECT_FALSE(reader->exhausted());
    EXPECT_EQ(reader->readByte(), 0x11);
    reader->seek(-4);
    EXPECT_EQ(reader->tell(), 0);
}

TEST_P(ByteReaderKinds, SubBlocksReadAndSkipUpToTheTerminator) {
    // Sub-blocks "ab", "cde", terminator, then 0x3B; then a sub-block cut short by the end.
    ASSERT_EQ(openOn({2, 'a', 'b', 3, 'c', 'd', 'e', 0, 0x3B, 9, 'x', 'y'}), 0);
    std::array<uint8_t, 256> buffer{};
    EXPECT_EQ(reader->readSubBlock(buffer.data()), 2);
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[1], 'b');
    reader->skipSubBlocks();
    EXPECT_EQ(reader->tell(), 8);
    EXPECT_EQ(reader->readByte(), 0x3B);
    EXPECT_EQ(reader->readSubBlock(buffer.data()), 2);  // 9 announced, 2 present
    EXPECT_EQ(buffer[1], 'y');
    EXPECT_TRUE(reader->exhausted());
    reader->seek(9);
    reader->skipSubBlocks();  // ends at the end of the data
    EXPECT_TRUE(reader->exhausted());
}

TEST_P(ByteReaderKinds, CloseTwiceIsHarmlessAndReadsAfterCloseGiveZero) {
    reader->close();
    reader->close();
    EXPECT_FALSE(reader->isOpen());
    EXPECT_EQ(reader->readByte(), 0);
    EXPECT_TRUE(reader->exhausted());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, ByteReaderKinds, ::testing::Values(SourceKind::Memory, SourceKind::File),
                         [](const auto& info) { return info.param == SourceKind::Memory ? "Memory" : "File"; });

TEST(ByteReaderOpen, FailuresGiveCode100) {
    ByteReader memory(SourceKind::Memory);
    EXPECT_EQ(memory.open(std::span<const uint8_t>()), BYTE_READER_OPEN_FAILED);  // no address
    EXPECT_EQ(memory.open(std::string("anything")), BYTE_READER_OPEN_FAILED);    // wrong kind
    const uint8_t one = 7;
    EXPECT_EQ(memory.open(std::span<const uint8_t>(&one, 0)), 0);  // an empty block is a block
    EXPECT_EQ(memory.readByte(), 0);
    EXPECT_TRUE(memory.exhausted());

    ByteReader file(SourceKind::File);
    EXPECT_EQ(file.open(std::string("/nonexistent/dir/file.gif")), BYTE_READER_OPEN_FAILED);
    EXPECT_EQ(file.open(std::span<const uint8_t>(&one, 1)), BYTE_READER_OPEN_FAILED);
    EXPECT_FALSE(file.isOpen());
}

TEST(ByteReaderOpen, ReopeningAFileStartsAtTheBeginning) {
    giftest::TempFile first("first.bin", std::vector<uint8_t>{1, 2, 3});
    giftest::TempFile second("second.bin", std::vector<uint8_t>{9, 8});
    ByteReader reader(SourceKind::File);
    ASSERT_EQ(reader.open(first.path()), 0);
    EXPECT_EQ(reader.readU16(), 0x0201);
    ASSERT_EQ(reader.open(second.path()), 0);
    EXPECT_EQ(reader.tell(), 0);
    EXPECT_EQ(reader.readByte(), 9);
}

}  // namespace
