/*
 * Reads offset-table sprite mappings in the S1, S2 and S3 layouts and writes them back, converting
 * between file frames and the SpriteMappings model. parseMappings turns a table and its records
 * into frames and fills a shared MappingsSource with the raw bytes, every distinct record in file
 * order and each frame's record number. mappingsFileFrames and mappingsSourceRecords read the
 * edited model back out. serializeMappings encodes those frames and either returns the loaded
 * bytes unchanged or has layOut rebuild the file, keeping unchanged records where they stood.
 * storeMappings writes parsed frames into the model.
 */
#include "mappings/mappings_layout.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <list>
#include <map>

#include "common/bytes.h"

namespace {

// The largest frame position an entry can hold: S2 reads entries unsigned, S1 and S3 signed.
int64_t maxOffset(MappingFormat layout) { return layout == MappingFormat::S2 ? 0xFFFF : 0x7FFF; }
// Entries read before giving up on a table: an S3 table may hold twice MAX_FRAMES.
constexpr size_t MAX_TABLE_ENTRIES = 2 * MAX_FRAMES + 2;

// Bytes per piece: S1 is y, shape, pattern (2) and a one-byte x; S3 widens x to two bytes; S2 adds
// the two-player word before x. The value after the switch covers values outside the three
// enumerators.
int32_t pieceSize(MappingFormat layout) {
    switch (layout) {
        case MappingFormat::S1: return 5;
        case MappingFormat::S2: return 8;
        case MappingFormat::S3: return 6;
    }
    return 6;
}

int32_t countSize(MappingFormat layout) { return layout == MappingFormat::S1 ? 1 : 2; }

// The caller has already checked that the whole record fits, so each piece read here stays inside
// bytes.
MappingPiece readPiece(std::span<const uint8_t> bytes, int64_t position, MappingFormat layout) {
    MappingPiece piece;
    piece.y = static_cast<int8_t>(byteAt(bytes, position));
    piece.shape = byteAt(bytes, position + 1);
    piece.pattern = readBE16(bytes, position + 2);
    switch (layout) {
        case MappingFormat::S1: piece.x = static_cast<int8_t>(byteAt(bytes, position + 4)); break;
        case MappingFormat::S2: {
            const uint16_t word = readBE16(bytes, position + 4);
            // The two-player word is stored only when it differs from the one derived from
            // pattern, so encodeRecord's value_or writes the same word back either way.
            if (word != twoPlayerPattern(piece.pattern)) piece.twoPlayer = word;
            piece.x = static_cast<int16_t>(readBE16(bytes, position + 6));
            break;
        }
        case MappingFormat::S3: piece.x = static_cast<int16_t>(readBE16(bytes, position + 4)); break;
    }
    return piece;
}

std::string frameName(size_t i) { return "frame " + std::to_string(i); }

}  // namespace

// For example, S2 with 3 pieces gives 2 + 8 * 3 = 26 bytes.
int32_t recordSize(MappingFormat layout, int32_t pieceCount) {
    return countSize(layout) + pieceSize(layout) * pieceCount;
}

uint16_t twoPlayerPattern(uint16_t pattern) {
    // For example, 0x8123 keeps 0x8000 from its top five bits and takes (0x8123 >> 1) & 0x03FF =
    // 0x0091, giving 0x8091.
    return static_cast<uint16_t>((pattern & 0xF800) | ((pattern >> 1) & 0x03FF));
}

