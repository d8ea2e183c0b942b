// The S1, S2 and S3 mappings parsers at arbitrary table offsets, directly and through the
// load and save commands. Byte 0 picks the layout, bytes 1-2 the table offset (big-endian,
// bit 15 for a negative one), the rest is the file. Whatever parses must fit the model's
// limits, survive the model, serialize and parse back to the same frames; the load command
// must load exactly what the parser accepts and a save must write those frames again.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "common/file_reader.h"
#include "console/console.h"
#include "fuzz_support.h"
#include "mappings/mappings_file_commands.h"
#include "mappings/mappings_layout.h"

namespace {

bool sameAfterStore(const std::vector<MappingsFileFrame>& frames, MappingFormat layout) {
    // Storing into the model and taking the frames back out keeps every piece.
    static auto mappings = std::make_unique<SpriteMappings>();
    mappings->format = layout;
    storeMappings(*mappings, frames);
    return mappingsFileFrames(*mappings) == frames;
}

void checkCommands(std::span<const uint8_t> file, int64_t offset, MappingFormat layout,
                   const std::optional<std::vector<MappingsFileFrame>>& frames) {
    static Console console(nullptr, nullptr);
    static MappingsDocument* current = nullptr;
    static const bool registered = [] {
        for (const MappingFormat f : {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3}) {
            const std::string n = std::to_string(static_cast<int>(f));
            console.registerCommand("load_mappings_s" + n,
                                    [f](CommandArgs& a, Console& o) { loadMappingsCommand(*current, f, a, o); });
        }
        console.registerCommand("save_mappings",
                                [](CommandArgs& a, Console& o) { saveMappingsInFormatCommand(*current, a, o); });
        return true;
    }();
    (void)registered;

    const fuzz::InScratchFolder inScratch;
    fuzz::writeFile("in.smp", file);
    auto document = std::make_unique<MappingsDocument>();
    current = document.get();
    const SpriteMappings* mappings = &document->mappings();
    const std::string n = std::to_string(static_cast<int>(layout));
    console.enterLine("load_mappings_s" + n + " in.smp " + std::to_string(offset));
    const bool accepted = frames && !frames->empty();
    if (mappings->loaded() != accepted || mappings->format != layout) std::abort();
    if (!accepted) return;
    if (mappingsFileFrames(*mappings) != *frames) std::abort();

    std::remove("out.smp");
    console.enterLine("save_mappings out.smp");
    const auto expected = serializeMappings(*frames, layout);
    const auto written = readFile("out.smp");
    if (expected.has_value() != written.has_value()) std::abort();
    if (written && *written != *expected) std::abort();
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
    checkCommands(file, offset, layout, frames);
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
