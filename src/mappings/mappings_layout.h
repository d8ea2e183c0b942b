#pragma once
// The S1, S2 and S3 mappings file layouts as pure byte work: parse a table at any position of
// a byte span, serialize frames into a stand-alone file. The console commands and batch tools
// sit on top of these.
//
// Every layout is an offset table followed by frame records, all big-endian:
//   table at T:  entry i (2 bytes) = position of frame i relative to T; entry 0 / 2 = frames
//   S1 record:   count (1 byte), then per piece  y(1) shape(1) pattern(2) x(1, signed)
//   S2 record:   count (2 bytes), then per piece y(1) shape(1) pattern(2) twoPlayer(2) x(2)
//   S3 record:   count (2 bytes), then per piece y(1) shape(1) pattern(2) x(2)
// A count of 0 is an empty (disabled) frame.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "mappings/sprite_mappings.h"

// The fields of one fragment that a mappings file holds.
struct MappingPiece {
    int8_t y = 0;
    uint8_t shape = 0;
    uint16_t pattern = 0;
    int16_t x = 0;

    friend bool operator==(const MappingPiece&, const MappingPiece&) = default;
};

// One frame record as stored in a file: no pieces means an empty frame, which the editor
// keeps as a disabled frame.
struct MappingsFileFrame {
    std::vector<MappingPiece> pieces;

    bool empty() const { return pieces.empty(); }
    friend bool operator==(const MappingsFileFrame&, const MappingsFileFrame&) = default;
};

// Bytes of one frame record in a layout: the count field plus its pieces.
int32_t recordSize(MappingFormat layout, int32_t pieceCount);

// The S2 two-player pattern word: priority, palette and flip bits kept, tile number halved.
uint16_t twoPlayerPattern(uint16_t pattern);

// Reads the table at tableOffset and every frame it names. Nothing when the table or any
// record reaches outside bytes, the table names more than MAX_FRAMES frames or a record
// holds more than MAX_FRAGMENTS pieces. A first entry below 2 gives no frames. S3 tables of
// more than 256 frames are read as half as many (a first entry of 0x0400 gives 256 frames).
std::optional<std::vector<MappingsFileFrame>> parseMappings(std::span<const uint8_t> bytes, int64_t tableOffset,
                                                            MappingFormat layout);

// A stand-alone file: table at position 0, records in frame order, S1 padded to even length.
// Nothing when a record would need an offset above 65535, or when the frames exceed
// MAX_FRAMES or a frame MAX_FRAGMENTS pieces (files the loaders would refuse).
std::optional<std::vector<uint8_t>> serializeMappings(std::span<const MappingsFileFrame> frames,
                                                      MappingFormat layout);

// The frames of the model as a file holds them (disabled frames become empty records).
std::vector<MappingsFileFrame> mappingsFileFrames(const SpriteMappings& mappings);

// Replaces the whole model with these frames (at most MAX_FRAMES, each at most MAX_FRAGMENTS
// pieces): empty records become disabled frames holding one defaultFragment, every
// fragment takes its tiles from the bank, both selections become 0. The format is left alone.
void storeMappings(SpriteMappings& mappings, std::span<const MappingsFileFrame> frames);