Result<ParsedMappings> parseMappings(std::span<const uint8_t> bytes, int64_t tableOffset, MappingFormat layout) {
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (!fits(bytes, tableOffset, 2)) {
        return fail("there is no table at " + std::to_string(tableOffset) + " in a file of " + std::to_string(size) +
                    " bytes");
    }
    // The table ends where the first frame begins: entries are read while the next one still
    // lies before the smallest frame position seen so far.
    std::vector<int64_t> entries;
    // smallest is the nearest positive frame offset, taken to be where the table stops. With
    // entries 6, 12, 6, reading stops after the third word because 6 + 2 > 6, so three frames are
    // read.
    int64_t smallest = std::numeric_limits<int64_t>::max();
    int64_t position = tableOffset;
    while (entries.size() < MAX_TABLE_ENTRIES && fits(bytes, position, 2)) {
        const uint16_t word = readBE16(bytes, position);
        // Only S2 reads entries unsigned; S1 and S3 sign-extend, so their entries can point before
        // the table.
        const int64_t entry = layout == MappingFormat::S2 ? word : static_cast<int16_t>(word);
        entries.push_back(entry);
        if (entry > 0) smallest = std::min(smallest, entry);
        position += 2;
        if (position - tableOffset + 2 > smallest) break;
    }
    // This is the count of words actually read, before any S3 halving, so the table span and end
    // cover every table word.
    const size_t tableEntries = entries.size();
    // S3 tables longer than the 256 frames we can hold are read at half their size (the S3K
    // files that keep two tables in a row). Exactly 256 frames are kept whole: that is what a
    // saved 256-frame S3 file holds.
    if (layout == MappingFormat::S3 && entries.size() > static_cast<size_t>(MAX_FRAMES)) entries.resize(entries.size() / 2);
    if (entries.size() > static_cast<size_t>(MAX_FRAMES)) {
        return fail("the table holds more than " + std::to_string(MAX_FRAMES) + " frames");
    }

    ParsedMappings parsed;
    parsed.source = std::make_shared<MappingsSource>();
    MappingsSource& source = *parsed.source;
    source.layout = layout;
    // Frames whose entries are equal share one key; emplace keeps the first frame's pieces, which
    // are the same bytes.
    std::map<int64_t, MappingsFileFrame> recordsAt;  // by offset, so in file order
    // end is the furthest byte, relative to the table, that the table or any record reaches.
    int64_t end = 2 * static_cast<int64_t>(tableEntries);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int64_t record = tableOffset + entries[i];
        // The entry is added to tableOffset, so a negative S1 or S3 entry can land before byte 0.
        if (record < 0) return fail(frameName(i) + " points before the start of the file");
        if (!fits(bytes, record, countSize(layout))) return fail(frameName(i) + " lies past the end of the file");
        // S2 and S3 counts are whole words: a high byte set means far more than 128 pieces.
        const int64_t pieces = layout == MappingFormat::S1 ? byteAt(bytes, record) : readBE16(bytes, record);
        // A count is rejected before its length is checked, so recordSize only ever sees at most
        // MAX_FRAGMENTS pieces.
        if (pieces > MAX_FRAGMENTS) {
            return fail(frameName(i) + " has " + std::to_string(pieces) + " pieces; at most " +
                        std::to_string(MAX_FRAGMENTS) + " are read");
        }
        const int32_t length = recordSize(layout, static_cast<int32_t>(pieces));
        if (!fits(bytes, record, length)) return fail(frameName(i) + " runs past the end of the file");
        MappingsFileFrame frame;
        for (int64_t k = 0; k < pieces; ++k) {
            frame.pieces.push_back(readPiece(bytes, record + countSize(layout) + pieceSize(layout) * k, layout));
        }
        recordsAt.emplace(entries[i], frame);
        parsed.frames.push_back(std::move(frame));
        end = std::max(end, entries[i] + length);
    }

    // Records in file order; each frame names its record.
    std::map<int64_t, int32_t> recordIndex;
    // Spans are relative to the table and start with the table's own words.
    std::vector<std::pair<int64_t, int64_t>> spans{{0, 2 * static_cast<int64_t>(tableEntries)}};
    for (const auto& [offset, frame] : recordsAt) {
        // Records are numbered in ascending offset order. An offset of 0 is the table's first word
        // read as a record.
        recordIndex[offset] = static_cast<int32_t>(source.records.size());
        const int64_t length = recordSize(layout, static_cast<int32_t>(frame.pieces.size()));
        const auto first = bytes.begin() + (tableOffset + offset);
        source.records.push_back(MappingsRecord{offset, std::vector<uint8_t>(first, first + length)});
        spans.emplace_back(offset, offset + length);
    }
    // Frames that share an entry also share a record number, and layOut relies on that sharing.
    for (int64_t entry : entries) source.entries.push_back(recordIndex[entry]);

    // An S1 file of odd length ends with a zero pad byte.
    if (layout == MappingFormat::S1 && end % 2 != 0 && fits(bytes, tableOffset + end, 1) &&
        byteAt(bytes, tableOffset + end) == 0) {
        spans.emplace_back(end, end + 1);
        ++end;
    }
    const auto first = bytes.begin() + tableOffset;
    source.bytes.assign(first, first + std::max<int64_t>(end, 0));

    // The bytes that the table, the records and the pad byte cover.
    std::sort(spans.begin(), spans.end());
    int64_t reached = 0;
    for (const auto& [from, to] : spans) {
        const int64_t start = std::max(from, reached);
        if (to > start) parsed.coveredBytes += to - start;
        reached = std::max(reached, to);
    }
    return parsed;
}

