#pragma once
// DPLC (dynamic pattern load cue) files: the same shape as a mappings file, a table of word
// offsets then one record per frame, each a count and entries of one big-endian word:
//   version 1 (S1):  count byte = entries; entry = (tiles - 1) << 12 | art tile offset
//   version 2 (S2, and the S3K player characters): count word = entries; entry as version 1
//   version 3 (most S3K objects): count word = entries - 1 ($FFFF: none);
//                                 entry = art tile offset << 4 | (tiles - 1)
// Entries are loaded in order, each run of tiles placed after the one before it, from tile 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "common/result.h"
#include "formats/offset_table.h"
#include "model/sprite_mappings.h"

using DplcFrame = std::vector<DplcEntry>;


RecordFormat dplcRecordFormat(MappingFormat version);

uint16_t encodeDplcEntry(const DplcEntry& entry, MappingFormat version);
DplcEntry decodeDplcEntry(uint16_t word, MappingFormat version);

struct ParsedDplc {
    std::vector<DplcFrame> frames;
    std::shared_ptr<MappingsSource> source;
    int64_t coveredBytes = 0;
};

// Reads the table at offset with the rules of the mappings loader (the table ends where the
// first frame begins; an entry of 0 names the table itself).
Result<ParsedDplc> parseDplc(std::span<const uint8_t> bytes, int64_t tableOffset, MappingFormat version);
// One record on its own, as an assembly file gives it.
Result<DplcFrame> parseDplcRecord(std::span<const uint8_t> record, MappingFormat version);
std::vector<uint8_t> encodeDplcRecord(const DplcFrame& frame, MappingFormat version);
// A stand-alone file; unchanged frames of a loaded source keep their records (see serializeTable).
// Nothing when a frame holds more entries than the version's count can say.
std::optional<std::vector<uint8_t>> serializeDplc(std::span<const DplcFrame> frames, MappingFormat version,
                                                  const MappingsSource* source = nullptr,
                                                  std::span<const int32_t> sourceRecords = {});
