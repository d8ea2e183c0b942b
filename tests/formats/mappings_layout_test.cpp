// The byte layouts on their own: exact bytes for known mappings, parsing at any position,
// every refusal of a short or oversized table, the 16-bit offset limit and round trips.

#include <random>

#include "support/mappings_harness.h"

#include "common/bytes.h"

namespace mappings_test {
namespace {

// The three layouts that the round-trip, limit and refusal loops below each run through.
constexpr MappingFormat ALL_LAYOUTS[] = {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3};

// Any serializer failure is recorded as a test failure, and an empty vector comes back, so the
// caller's byte comparison also fails instead of touching an empty optional.
std::vector<uint8_t> serialized(const std::vector<MappingsFileFrame>& frames, MappingFormat layout) {
    auto bytes = serializeMappings(frames, layout);
    EXPECT_TRUE(bytes.has_value());
    return bytes.value_or(std::vector<uint8_t>{});
}

// Parses the table found at `offset` and streams the parser's reason into the failure message; on
// failure it gives no frames, so equality checks against expected frames fail too.
std::vector<MappingsFileFrame> parsed(const std::vector<uint8_t>& bytes, MappingFormat layout, int64_t offset = 0) {
    auto result = parseMappings(bytes, offset, layout);
    EXPECT_TRUE(result.ok()) << result.reason();
    return result ? result->frames : std::vector<MappingsFileFrame>{};
}

// Why a table is refused ("" when it is not).
std::string refusal(const std::vector<uint8_t>& bytes, MappingFormat layout, int64_t offset = 0) {
    return parseMappings(bytes, offset, layout).reason();
}

// Two frames of 1 and 2 pieces with every field distinct.
const std::vector<MappingsFileFrame> TWO_FRAMES = {
    {{{-16, 0x05, 0x2010, -8}}},
    {{{-32, 0x0F, 0x8123, 12}, {4, 0x00, 0x6805, -100}}},
};

// S1 records are a count byte plus 5-byte pieces: y byte, shape, pattern word, x byte. F0 05 20 10
// F8 reads as y -16, shape 05, pattern 0x2010, x -8.
TEST(MappingsLayout, TwoFramesInEachLayout) {
    // S1: table 00 04 00 0A, frame 0 at 4..9, frame 1 at 10..20, one pad byte: 22 bytes.
    EXPECT_EQ(hexString(serialized(TWO_FRAMES, MappingFormat::S1)),
              "00 04 00 0A "
              "01 F0 05 20 10 F8 "
              "02 E0 0F 81 23 0C 04 00 68 05 9C "
              "00");
    // S2 records are a count word plus 8-byte pieces: y, shape, pattern, two-player word, x word.
    // Frame 0 is 2 + 8 = 10 bytes, so frame 1 starts at 0x0E. The two-player words 2008, 8091 and
    // 6802 come from 2010, 8123 and 6805.
    EXPECT_EQ(hexString(serialized(TWO_FRAMES, MappingFormat::S2)),
              "00 04 00 0E "
              "00 01 F0 05 20 10 20 08 FF F8 "
              "00 02 E0 0F 81 23 80 91 00 0C 04 00 68 05 68 02 FF 9C");
    // S3 drops the two-player word, giving 6-byte pieces: frame 0 is 2 + 6 = 8 bytes, so frame 1
    // starts at 0x0C. Both S2 and S3 end on an even size without padding.
    EXPECT_EQ(hexString(serialized(TWO_FRAMES, MappingFormat::S3)),
              "00 04 00 0C "
              "00 01 F0 05 20 10 FF F8 "
              "00 02 E0 0F 81 23 00 0C 04 00 68 05 FF 9C");
    for (MappingFormat layout : ALL_LAYOUTS) {
        EXPECT_EQ(parsed(serialized(TWO_FRAMES, layout), layout), TWO_FRAMES);
    }
}

// By these cases the top five bits are kept and the low eleven halved: 0xFFFF keeps F800, and 7FF
// becomes 3FF, giving 0xFBFF.
TEST(MappingsLayout, TwoPlayerWordHalvesTheTileAndKeepsTheFlags) {
    EXPECT_EQ(twoPlayerPattern(0xA803), 0xA801);
    EXPECT_EQ(twoPlayerPattern(0x0005), 0x0002);
    EXPECT_EQ(twoPlayerPattern(0xFFFF), 0xFBFF);
    // One S2 frame of two pieces: table entry 2, count word 2, then two 8-byte pieces, each with
    // its derived word after the pattern.
    EXPECT_EQ(hexString(serialized({{{{0, 0, 0xA803, 0}, {0, 0, 0x0005, 0}}}}, MappingFormat::S2)),
              "00 02 00 02 00 00 A8 03 A8 01 00 00 00 00 00 05 00 02 00 00");
}

// The S1 x byte keeps only the low byte. 200 is 0xC8 and reads back signed as -56; -300 + 512 =
// 212 is 0xD4 and reads back as -44.
TEST(MappingsLayout, S1KeepsOnlyTheLowByteOfX) {
    const std::vector<MappingsFileFrame> wide = {{{{0, 0, 0, 200}, {0, 0, 0, -300}}}};
    const auto bytes = serialized(wide, MappingFormat::S1);
    EXPECT_EQ(hexString(bytes), "00 02 02 00 00 00 00 C8 00 00 00 00 D4 00");
    const auto back = parsed(bytes, MappingFormat::S1);
    ASSERT_EQ(back.size(), 1u);
    ASSERT_EQ(back[0].pieces.size(), 2u);
    EXPECT_EQ(back[0].pieces[0].x, -56);
    EXPECT_EQ(back[0].pieces[1].x, -44);
}

// An empty frame still takes its count: 1 byte in S1, a 2-byte word in S2 and S3. In S1, frame 1
// at 7 is 1 + 5 = 6 bytes, so frame 2 sits at 0x0D and the total of 14 is already even.
TEST(MappingsLayout, EmptyFramesInEachLayout) {
    const std::vector<MappingsFileFrame> frames = {{}, {{{1, 2, 3, 4}}}, {}};
    const struct {
        MappingFormat layout;
        const char* bytes;
    } cases[] = {
        {MappingFormat::S1, "00 06 00 07 00 0D 00 01 01 02 00 03 04 00"},
        {MappingFormat::S2, "00 06 00 08 00 12 00 00 00 01 01 02 00 03 00 01 00 04 00 00"},
        {MappingFormat::S3, "00 06 00 08 00 10 00 00 00 01 01 02 00 03 00 04 00 00"},
    };
    // Each case checks both directions: the frames serialize to the bytes and the bytes parse back
    // to the frames.
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        EXPECT_EQ(hexString(serialized(frames, c.layout)), c.bytes);
        EXPECT_EQ(parsed(hexBytes(c.bytes), c.layout), frames);
    }
}

// A table whose first entry is `firstEntry` followed by entries - 1 more, every entry naming
// one empty record placed at firstEntry.
std::vector<uint8_t> uniformTable(uint16_t firstEntry, int entries) {
    // The buffer ends 2 bytes past `firstEntry`, so the shared record has a zero count there (a
    // byte in S1, a word in S2 and S3) and reads as empty in every layout.
    std::vector<uint8_t> bytes(static_cast<size_t>(firstEntry) + 2, 0);
    // At least one entry is always written, so even a count of 0 gives a table whose first entry
    // exists.
    for (int i = 0; i < std::max(entries, 1); ++i) {
        bytes[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(firstEntry >> 8);
        bytes[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(firstEntry & 0xFF);
    }
    return bytes;
}

// The frame count comes from the first entry: 0x01FE / 2 gives 255 entries, and an odd 0x0003 in
// S1 gives 1. The S3 cases above 256 show the counts that S3 reads back, 256 and 128.
TEST(MappingsLayout, TheTableEndsWhereTheFirstFrameBegins) {
    const struct {
        MappingFormat layout;
        uint16_t firstEntry;
        size_t frames;
    } cases[] = {
        {MappingFormat::S3, 0x0400, 256},  // 512 frames read as 256
        {MappingFormat::S3, 0x0202, 128},  // 257 frames read as 128
        {MappingFormat::S3, 0x0200, 256},  // 256 frames kept whole, as a saved S3 file holds them
        {MappingFormat::S3, 0x01FE, 255},
        {MappingFormat::S1, 0x0200, 256},
        {MappingFormat::S2, 0x0200, 256},
        {MappingFormat::S1, 0x0003, 1},  // odd first entry: the record starts right after it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firstEntry);
        const auto bytes = uniformTable(c.firstEntry, static_cast<int>(c.frames));
        const auto frames = parseMappings(bytes, 0, c.layout);
        ASSERT_TRUE(frames.ok()) << frames.reason();
        EXPECT_EQ(frames->frames.size(), c.frames);
        // All entries point at the one zeroed record, so every frame read must be empty.
        for (const auto& frame : frames->frames) EXPECT_TRUE(frame.empty());
    }
}

// Entries count from the table's own start: 00 04 at offset 0x30 names 0x34, not 0x04. The second
// record's x word FF E0 reads as -32. Its two-player word 80 03 does not appear in the parsed
// pieces.
TEST(MappingsLayout, ParsesATableAtAnyPositionWithEntriesRelativeToIt) {
    // A fake ROM: 0x30 bytes of junk, the S2 table at 0x30, more junk after it.
    std::vector<uint8_t> rom(0x30, 0xEE);
    const auto table = hexBytes("00 04 00 0E  00 01 11 05 00 20 00 10 00 30  00 01 22 0A 80 07 80 03 FF E0");
    rom.insert(rom.end(), table.begin(), table.end());
    rom.insert(rom.end(), 7, 0xEE);
    const auto frames = parsed(rom, MappingFormat::S2, 0x30);
    EXPECT_EQ(frames, (std::vector<MappingsFileFrame>{{{{0x11, 0x05, 0x0020, 0x0030}}}, {{{0x22, 0x0A, 0x8007, -32}}}}));

    // Entries may share one record.
    const auto shared = hexBytes("00 06 00 06 00 06 01 FF 01 00 02 03");
    const auto sharedFrames = parsed(shared, MappingFormat::S1);
    ASSERT_EQ(sharedFrames.size(), 3u);
    for (const auto& frame : sharedFrames) EXPECT_EQ(frame, (MappingsFileFrame{{{-1, 0x01, 0x0002, 3}}}));
}

// Every case must give a non-empty reason. In the last one, the entry 2 counts from the table at
// 2, so the record at 4 lacks its fifth piece byte. Counted from the file start, entry 2 would
// instead name an empty record at 2.
TEST(MappingsLayout, RefusesTablesAndRecordsOutsideTheBytes) {
    const struct {
        const char* what;
        MappingFormat layout;
        const char* bytes;
        int64_t offset;
    } cases[] = {
        {"empty", MappingFormat::S1, "", 0},
        {"one byte", MappingFormat::S1, "00", 0},
        {"table at the very end", MappingFormat::S1, "00 02 00", 3},
        {"table one byte short", MappingFormat::S2, "00 02 00 04 00", 4},
        {"negative offset", MappingFormat::S3, "00 02 00 00", -2},
        {"offset past the end", MappingFormat::S3, "00 02 00 00", 100},
        {"huge offset", MappingFormat::S1, "00 02 00", int64_t{1} << 40},
        {"entry past the end", MappingFormat::S1, "00 04 00 20 00 00", 0},
        {"s1 count missing", MappingFormat::S1, "00 02", 0},
        {"s2 count half there", MappingFormat::S2, "00 02 00", 0},
        {"s1 piece cut short", MappingFormat::S1, "00 02 01 00 00 00 00", 0},
        {"s2 piece cut short", MappingFormat::S2, "00 02 00 01 00 00 00 00 00 00 00", 0},
        {"s3 piece cut short", MappingFormat::S3, "00 02 00 01 00 00 00 00 00", 0},
        {"s3 second piece missing", MappingFormat::S3, "00 02 00 02 00 00 00 00 00 00", 0},
        {"record relative to the table", MappingFormat::S1, "FF FF 00 02 01 00 00 00 00", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(refusal(hexBytes(c.bytes), c.layout, c.offset), "");
    }
}

// Records that fill the bytes exactly are accepted: S1 has 2 + 1 + 5 = 8 bytes and S3 has 2 + 2 +
// 6 = 10. The third call is the relative-offset case above with its missing byte added.
TEST(MappingsLayout, AcceptsRecordsThatEndExactlyAtTheEnd) {
    EXPECT_EQ(parsed(hexBytes("00 02 01 00 00 00 00 00"), MappingFormat::S1).size(), 1u);
    EXPECT_EQ(parsed(hexBytes("00 02 00 01 00 00 00 00 00 00"), MappingFormat::S3).size(), 1u);
    EXPECT_EQ(parsed(hexBytes("FF FF 00 02 01 00 00 00 00 00"), MappingFormat::S1, 2).size(), 1u);
}

TEST(MappingsLayout, RefusesMoreThan256FramesOr128Pieces) {
    // 0x0202 / 2 = 257 entries is refused by S1 and S2, but S3 reads that table as 128 frames, so
    // S3 needs 0x0804 (1026 entries) before it refuses.
    EXPECT_EQ(refusal(uniformTable(0x0202, 257), MappingFormat::S1), "the table holds more than 256 frames");
    EXPECT_EQ(refusal(uniformTable(0x0202, 257), MappingFormat::S2), "the table holds more than 256 frames");
    EXPECT_EQ(refusal(uniformTable(0x0804, 514), MappingFormat::S3), "the table holds more than 256 frames");
    // S3 reads FF FE as -2, which points before the file start. This is what shows that S3 entries
    // are signed.
    EXPECT_EQ(refusal(hexBytes("FF FE"), MappingFormat::S3), "frame 0 points before the start of the file");

    for (MappingFormat layout : ALL_LAYOUTS) {
        SCOPED_TRACE(static_cast<int>(layout));
        std::vector<MappingsFileFrame> frames(1);
        frames[0].pieces.assign(MAX_FRAGMENTS, Piece{1, 2, 3, 4});
        auto bytes = serialized(frames, layout);
        EXPECT_EQ(parsed(bytes, layout), frames);
        // Count 129 with the extra piece present.
        const size_t count = layout == MappingFormat::S1 ? 2 : 3;
        bytes[count] = 129;
        // Eight more bytes cover the 129th piece in every layout, so the refusal is about the
        // limit, not about short data.
        bytes.insert(bytes.end(), 8, 0);
        EXPECT_EQ(refusal(bytes, layout), "frame 0 has 129 pieces; at most 128 are read");
        // 255 pieces.
        bytes[count] = 255;
        // Another 8 × 127 bytes cover pieces up to 255, again leaving only the limit to refuse.
        bytes.resize(bytes.size() + 8 * 127, 0);
        EXPECT_EQ(refusal(bytes, layout), "frame 0 has 255 pieces; at most 128 are read");
    }
    // An S2/S3 count word with its high byte set is far above 128, not its low byte.
    std::vector<uint8_t> words = hexBytes("00 02 01 01");
    words.resize(0x2000, 0);
    EXPECT_EQ(refusal(words, MappingFormat::S3), "frame 0 has 257 pieces; at most 128 are read");
    EXPECT_EQ(refusal(words, MappingFormat::S2), "frame 0 has 257 pieces; at most 128 are read");
}

TEST(MappingsLayout, SerializeRefusesOffsetsTheGameCannotReach) {
    // S1 and S3 read entries signed: 32767 is the last frame position. S1 records are 1 + 5n
    // bytes: 256 frames whose first 255 hold 6400 pieces put the last record at exactly 32767.
    std::vector<MappingsFileFrame> frames(256);
    // 6400 pieces fill frames 0 to 49 with 128 each, since the loop leaves the last frame out.
    // Table 512 + 50 × 641 + 205 empty records of 1 byte puts frame 255 at 32767. Its 16 bytes and
    // one pad give the size checked below.
    int pieces = 6400;
    for (size_t i = 0; i + 1 < frames.size() && pieces > 0; ++i) {
        const int n = std::min(pieces, MAX_FRAGMENTS);
        frames[i].pieces.assign(static_cast<size_t>(n), Piece{1, 2, 3, 4});
        pieces -= n;
    }
    frames.back().pieces.assign(3, Piece{-1, 0x0F, 0xFFFF, -1});
    const auto bytes = serialized(frames, MappingFormat::S1);
    ASSERT_EQ(bytes.size(), 32767u + 16 + 1);
    EXPECT_EQ(bytes[2 * 255], 0x7F);
    EXPECT_EQ(bytes[2 * 255 + 1], 0xFF);
    EXPECT_EQ(parsed(bytes, MappingFormat::S1), frames);
    // Frame 200 was empty, so one 5-byte piece moves the last record to 32772, past the signed
    // limit.
    frames[200].pieces.push_back(Piece{});  // last record moves to 32772
    EXPECT_FALSE(serializeMappings(frames, MappingFormat::S1).has_value());
    EXPECT_EQ(largestFrameOffset(MappingFormat::S1), 32767);
    EXPECT_EQ(largestFrameOffset(MappingFormat::S3), 32767);

    // S2 reads them unsigned: positions past 32767 are reachable.
    MappingsFileFrame fullFrame;
    fullFrame.pieces.assign(MAX_FRAGMENTS, Piece{1, 2, 3, 4});
    // 64 S2 entries make a 128-byte table, and each full frame is 1026 bytes. The last record sits
    // at 64766: above 32767 but within an unsigned word.
    std::vector<MappingsFileFrame> many(63, fullFrame);
    many.push_back(MappingsFileFrame{});
    const auto s2 = serializeMappings(many, MappingFormat::S2);
    ASSERT_TRUE(s2.has_value());
    EXPECT_EQ(readBE16(*s2, 2 * 63), 128 + 63 * (2 + 8 * 128));
    EXPECT_EQ(parsed(*s2, MappingFormat::S2), many);
    // The same frames in S3 take 770 bytes each, putting the last record at 48638, past S3's
    // signed limit.
    EXPECT_FALSE(serializeMappings(many, MappingFormat::S3).has_value());

    // 256 full S2 frames need over 262000 bytes, past any 16-bit offset, so every layout refuses.
    std::vector<MappingsFileFrame> full(MAX_FRAMES);
    for (auto& frame : full) frame.pieces.assign(MAX_FRAGMENTS, Piece{});
    for (MappingFormat layout : ALL_LAYOUTS) EXPECT_FALSE(serializeMappings(full, layout).has_value());
}

TEST(MappingsLayout, SerializeRefusesWhatTheLoaderWouldRefuse) {
    EXPECT_FALSE(serializeMappings(std::vector<MappingsFileFrame>(MAX_FRAMES + 1), MappingFormat::S3).has_value());
    std::vector<MappingsFileFrame> big(1);
    big[0].pieces.resize(MAX_FRAGMENTS + 1);
    EXPECT_FALSE(serializeMappings(big, MappingFormat::S1).has_value());
    // No frames serialize to no bytes at all, not even a table, and still count as a success.
    EXPECT_EQ(hexString(serialized({}, MappingFormat::S1)), "");
}

// Varied mappings: sizes from one frame to 256, empty frames, full frames, extreme values.
std::vector<std::vector<MappingsFileFrame>> variedMappings() {
    std::vector<std::vector<MappingsFileFrame>> result;
    result.push_back({{{{0, 0x0F, 0, 0}}}});
    result.push_back({{}});
    result.push_back({{}, {}, {{{127, 0xFF, 0xFFFF, 127}}}});
    result.push_back({{{{-128, 0x00, 0x8000, -128}, {127, 0x0F, 0x7FFF, 127}}}});
    // The fixed seed makes the generated cases the same on every run.
    std::mt19937 random(12345);
    for (int size : {2, 7, 40, 255, 256}) {
        std::vector<MappingsFileFrame> frames(static_cast<size_t>(size));
        for (auto& frame : frames) {
            const int roll = static_cast<int>(random() % 10);
            // One roll in ten gives an empty frame and one gives a full frame of MAX_FRAGMENTS;
            // the rest give 1 to 12 pieces.
            const int count = roll == 0 ? 0 : roll == 1 ? MAX_FRAGMENTS : static_cast<int>(random() % 12) + 1;
            for (int k = 0; k < count; ++k) {
                frame.pieces.push_back(Piece{static_cast<int8_t>(random()), static_cast<uint8_t>(random()),
                                                    static_cast<uint16_t>(random()), static_cast<int8_t>(random())});
            }
        }
        // Keep every layout within its offsets.
        while (serializeMappings(frames, MappingFormat::S2) == std::nullopt ||
               serializeMappings(frames, MappingFormat::S1) == std::nullopt ||
               serializeMappings(frames, MappingFormat::S3) == std::nullopt) {
            // Full frames can push the later records past a layout's offset limit. Trailing frames
            // are dropped until all three layouts serialize.
            frames.pop_back();
        }
        result.push_back(std::move(frames));
    }
    return result;
}

TEST(MappingsLayout, RoundTripsInEveryLayoutAndThroughTheModel) {
    auto model = std::make_unique<SpriteMappings>();
    for (const auto& frames : variedMappings()) {
        SCOPED_TRACE(frames.size());
        for (MappingFormat layout : ALL_LAYOUTS) {
            const auto bytes = serialized(frames, layout);
            // Every layout ends on an even size, S1 through its pad byte.
            EXPECT_EQ(bytes.size() % 2, 0u);
            EXPECT_EQ(parsed(bytes, layout), frames);
            // Loaded and saved again unedited: the same bytes.
            const auto loaded = parseMappings(bytes, 0, layout);
            ASSERT_TRUE(loaded);
            // Saving the parsed frames with the parse's `source` and entries must reproduce the
            // loaded bytes exactly.
            EXPECT_EQ(serializeMappings(loaded->frames, layout, loaded->source.get(), loaded->source->entries), bytes);
        }
        // The model is reused across sets, and a 3-frame set is followed by a 1-frame one. The
        // check on the first unused slot therefore shows that storing clears frames left from a
        // longer set.
        storeMappings(*model, frames);
        EXPECT_EQ(static_cast<size_t>(model->frameCount), frames.size());
        EXPECT_EQ(mappingsFileFrames(*model), frames);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(model->frames[i].disabled != 0, frames[i].empty());
            // Empty frames are marked disabled, yet still hold at least one fragment in the model.
            EXPECT_GE(model->frames[i].fragmentCount, 1);
        }
        if (frames.size() < MAX_FRAMES) {
            EXPECT_FALSE(model->frames[frames.size()].inUse());
        }
    }
}

}  // namespace
}  // namespace mappings_test