// The span must be exactly one record: trailing or missing bytes fail, unlike parseMappings, which
// reads records inside a larger file.
Result<MappingsFileFrame> parseRecord(std::span<const uint8_t> record, MappingFormat layout) {
    if (!fits(record, 0, countSize(layout))) return fail("the record has no count");
    const int64_t pieces = layout == MappingFormat::S1 ? byteAt(record, 0) : readBE16(record, 0);
    if (pieces > MAX_FRAGMENTS) {
        return fail("the frame has " + std::to_string(pieces) + " pieces; at most " + std::to_string(MAX_FRAGMENTS) +
                    " are read");
    }
    if (static_cast<int64_t>(record.size()) != recordSize(layout, static_cast<int32_t>(pieces))) {
        return fail("the record does not hold its " + std::to_string(pieces) + " pieces exactly");
    }
    MappingsFileFrame frame;
    for (int64_t k = 0; k < pieces; ++k) {
        frame.pieces.push_back(readPiece(record, countSize(layout) + pieceSize(layout) * k, layout));
    }
    return frame;
}

// This is the inverse of readPiece. An S2 piece without its own two-player word gets the derived
// one.
std::vector<uint8_t> encodeRecord(const MappingsFileFrame& frame, MappingFormat layout) {
    std::vector<uint8_t> out;
    const auto count = static_cast<uint32_t>(frame.pieces.size());
    if (layout == MappingFormat::S1) {
        putByte(out, count);
    } else {
        putBE16(out, count);
    }
    for (const MappingPiece& piece : frame.pieces) {
        putByte(out, static_cast<uint8_t>(piece.y));
        putByte(out, piece.shape);
        putBE16(out, piece.pattern);
        switch (layout) {
            case MappingFormat::S1: putByte(out, static_cast<uint16_t>(piece.x)); break;  // low byte only
            case MappingFormat::S2:
                putBE16(out, piece.twoPlayer.value_or(twoPlayerPattern(piece.pattern)));
                putBE16(out, static_cast<uint16_t>(piece.x));
                break;
            case MappingFormat::S3: putBE16(out, static_cast<uint16_t>(piece.x)); break;
        }
    }
    return out;
}

