/*
 * Reads and writes sprite mappings in the S1, S2 and S3 layouts, and moves frames between those
 * bytes and the SpriteMappings model. The per-layout sizes from pieceSize and countSize drive both
 * mappingsRecordFormat, which the shared table code uses to find records, and the piece loops
 * here. Loading runs parseMappings and then storeMappings. Saving feeds mappingsFileFrames and
 * mappingsSourceRecords, whose vectors pair up by index, into serializeMappings.
 */
#include "formats/mappings_layout.h"

#include <algorithm>

#include "common/bytes.h"

namespace {


int32_t pieceSize(MappingFormat layout) {
    switch (layout) {
        case MappingFormat::S1: return 5;
        case MappingFormat::S2: return 8;
        case MappingFormat::S3: return 6;
    }
    return 6;
}

int32_t countSize(MappingFormat layout) { return layout == MappingFormat::S1 ? 1 : 2; }

Piece readPiece(std::span<const uint8_t> bytes, int64_t position, MappingFormat layout) {
    Piece piece;
    piece.y = static_cast<int8_t>(byteAt(bytes, position));
    piece.shape = byteAt(bytes, position + 1);
    piece.pattern = readBE16(bytes, position + 2);
    switch (layout) {
        case MappingFormat::S1: piece.x = static_cast<int8_t>(byteAt(bytes, position + 4)); break;
        case MappingFormat::S2: {
            const uint16_t word = readBE16(bytes, position + 4);
            // The S2 two-player word is kept only when it differs from the one twoPlayerPattern
            // derives. encodeRecord can then rebuild the usual case and still write an unusual
            // word back unchanged.
            if (word != twoPlayerPattern(piece.pattern)) piece.twoPlayer = word;
            piece.x = static_cast<int16_t>(readBE16(bytes, position + 6));
            break;
        }
        case MappingFormat::S3: piece.x = static_cast<int16_t>(readBE16(bytes, position + 4)); break;
    }
    return piece;
}


}  // namespace

int32_t recordSize(MappingFormat layout, int32_t pieceCount) {
    // For example, three S2 pieces take 2 + 8 × 3 = 26 bytes, and three S1 pieces take 1 + 5 × 3 =
    // 16.
    return countSize(layout) + pieceSize(layout) * pieceCount;
}

uint16_t twoPlayerPattern(uint16_t pattern) {
    return static_cast<uint16_t>((pattern & PATTERN_FLAGS) | ((pattern & PATTERN_TILE_MASK) >> 1));
}

Result<ParsedMappings> parseMappings(std::span<const uint8_t> bytes, int64_t tableOffset, MappingFormat layout) {
    Result<ParsedTable> table = parseTable(bytes, tableOffset, mappingsRecordFormat(layout), layout);
    if (!table) return fail(table.reason());
    ParsedMappings parsed;
    for (const auto& record : table->records) {
        MappingsFileFrame frame;
        // The piece count comes from the record length as parseTable cut it, not from the count
        // field. Integer division drops a partial piece, so a 14-byte S3 record gives (14 - 2) / 6
        // = 2 pieces.
        const int64_t pieces = (static_cast<int64_t>(record.size()) - countSize(layout)) / pieceSize(layout);
        for (int64_t k = 0; k < pieces; ++k) {
            frame.pieces.push_back(readPiece(record, countSize(layout) + pieceSize(layout) * k, layout));
        }
        parsed.frames.push_back(std::move(frame));
    }
    parsed.source = std::move(table->source);
    parsed.coveredBytes = table->coveredBytes;
    return parsed;
}

Result<MappingsFileFrame> parseRecord(std::span<const uint8_t> record, MappingFormat layout) {
    if (!fits(record, 0, countSize(layout))) return fail("the record has no count");
    const int64_t pieces = layout == MappingFormat::S1 ? byteAt(record, 0) : readBE16(record, 0);
    if (pieces > MAX_FRAGMENTS) {
        return fail("the frame has " + std::to_string(pieces) + " pieces; at most " + std::to_string(MAX_FRAGMENTS) +
                    " are read");
    }
    // The length must match exactly: an S1 record with count 2 needs 1 + 5 × 2 = 11 bytes, no more
    // and no fewer.
    if (static_cast<int64_t>(record.size()) != recordSize(layout, static_cast<int32_t>(pieces))) {
        return fail("the record does not hold its " + std::to_string(pieces) + " pieces exactly");
    }
    MappingsFileFrame frame;
    for (int64_t k = 0; k < pieces; ++k) {
        frame.pieces.push_back(readPiece(record, countSize(layout) + pieceSize(layout) * k, layout));
    }
    return frame;
}

