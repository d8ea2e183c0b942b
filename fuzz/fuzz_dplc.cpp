// The DPLC readers of every version at arbitrary table offsets. Byte 0 picks the version,
// bytes 1-2 the table offset (big-endian, bit 15 for a negative one), the rest is the file.
// Whatever parses must keep the limits, save back to exactly the loaded bytes, survive an
// edit of one frame, and serialize afresh and parse back to the same frames.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "formats/dplc_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const MappingFormat version = static_cast<MappingFormat>(1 + data[0] % 3);
    int64_t offset = (data[1] & 0x7F) << 8 | data[2];
    if ((data[1] & 0x80) != 0) offset = -offset - 1;
    const std::span<const uint8_t> file(data + 3, size - 3);

    const auto parsed = parseDplc(file, offset, version);
    if (!parsed) return 0;
    const std::vector<DplcFrame>& frames = parsed->frames;
    if (frames.empty() || frames.size() > MAX_FRAMES) std::abort();
    for (const DplcFrame& frame : frames) {
        if (frame.size() > static_cast<size_t>(DPLC_MAX_ENTRIES)) std::abort();
        for (const DplcEntry& entry : frame) {
            if (entry.tiles < 1 || entry.tiles > DPLC_MAX_TILES || entry.offset > DPLC_MAX_OFFSET) std::abort();
        }
    }
    const auto same = serializeDplc(frames, version, parsed->source.get(), parsed->source->entries);
    if (!same || *same != parsed->source->bytes) std::abort();

    std::vector<DplcFrame> edited = frames;
    DplcFrame& changed = edited[file.empty() ? 0 : file[0] % edited.size()];
    if (changed.empty() || changed.size() == static_cast<size_t>(DPLC_MAX_ENTRIES)) {
        changed.clear();
        changed.push_back(DplcEntry{3, 0x123});
    } else {
        changed.push_back(DplcEntry{16, 0xFFF});
    }
    if (const auto rebuilt = serializeDplc(edited, version, parsed->source.get(), parsed->source->entries)) {
        const auto reread = parseDplc(*rebuilt, 0, version);
        if (!reread || reread->frames != edited) std::abort();
    }
    if (const auto fresh = serializeDplc(frames, version)) {
        const auto back = parseDplc(*fresh, 0, version);
        if (!back || back->frames != frames) std::abort();
    }
    return 0;
}