namespace {

// Where each frame's record goes in a rebuilt file: records kept from the source in their
// file order, new ones in place of the record they replace or after a neighbour's.
struct Placement {
    // Each list item sets exactly one of these two fields.
    int32_t sourceRecord = -1;  // a record kept from the source
    int32_t frame = -1;         // or the new record of this frame
};

// The rebuilt file keeps unchanged source records in file order. An edited record takes the old
// place of the record it replaces when no other frame still keeps that record; otherwise it goes
// after that record. A new frame goes after the previous frame's record. Source records that no
// frame uses are dropped. The result is nothing when a record would start above maxOffset.
std::optional<std::vector<uint8_t>> layOut(const std::vector<std::vector<uint8_t>>& encoded, MappingFormat layout,
                                           const MappingsSource* source, std::span<const int32_t> sourceRecords) {
    const size_t frameCount = encoded.size();
    const size_t recordCount = source ? source->records.size() : 0;
    // -1 means the frame has no usable source record: there is no source, the index lies past
    // sourceRecords, or the number is out of range.
    auto sourceOf = [&](size_t i) -> int32_t {
        if (source == nullptr || i >= sourceRecords.size()) return -1;
        const int32_t r = sourceRecords[i];
        return r >= 0 && static_cast<size_t>(r) < recordCount ? r : -1;
    };
    // An alias is a record at offset 0, that is, the table's first word read as a count.
    auto isAlias = [&](int32_t r) { return r >= 0 && source->records[static_cast<size_t>(r)].offset == 0; };

    // Frames whose record is unchanged keep it. The table's own first word stays a frame's
    // record only while frame 0 keeps it too (its entry 0 is then that word).
    std::vector<int32_t> reuse(frameCount, -1);
    for (size_t i = 0; i < frameCount; ++i) {
        const int32_t r = sourceOf(i);
        if (r >= 0 && encoded[i] == source->records[static_cast<size_t>(r)].bytes) reuse[i] = r;
    }
    // Alias frames write entry 0, so the first table word stays 0 only if frame 0 is one of them.
    // Otherwise that word becomes frame 0's offset, and other frames lose the alias.
    const bool aliasKept = frameCount > 0 && reuse[0] >= 0 && isAlias(reuse[0]);
    for (int32_t& r : reuse) {
        if (r >= 0 && isAlias(r) && !aliasKept) r = -1;
    }
    std::vector<bool> used(recordCount, false);
    for (int32_t r : reuse) {
        if (r >= 0) used[static_cast<size_t>(r)] = true;
    }

    std::list<Placement> order;
    // at[r] is source record r's list item. Aliases get order.end() because they never take body
    // bytes.
    std::vector<std::list<Placement>::iterator> at(recordCount, order.end());
    for (size_t r = 0; r < recordCount; ++r) {
        if (!isAlias(static_cast<int32_t>(r))) at[r] = order.insert(order.end(), Placement{static_cast<int32_t>(r), -1});
    }
    // lastAfter[r] advances with each record inserted after r, so several edits of one shared
    // record follow it in frame order. std::list keeps these iterators valid across the inserts.
    std::vector<std::list<Placement>::iterator> lastAfter = at;
    std::vector<std::list<Placement>::iterator> placed(frameCount, order.end());
    std::vector<bool> claimed(recordCount, false);
    std::map<std::pair<int32_t, std::vector<uint8_t>>, size_t> editedShared;  // one new record per edit of a shared one
    std::vector<int32_t> sameAs(frameCount, -1);
    for (size_t i = 0; i < frameCount; ++i) {
        const int32_t kept = reuse[i];
        if (kept >= 0) {
            placed[i] = at[static_cast<size_t>(kept)];  // the end for the table's own word
            continue;
        }
        const int32_t r = sourceOf(i);
        if (r >= 0 && !isAlias(r)) {
            // The key includes the new bytes, so frames that shared a record and were edited the
            // same way keep sharing one new record through sameAs.
            const auto key = std::make_pair(r, encoded[i]);
            if (const auto found = editedShared.find(key); found != editedShared.end()) {
                sameAs[i] = static_cast<int32_t>(found->second);
                placed[i] = placed[found->second];
                continue;
            }
            editedShared.emplace(key, i);
            // If an earlier edit already claimed r, at[r] now points at that edit's item, and the
            // insert below goes after it.
            if (!used[static_cast<size_t>(r)] && !claimed[static_cast<size_t>(r)]) {
                // The edited record takes its old place.
                claimed[static_cast<size_t>(r)] = true;
                *at[static_cast<size_t>(r)] = Placement{-1, static_cast<int32_t>(i)};
                placed[i] = at[static_cast<size_t>(r)];
                continue;
            }
            auto& after = lastAfter[static_cast<size_t>(r)];
            after = order.insert(std::next(after), Placement{-1, static_cast<int32_t>(i)});
            placed[i] = after;
            continue;
        }
        // A new frame: after the record of the frame before it.
        auto anchor = order.begin();
        for (size_t j = i; j-- > 0;) {
            if (placed[j] != order.end()) {
                anchor = std::next(placed[j]);
                break;
            }
        }
        placed[i] = order.insert(anchor, Placement{-1, static_cast<int32_t>(i)});
    }
    // Records of the source that no frame names any more are left out.
    for (auto it = order.begin(); it != order.end();) {
        // A claimed record's item was overwritten with sourceRecord -1, so it survives this pass.
        it = it->sourceRecord >= 0 && !used[static_cast<size_t>(it->sourceRecord)] ? order.erase(it) : std::next(it);
    }

    // Records start right after the 2-byte entries; with 3 frames the first record sits at 6.
    int64_t position = 2 * static_cast<int64_t>(frameCount);
    std::vector<uint8_t> body;
    std::map<const Placement*, int64_t> offsets;
    for (const Placement& item : order) {
        // The limit applies to each record's start, the value its entry must hold, not to its end.
        if (position > maxOffset(layout)) return std::nullopt;
        offsets[&item] = position;
        const auto& bytes = item.sourceRecord >= 0 ? source->records[static_cast<size_t>(item.sourceRecord)].bytes
                                                   : encoded[static_cast<size_t>(item.frame)];
        body.insert(body.end(), bytes.begin(), bytes.end());
        position += static_cast<int64_t>(bytes.size());
    }
    std::vector<uint8_t> out;
    out.reserve(2 * frameCount + body.size() + 1);
    for (size_t i = 0; i < frameCount; ++i) {
        const bool alias = reuse[i] >= 0 && isAlias(reuse[i]);
        const size_t owner = sameAs[i] >= 0 ? static_cast<size_t>(sameAs[i]) : i;
        // A frame that reuses an edit made for an earlier frame writes the offset of that frame's
        // record.
        putBE16(out, alias ? 0u : static_cast<uint32_t>(offsets[&*placed[owner]]));
    }
    out.insert(out.end(), body.begin(), body.end());
    // This matches the zero pad byte that parseMappings accepts on S1 files.
    if (layout == MappingFormat::S1 && out.size() % 2 != 0) putByte(out, 0);
    return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> serializeMappings(std::span<const MappingsFileFrame> frames, MappingFormat layout,
                                                      const MappingsSource* source,
                                                      std::span<const int32_t> sourceRecords) {
    if (frames.size() > static_cast<size_t>(MAX_FRAMES)) return std::nullopt;
    std::vector<std::vector<uint8_t>> encoded;
    encoded.reserve(frames.size());
    for (const auto& frame : frames) {
        if (frame.pieces.size() > static_cast<size_t>(MAX_FRAGMENTS)) return std::nullopt;
        encoded.push_back(encodeRecord(frame, layout));
    }
    // A source in another layout would hold records in the wrong byte format, so every frame is
    // re-encoded instead.
    if (source != nullptr && source->layout != layout) source = nullptr;
    // Nothing changed: the loaded bytes, exactly.
    if (source != nullptr && sourceRecords.size() == frames.size() && frames.size() == source->entries.size()) {
        bool unchanged = true;
        for (size_t i = 0; i < frames.size() && unchanged; ++i) {
            const int32_t r = source->entries[i];
            unchanged = sourceRecords[i] == r && encoded[i] == source->records[static_cast<size_t>(r)].bytes;
        }
        if (unchanged) return source->bytes;
    }
    return layOut(encoded, layout, source, sourceRecords);
}

int64_t largestFrameOffset(MappingFormat layout) { return maxOffset(layout); }

// Frames past MAX_FRAMES and fragments past MAX_FRAGMENTS are cut off. Disabled or unused frames
// stay as empty records in their slots, so frame numbers keep their positions.
std::vector<MappingsFileFrame> mappingsFileFrames(const SpriteMappings& mappings) {
    std::vector<MappingsFileFrame> frames;
    if (!mappings.loaded()) return frames;
    const int frameCount = std::min<int>(mappings.frameCount, MAX_FRAMES);
    frames.resize(static_cast<size_t>(frameCount));
    for (int i = 0; i < frameCount; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled || !frame.inUse()) continue;
        const int count = std::min<int>(frame.fragmentCount, MAX_FRAGMENTS);
        auto& pieces = frames[static_cast<size_t>(i)].pieces;
        pieces.reserve(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            const MappingFragment& fragment = frame.fragments[static_cast<size_t>(k)];
            MappingPiece piece(fragment.y, fragment.shape, fragment.pattern, fragment.x);
            // Only fragments flagged as keeping a two-player word carry one; the others get the
            // derived word on encoding.
            if (fragment.keepsTwoPlayer) piece.twoPlayer = fragment.twoPlayer;
            pieces.push_back(piece);
        }
    }
    return frames;
}

// The result runs parallel to mappingsFileFrames, with the same MAX_FRAMES cap, so index i names
// frame i's source record.
std::vector<int32_t> mappingsSourceRecords(const SpriteMappings& mappings) {
    std::vector<int32_t> records;
    if (!mappings.loaded()) return records;
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        records.push_back(mappings.frames[static_cast<size_t>(i)].sourceRecord);
    }
    return records;
}