std::vector<uint8_t> encodeRecord(const MappingsFileFrame& frame, MappingFormat layout) {
    std::vector<uint8_t> out;
    // The count is written unchecked, and an S1 count byte keeps only its low eight bits.
    // serializeMappings rejects frames above MAX_FRAGMENTS before calling this.
    const auto count = static_cast<uint32_t>(frame.pieces.size());
    if (layout == MappingFormat::S1) {
        putByte(out, count);
    } else {
        putBE16(out, count);
    }
    for (const Piece& piece : frame.pieces) {
        putByte(out, static_cast<uint8_t>(piece.y));
        putByte(out, piece.shape);
        putBE16(out, piece.pattern);
        switch (layout) {
            case MappingFormat::S1: putByte(out, static_cast<uint16_t>(piece.x)); break;  // low byte only
            case MappingFormat::S2:
                // When no word was kept, the derived one is written, which is the same word
                // readPiece dropped. A loaded file therefore saves back to the same bytes.
                putBE16(out, piece.twoPlayer.value_or(twoPlayerPattern(piece.pattern)));
                putBE16(out, static_cast<uint16_t>(piece.x));
                break;
            case MappingFormat::S3: putBE16(out, static_cast<uint16_t>(piece.x)); break;
        }
    }
    return out;
}

std::optional<std::vector<uint8_t>> serializeMappings(std::span<const MappingsFileFrame> frames, MappingFormat layout,
                                                      const MappingsSource* source,
                                                      std::span<const int32_t> sourceRecords) {
    // All limits are checked before anything is encoded, so a refused save yields nothing rather
    // than a partial file.
    if (frames.size() > static_cast<size_t>(MAX_FRAMES)) return std::nullopt;
    std::vector<std::vector<uint8_t>> encoded;
    encoded.reserve(frames.size());
    for (const auto& frame : frames) {
        if (frame.pieces.size() > static_cast<size_t>(MAX_FRAGMENTS)) return std::nullopt;
        encoded.push_back(encodeRecord(frame, layout));
    }
    return serializeTable(encoded, mappingsRecordFormat(layout), layout, source, sourceRecords);
}

int64_t largestFrameOffset(MappingFormat layout) { return largestOffset(mappingsRecordFormat(layout)); }

RecordFormat mappingsRecordFormat(MappingFormat layout) {
    RecordFormat format;
    format.countSize = countSize(layout);
    format.unitSize = pieceSize(layout);
    format.signedEntries = layout != MappingFormat::S2;
    format.halveLongTables = layout == MappingFormat::S3;
    format.maxUnits = MAX_FRAGMENTS;
    format.unitName = "pieces";
    return format;
}

std::vector<MappingsFileFrame> mappingsFileFrames(const SpriteMappings& mappings) {
    std::vector<MappingsFileFrame> frames;
    if (!mappings.loaded()) return frames;
    // Frames past MAX_FRAMES are dropped, so the result never exceeds what serializeMappings
    // accepts.
    const int frameCount = std::min<int>(mappings.frameCount, MAX_FRAMES);
    frames.resize(static_cast<size_t>(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        // Disabled or unused frames stay as empty records, which encodeRecord writes with a count
        // of 0.
        if (frame.disabled || !frame.inUse()) continue;
        const int count = std::min<int>(frame.fragmentCount, MAX_FRAGMENTS);
        auto& pieces = frames[static_cast<size_t>(i)].pieces;
        pieces.reserve(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) pieces.push_back(frame.fragments[static_cast<size_t>(k)].fields());
    }
    return frames;
}

std::vector<int32_t> mappingsSourceRecords(const SpriteMappings& mappings) {
    std::vector<int32_t> records;
    if (!mappings.loaded()) return records;
    // This uses the same bound as mappingsFileFrames, so entry i is the source record of frame i,
    // as serializeMappings pairs them.
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        records.push_back(mappings.frames[static_cast<size_t>(i)].sourceRecord);
    }
    return records;
}

void storeMappings(SpriteMappings& mappings, std::span<const MappingsFileFrame> frames) {
    const size_t frameCount = std::min(frames.size(), static_cast<size_t>(MAX_FRAMES));
    for (size_t i = 0; i < static_cast<size_t>(MAX_FRAMES); ++i) {
        MappingFrame& frame = mappings.frames[i];
        // Every slot up to MAX_FRAMES is reset first, so frames beyond the new count keep nothing
        // from the previous model.
        frame = MappingFrame{};
        if (i >= frameCount) continue;
        const auto& pieces = frames[i].pieces;
        if (pieces.empty()) {
            // An empty record becomes a disabled frame with one default fragment.
            // mappingsFileFrames turns disabled frames back into empty records, so the round trip
            // holds.
            frame.fragmentCount = 1;
            frame.disabled = 1;
            frame.fragments[0] = defaultFragment();
            continue;
        }
        const size_t count = std::min(pieces.size(), static_cast<size_t>(MAX_FRAGMENTS));
        frame.fragmentCount = static_cast<uint8_t>(count);
        for (size_t k = 0; k < count; ++k) {
            frame.fragments[k].setFields(pieces[k]);
        }
    }
    mappings.frameCount = static_cast<uint16_t>(frameCount);
    // Both selections return to 0 because the old indices may point past the new frames or
    // fragments.
    mappings.currentFrame = 0;
    mappings.currentFragment = 0;
}
