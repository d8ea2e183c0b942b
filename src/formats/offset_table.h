#pragma once
// The shape that sprite mappings and DPLC files share: a table of word offsets (one per
// frame, from the table start) followed by one record per frame, a count then fixed-size
// units. Read the way the game reads it; written back reusing what a loaded file held, so
// that "loaded, edited nothing, saved" gives the same bytes.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "formats/asm_source.h"
#include "model/sprite_mappings.h"

// How one kind of table builds its records.
struct RecordFormat {
    int countSize = 2;               // 1 (a count byte) or 2 (a count word)
    int unitSize = 6;                // bytes of one piece or entry
    bool signedEntries = true;       // the game adds the entries as signed words
    bool halveLongTables = false;    // tables of more than MAX_FRAMES entries are two in a row
    bool countLessOne = false;       // the count word holds units - 1 ($FFFF: none)
    int64_t maxUnits = MAX_FRAGMENTS;
    const char* unitName = "pieces";
};

// Units a count field stands for, and the count field for a number of units.
int64_t unitsOfCount(const RecordFormat& format, uint32_t count);
uint32_t countOfUnits(const RecordFormat& format, int64_t units);
// Bytes of a record of that many units.
int64_t recordBytes(const RecordFormat& format, int64_t units);
// The largest frame position an entry can name: 65535 unsigned, 32767 signed.
int64_t largestOffset(const RecordFormat& format);

// One record of a loaded file.
struct MappingsRecord {
    int64_t offset = 0;          // from the table start; 0 is the table's own first word
    std::vector<uint8_t> bytes;  // count and units, exactly as stored
};

// What a loaded file held, so that a save in its layout (and form) can keep it.
struct MappingsSource {
    MappingFormat layout = MappingFormat::S1;  // the layout or DPLC version
    // A binary file: its bytes from the table start to the end of the last record (and a pad
    // byte), the record of each frame, the records in file order.
    std::vector<uint8_t> bytes;
    std::vector<int32_t> entries;
    std::vector<MappingsRecord> records;
    // An assembly file: the parsed source, and the form and table the frames came from.
    std::shared_ptr<const AsmSource> assembly;
    AsmForm form = AsmForm::Macro;
    std::string tableLabel;
    std::string fileName;  // where the source was read from
};

struct ParsedTable {
    std::vector<std::vector<uint8_t>> records;  // each frame's record, in table order
    std::shared_ptr<MappingsSource> source;
    int64_t coveredBytes = 0;  // bytes from the table start that the table, records and pad hold
};

// Reads the table at tableOffset: entries while the next one still lies before the smallest
// frame position seen so far (an entry of 0 names the table itself, whose first word is then
// read as a count), then every record. A reason (naming the frame) for a table that is not
// there, an entry before the file, a record past its end, more than MAX_FRAMES frames or a
// record of more units than the format allows. When the length of the table is known (an
// assembly source lists its entries), exactly `listedEntries` entries are read.
Result<ParsedTable> parseTable(std::span<const uint8_t> bytes, int64_t tableOffset, const RecordFormat& format,
                               MappingFormat layout, int64_t listedEntries = -1);

// A stand-alone file of these records: table at 0, records after it, padded to even length.
// With the source of a file loaded in this layout (and each frame's record in it, or -1),
// unchanged frames keep their record, shared records stay shared and the records keep the
// file's order; when nothing changed the loaded bytes come back exactly. Nothing when a
// record would need a position above largestOffset or there are more than MAX_FRAMES frames.
std::optional<std::vector<uint8_t>> serializeTable(const std::vector<std::vector<uint8_t>>& records,
                                                   const RecordFormat& format, MappingFormat layout,
                                                   const MappingsSource* source, std::span<const int32_t> sourceRecords);
