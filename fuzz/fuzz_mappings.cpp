// The S1, S2 and S3 mappings parsers at arbitrary table offsets. Byte 0 picks the layout,
// bytes 1-2 the table offset (big-endian, past the end too), the rest is the file. Whatever
// parses must fit the model's limits, serialize, and parse back to the same frames.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "mappings/mappings_layout.h"

namespace {

bool sameAfterStore(const std::vector<MappingsFileFrame>& frames, MappingFormat layout) {
    // Storing into the model and taking the frames back out keeps every piece.
    static auto mappings = std::make_unique<SpriteMappings>();
    mappings->format = layout;
    storeMappings(*mappings, frames);
    return mappingsFileFrames(*mappings) == frames;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const MappingFormat layout = static_cast<MappingFormat>(1 + data[0] % 3);
    // Offsets run a little past the end and, with the top bit, below 0.
    int64_t offset = (data[1] & 0x7F) << 8 | data[2];
    if ((data[1] & 0x80) != 0) offset = -offset - 1;
    const std::span<const uint8_t> file(data + 3, size - 3);

    const auto frames = parseMappings(file, offset, layout);
    if (!frames) return 0;
    if (frames->size() > MAX_FRAMES) std::abort();
    for (const MappingsFileFrame& frame : *frames) {
        if (frame.pieces.size() > MAX_FRAGMENTS) std::abort();
    }
    // A table whose first entry is below 2 names no frames; nothing more to check then.
    if (frames->empty()) return 0;
    if (!sameAfterStore(*frames, layout)) std::abort();

    const auto bytes = serializeMappings(*frames, layout);
    if (!bytes) return 0;  // records too far apart for 16-bit offsets
    const auto back = parseMappings(*bytes, 0, layout);
    if (!back) std::abort();
    if (*back != *frames) std::abort();
    return 0;
}
