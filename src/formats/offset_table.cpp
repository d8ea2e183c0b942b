#include "formats/offset_table.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <list>
#include <map>

#include "common/bytes.h"

namespace {

// Entries read before giving up on a table: a halved table may hold twice MAX_FRAMES.
constexpr size_t MAX_TABLE_ENTRIES = 2 * MAX_FRAMES + 2;

std::string frameName(size_t i) { return "frame " + std::to_string(i); }

// Where each frame's record goes in a rebuilt file: records kept from the source in their
// file order, new ones in place of the record they replace or after a neighbour's.
struct Placement {
    int32_t sourceRecord = -1;  // a record kept from the source
    int32_t frame = -1;         // or the new record of this frame
};

std::optional<std::vector<uint8_t>> layOut(const std::vector<std::vector<uint8_t>>& encoded, const RecordFormat& format,
                                           const MappingsSource* source, std::span<const int32_t> sourceRecords,
                                           bool aliasAllowed = true) {
    const size_t frameCount = encoded.size();
    const size_t recordCount = source ? source->records.size() : 0;
    auto sourceOf = [&](size_t i) -> int32_t {
        if (source == nullptr || i >= sourceRecords.size()) return -1;
        const int32_t r = sourceRecords[i];
        return r >= 0 && static_cast<size_t>(r) < recordCount ? r : -1;
    };
    auto isAlias = [&](int32_t r) { return r >= 0 && source->records[static_cast<size_t>(r)].offset == 0; };

    // Frames whose record is unchanged keep it. The table's own first word stays a frame's
    // record only while frame 0 keeps it too (its entry 0 is then that word).
    std::vector<int32_t> reuse(frameCount, -1);
    for (size_t i = 0; i < frameCount; ++i) {
        const int32_t r = sourceOf(i);
        if (r >= 0 && encoded[i] == source->records[static_cast<size_t>(r)].bytes) reuse[i] = r;
    }
    const bool aliasKept = aliasAllowed && frameCount > 0 && reuse[0] >= 0 && isAlias(reuse[0]);
    for (int32_t& r : reuse) {
        if (r >= 0 && isAlias(r) && !aliasKept) r = -1;
    }
    std::vector<bool> used(recordCount, false);
    for (int32_t r : reuse) {
        if (r >= 0) used[static_cast<size_t>(r)] = true;
    }

    std::list<Placement> order;
    std::vector<std::list<Placement>::iterator> at(recordCount, order.end());
    for (size_t r = 0; r < recordCount; ++r) {
        if (!isAlias(static_cast<int32_t>(r))) at[r] = order.insert(order.end(), Placement{static_cast<int32_t>(r), -1});
    }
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
            const auto key = std::make_pair(r, encoded[i]);
            if (const auto found = editedShared.find(key); found != editedShared.end()) {
                sameAs[i] = static_cast<int32_t>(found->second);
                placed[i] = placed[found->second];
                continue;
            }
            editedShared.emplace(key, i);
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
        it = it->sourceRecord >= 0 && !used[static_cast<size_t>(it->sourceRecord)] ? order.erase(it) : std::next(it);
    }

    int64_t position = 2 * static_cast<int64_t>(frameCount);
    std::vector<uint8_t> body;
    std::map<const Placement*, int64_t> offsets;
    for (const Placement& item : order) {
        if (position > largestOffset(format)) return std::nullopt;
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
        putBE16(out, alias ? 0u : static_cast<uint32_t>(offsets[&*placed[owner]]));
    }
    out.insert(out.end(), body.begin(), body.end());
    if (out.size() % 2 != 0) putByte(out, 0);
    // A frame read from the table's own first word reads as many table bytes as its count
    // asks (a version 3 DPLC count of 0 reads one entry more): those bytes must not have
    // changed, or the frame is written as a record of its own.
    if (aliasKept) {
        const auto& aliasBytes = source->records[static_cast<size_t>(reuse[0])].bytes;
        if (out.size() < aliasBytes.size() || !std::equal(aliasBytes.begin(), aliasBytes.end(), out.begin())) {
            return layOut(encoded, format, source, sourceRecords, false);
        }
    }
    return out;
}

}  // namespace

int64_t unitsOfCount(const RecordFormat& format, uint32_t count) {
    if (!format.countLessOne) return count;
    return count == 0xFFFF ? 0 : int64_t{count} + 1;
}

uint32_t countOfUnits(const RecordFormat& format, int64_t units) {
    if (!format.countLessOne) return static_cast<uint32_t>(units);
    return units == 0 ? 0xFFFF : static_cast<uint32_t>(units - 1);
}

int64_t recordBytes(const RecordFormat& format, int64_t units) { return format.countSize + format.unitSize * units; }

int64_t largestOffset(const RecordFormat& format) { return format.signedEntries ? 0x7FFF : 0xFFFF; }

