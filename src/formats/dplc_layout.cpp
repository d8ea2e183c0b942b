/*
 * Converts DPLC frames, which are lists of tile-count and art-offset entries, to and from
 * big-endian bytes in three versions. dplcRecordFormat describes each version's record to the
 * shared table code. On load, parseDplc lets parseTable cut the file into records and decodes each
 * one with parseDplcRecord. On save, serializeDplc encodes the frames with encodeDplcRecord and
 * hands them to serializeTable, which may reuse the records of a loaded source.
 */
#include "formats/dplc_layout.h"

#include "common/bytes.h"

RecordFormat dplcRecordFormat(MappingFormat version) {
    RecordFormat format;
    format.countSize = version == MappingFormat::S1 ? 1 : 2;
    format.unitSize = 2;
    format.signedEntries = version != MappingFormat::S2;
    format.countLessOne = version == MappingFormat::S3;
    format.maxUnits = version == MappingFormat::S1 ? 255 : DPLC_MAX_ENTRIES;  // a count byte holds 255
    format.unitName = "entries";
    return format;
}

// The tile count is stored less one in four bits and the offset in twelve, so only 1 to 16 tiles
// and offsets up to 0xFFF survive; larger values keep only their low bits. For 4 tiles at offset
// 0x123 the word is 0x3123, or 0x1233 in S3.
uint16_t encodeDplcEntry(const DplcEntry& entry, MappingFormat version) {
    const unsigned tiles = (entry.tiles - 1u) & 0xF;
    const unsigned offset = entry.offset & 0xFFFu;
    return static_cast<uint16_t>(version == MappingFormat::S3 ? (offset << 4) | tiles : (tiles << 12) | offset);
}

DplcEntry decodeDplcEntry(uint16_t word, MappingFormat version) {
    // S3 holds the tile count in the low nibble and the offset in the top twelve bits, so 0x1233
    // gives 4 tiles at 0x123.
    if (version == MappingFormat::S3) return DplcEntry{static_cast<uint8_t>((word & 0xF) + 1), static_cast<uint16_t>(word >> 4)};
    return DplcEntry{static_cast<uint8_t>((word >> 12) + 1), static_cast<uint16_t>(word & DPLC_MAX_OFFSET)};
}

Result<DplcFrame> parseDplcRecord(std::span<const uint8_t> record, MappingFormat version) {
    const RecordFormat format = dplcRecordFormat(version);
    if (!fits(record, 0, format.countSize)) return fail("the record has no count");
    const uint32_t count = format.countSize == 1 ? byteAt(record, 0) : readBE16(record, 0);
    const int64_t entries = unitsOfCount(format, count);
    if (entries > format.maxUnits) {
        return fail("the frame has " + std::to_string(entries) + " entries; at most " + std::to_string(format.maxUnits) +
                    " are read");
    }
    // The record must be exactly the count field plus two bytes per entry, so both missing and
    // trailing bytes fail.
    if (static_cast<int64_t>(record.size()) != recordBytes(format, entries)) {
        return fail("the record does not hold its " + std::to_string(entries) + " entries exactly");
    }
    DplcFrame frame;
    for (int64_t k = 0; k < entries; ++k) frame.push_back(decodeDplcEntry(readBE16(record, format.countSize + 2 * k), version));
    return frame;
}

Result<ParsedDplc> parseDplc(std::span<const uint8_t> bytes, int64_t tableOffset, MappingFormat version) {
    Result<ParsedTable> table = parseTable(bytes, tableOffset, dplcRecordFormat(version), version);
    if (!table) return fail(table.reason());
    ParsedDplc parsed;
    for (const auto& record : table->records) {
        Result<DplcFrame> frame = parseDplcRecord(record, version);
        // One bad record fails the whole file, and the reason given is that record's.
        if (!frame) return fail(frame.reason());
        parsed.frames.push_back(std::move(*frame));
    }
    parsed.source = std::move(table->source);
    parsed.coveredBytes = table->coveredBytes;
    return parsed;
}

std::vector<uint8_t> encodeDplcRecord(const DplcFrame& frame, MappingFormat version) {
    const RecordFormat format = dplcRecordFormat(version);
    std::vector<uint8_t> out;
    // No range check is made here. serializeDplc rejects frames above maxUnits first, so the S1
    // count still fits its byte.
    const uint32_t count = countOfUnits(format, static_cast<int64_t>(frame.size()));
    if (format.countSize == 1) {
        putByte(out, count);
    } else {
        putBE16(out, count);
    }
    for (const DplcEntry& entry : frame) putBE16(out, encodeDplcEntry(entry, version));
    return out;
}

std::optional<std::vector<uint8_t>> serializeDplc(std::span<const DplcFrame> frames, MappingFormat version,
                                                  const MappingsSource* source, std::span<const int32_t> sourceRecords) {
    std::vector<std::vector<uint8_t>> encoded;
    const int64_t most = dplcRecordFormat(version).maxUnits;
    for (const DplcFrame& frame : frames) {
        if (static_cast<int64_t>(frame.size()) > most) return std::nullopt;
        encoded.push_back(encodeDplcRecord(frame, version));
    }
    return serializeTable(encoded, dplcRecordFormat(version), version, source, sourceRecords);
}
