#pragma once
// The S1, S2 and S3 mappings file layouts as pure byte work: read a table at any position of
// a byte span the way the game reads it, and write frames back, reusing what an unedited
// file held so that "loaded, edited nothing, saved" gives the same bytes.
//
// Every layout is an offset table followed by frame records, all big-endian:
//   table at T:  entry i (2 bytes) = position of frame i relative to T (S2 reads it unsigned,
//                S1 and S3 signed); the table ends where the first frame begins
//   S1 record:   count (1 byte), then per piece  y(1) shape(1) pattern(2) x(1, signed)
//   S2 record:   count (2 bytes), then per piece y(1) shape(1) pattern(2) twoPlayer(2) x(2)
//   S3 record:   count (2 bytes), then per piece y(1) shape(1) pattern(2) x(2)
// A count of 0 is an empty (disabled) frame. An entry of 0 names the table itself: the game
// reads its first word as the count, so with a first entry of 0 that frame is empty.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "formats/offset_table.h"
#include "model/sprite_mappings.h"

// One frame record as stored in a file: no pieces means an empty frame, which the editor
// keeps as a disabled frame.
struct MappingsFileFrame {
    std::vector<Piece> pieces;

    bool empty() const { return pieces.empty(); }
    friend bool operator==(const MappingsFileFrame&, const MappingsFileFrame&) = default;
};

struct ParsedMappings {
    std::vector<MappingsFileFrame> frames;
    std::shared_ptr<MappingsSource> source;
    int64_t coveredBytes = 0;  // bytes from the table start that the table, records and pad hold
};

// Bytes of one frame record in a layout: the count field plus its pieces.
int32_t recordSize(MappingFormat layout, int32_t pieceCount);

// The S2 two-player pattern word: priority, palette and flip bits kept, tile number halved.
uint16_t twoPlayerPattern(uint16_t pattern);

// Reads the table at tableOffset as the game reads it: entries up to the smallest frame
// position (an S3 table of more than 255 frames is read as half as many, for the S3K files
// that keep two tables one after the other), then every record. A reason (naming the frame)
// for a table that is not there, an entry before the file, a record past its end, more than
// MAX_FRAMES frames or a record of more than MAX_FRAGMENTS pieces.
Result<ParsedMappings> parseMappings(std::span<const uint8_t> bytes, int64_t tableOffset, MappingFormat layout);

// The record format of a mappings layout: count byte and 5-byte pieces (S1), count word and
// 8-byte pieces (S2), count word and 6-byte pieces (S3).
RecordFormat mappingsRecordFormat(MappingFormat layout);

// The largest position of a frame an entry can name: 65535 in S2, which reads entries
// unsigned, 32767 in S1 and S3, which read them signed.
int64_t largestFrameOffset(MappingFormat layout);

// One record on its own (a count and its pieces), as a layout stores it; a reason when it
// is cut short, holds more than MAX_FRAGMENTS pieces or has bytes left over.
Result<MappingsFileFrame> parseRecord(std::span<const uint8_t> record, MappingFormat layout);

// One frame's record in a layout.
std::vector<uint8_t> encodeRecord(const MappingsFileFrame& frame, MappingFormat layout);

// A stand-alone file: table at position 0, then the records, S1 padded to even length. With
// the source of a file loaded in this layout (and each frame's record in it, or -1), frames
// that are unchanged keep their record, shared records stay shared and the records keep the
// file's order; when nothing changed the loaded bytes come back exactly. Nothing when a record
// would need an offset above largestFrameOffset, or when the frames exceed MAX_FRAMES or a frame
// MAX_FRAGMENTS pieces (files the loaders would refuse).
std::optional<std::vector<uint8_t>> serializeMappings(std::span<const MappingsFileFrame> frames, MappingFormat layout,
                                                      const MappingsSource* source = nullptr,
                                                      std::span<const int32_t> sourceRecords = {});

// The frames of the model as a file holds them (disabled frames become empty records), and
// the record each came from.
std::vector<MappingsFileFrame> mappingsFileFrames(const SpriteMappings& mappings);
std::vector<int32_t> mappingsSourceRecords(const SpriteMappings& mappings);

// Replaces the whole model with these frames (at most MAX_FRAMES, each at most MAX_FRAGMENTS
// pieces): empty records become disabled frames holding one defaultFragment, every
// fragment takes its tiles from the bank, both selections become 0. The format is left alone.
void storeMappings(SpriteMappings& mappings, std::span<const MappingsFileFrame> frames);