// Every one of the MAX_FRAMES slots is reset, so slots past the new frame count hold nothing left
// over.
void storeMappings(SpriteMappings& mappings, std::span<const MappingsFileFrame> frames) {
    const size_t frameCount = std::min(frames.size(), static_cast<size_t>(MAX_FRAMES));
    for (size_t i = 0; i < static_cast<size_t>(MAX_FRAMES); ++i) {
        MappingFrame& frame = mappings.frames[i];
        frame = MappingFrame{};
        if (i >= frameCount) continue;
        const auto& pieces = frames[i].pieces;
        // The disabled flag makes mappingsFileFrames turn this frame back into an empty record,
        // despite its one fragment.
        if (pieces.empty()) {
            frame.fragmentCount = 1;
            frame.disabled = 1;
            frame.fragments[0] = defaultFragment();
            continue;
        }
        const size_t count = std::min(pieces.size(), static_cast<size_t>(MAX_FRAGMENTS));
        frame.fragmentCount = static_cast<uint8_t>(count);
        for (size_t k = 0; k < count; ++k) {
            MappingFragment& fragment = frame.fragments[k];
            fragment.y = pieces[k].y;
            fragment.shape = pieces[k].shape;
            fragment.pattern = pieces[k].pattern;
            fragment.x = pieces[k].x;
            fragment.keepsTwoPlayer = pieces[k].twoPlayer.has_value();
            fragment.twoPlayer = pieces[k].twoPlayer.value_or(0);
        }
    }
    mappings.frameCount = static_cast<uint16_t>(frameCount);
    // Both selections are reset because the old indices may lie past the new frames or fragments.
    mappings.currentFrame = 0;
    mappings.currentFragment = 0;
}