Result<ParsedTable> parseTable(std::span<const uint8_t> bytes, int64_t tableOffset, const RecordFormat& format,
                               MappingFormat layout, int64_t listedEntries) {
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (!fits(bytes, tableOffset, 2)) {
        return fail("there is no table at " + std::to_string(tableOffset) + " in a file of " + std::to_string(size) +
                    " bytes");
    }
    // The table ends where the first frame begins: entries are read while the next one still
    // lies before the smallest frame position seen so far.
    std::vector<int64_t> entries;
    int64_t smallest = std::numeric_limits<int64_t>::max();
    int64_t position = tableOffset;
    const bool listed = listedEntries >= 0;
    const size_t most = listed ? static_cast<size_t>(std::min<int64_t>(listedEntries, MAX_TABLE_ENTRIES)) : MAX_TABLE_ENTRIES;
    while (entries.size() < most && fits(bytes, position, 2)) {
        const uint16_t word = readBE16(bytes, position);
        const int64_t entry = format.signedEntries ? static_cast<int16_t>(word) : word;
        entries.push_back(entry);
        if (entry > 0) smallest = std::min(smallest, entry);
        position += 2;
        if (!listed && position - tableOffset + 2 > smallest) break;
    }
    if (listed && static_cast<int64_t>(entries.size()) != listedEntries) {
        return fail(listedEntries > static_cast<int64_t>(MAX_TABLE_ENTRIES)
                        ? "the table holds more than " + std::to_string(MAX_FRAMES) + " frames"
                        : "the table runs past the end of the file");
    }
    const size_t tableEntries = entries.size();
    // Tables longer than the 256 frames we can hold are read at half their size where the
    // format allows (the S3K files that keep two tables in a row). Exactly 256 frames are kept
    // whole: that is what a saved 256-frame file holds. A listed table is read as listed.
    if (!listed && format.halveLongTables && entries.size() > static_cast<size_t>(MAX_FRAMES)) {
        entries.resize(entries.size() / 2);
    }
    if (entries.size() > static_cast<size_t>(MAX_FRAMES)) {
        return fail("the table holds more than " + std::to_string(MAX_FRAMES) + " frames");
    }

    ParsedTable parsed;
    parsed.source = std::make_shared<MappingsSource>();
    MappingsSource& source = *parsed.source;
    source.layout = layout;
    std::map<int64_t, int64_t> recordsAt;  // record length by offset, so in file order
    int64_t end = 2 * static_cast<int64_t>(tableEntries);
    for (size_t i = 0; i < entries.size(); ++i) {
        const int64_t record = tableOffset + entries[i];
        if (record < 0) return fail(frameName(i) + " points before the start of the file");
        if (!fits(bytes, record, format.countSize)) return fail(frameName(i) + " lies past the end of the file");
        // Count words are whole: a high byte set means far more units than any frame holds.
        const uint32_t count = format.countSize == 1 ? byteAt(bytes, record) : readBE16(bytes, record);
        const int64_t units = unitsOfCount(format, count);
        if (units > format.maxUnits) {
            return fail(frameName(i) + " has " + std::to_string(units) + " " + format.unitName + "; at most " +
                        std::to_string(format.maxUnits) + " are read");
        }
        const int64_t length = recordBytes(format, units);
        if (!fits(bytes, record, length)) return fail(frameName(i) + " runs past the end of the file");
        const auto first = bytes.begin() + record;
        parsed.records.emplace_back(first, first + length);
        recordsAt.emplace(entries[i], length);
        end = std::max(end, entries[i] + length);
    }

    // Records in file order; each frame names its record.
    std::map<int64_t, int32_t> recordIndex;
    std::vector<std::pair<int64_t, int64_t>> spans{{0, 2 * static_cast<int64_t>(tableEntries)}};
    for (const auto& [offset, length] : recordsAt) {
        recordIndex[offset] = static_cast<int32_t>(source.records.size());
        const auto first = bytes.begin() + (tableOffset + offset);
        source.records.push_back(MappingsRecord{offset, std::vector<uint8_t>(first, first + length)});
        spans.emplace_back(offset, offset + length);
    }
    for (int64_t entry : entries) source.entries.push_back(recordIndex[entry]);

    // A file of odd length (count bytes) ends with a zero pad byte.
    if (end % 2 != 0 && fits(bytes, tableOffset + end, 1) &&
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

std::optional<std::vector<uint8_t>> serializeTable(const std::vector<std::vector<uint8_t>>& encoded,
                                                   const RecordFormat& format, MappingFormat layout,
                                                   const MappingsSource* source, std::span<const int32_t> sourceRecords) {
    if (encoded.size() > static_cast<size_t>(MAX_FRAMES)) return std::nullopt;
    if (source != nullptr && (source->layout != layout || source->records.empty())) source = nullptr;
    // Nothing changed: the loaded bytes, exactly.
    if (source != nullptr && sourceRecords.size() == encoded.size() && encoded.size() == source->entries.size()) {
        bool unchanged = true;
        for (size_t i = 0; i < encoded.size() && unchanged; ++i) {
            const int32_t r = source->entries[i];
            unchanged = sourceRecords[i] == r && encoded[i] == source->records[static_cast<size_t>(r)].bytes;
        }
        if (unchanged) return source->bytes;
    }
    return layOut(encoded, format, source, sourceRecords);
}
