// The S1, S2 and S3 mappings parsers at arbitrary table offsets, directly and through the
// load and save commands. Byte 0 picks the layout, bytes 1-2 the table offset (big-endian,
// bit 15 for a negative one), the rest is the file. Whatever parses must fit the model's
// limits, survive the model, save back to exactly the loaded bytes, serialize afresh and
// parse back to the same frames; the load command must load exactly what the parser accepts
// and a save must write the loaded bytes again.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "common/file_reader.h"
#include "console/console.h"
#include "fuzz_support.h"
#include "commands/mappings_file_commands.h"
#include "formats/mappings_layout.h"

namespace {

bool sameAfterStore(const std::vector<MappingsFileFrame>& frames, MappingFormat layout) {
    // Storing into the model and taking the frames back out keeps every piece.
    static auto mappings = std::make_unique<SpriteMappings>();
    mappings->format = layout;
    storeMappings(*mappings, frames);
    return mappingsFileFrames(*mappings) == frames;
}

void checkCommands(std::span<const uint8_t> file, int64_t offset, MappingFormat layout,
                   const Result<ParsedMappings>& parsed) {
    static Console console(nullptr, nullptr);
    static SpriteObject* current = nullptr;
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
    auto document = std::make_unique<SpriteObject>();
    current = document.get();
    const SpriteMappings* mappings = &document->mappings();
    const std::string n = std::to_string(static_cast<int>(layout));
    console.enterLine("load_mappings_s" + n + " in.smp " + std::to_string(offset));
    const bool accepted = parsed.ok();
    if (mappings->loaded() != accepted || mappings->format != layout) std::abort();
    if (!accepted) return;
    if (mappingsFileFrames(*mappings) != parsed->frames) std::abort();

    std::remove("out.smp");
    console.enterLine("save_mappings out.smp");
    const auto written = readFile("out.smp");
    if (!written || *written != parsed->source->bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const MappingFormat layout = static_cast<MappingFormat>(1 + data[0] % 3);
    // Offsets run a little past the end and, with the top bit, below 0.
    int64_t offset = (data[1] & 0x7F) << 8 | data[2];
    if ((data[1] & 0x80) != 0) offset = -offset - 1;
    const std::span<const uint8_t> file(data + 3, size - 3);

    const auto parsed = parseMappings(file, offset, layout);
    checkCommands(file, offset, layout, parsed);
    if (!parsed) return 0;
    const std::vector<MappingsFileFrame>& frames = parsed->frames;
    if (frames.empty() || frames.size() > MAX_FRAMES) std::abort();
    for (const MappingsFileFrame& frame : frames) {
        if (frame.pieces.size() > MAX_FRAGMENTS) std::abort();
    }
    if (!sameAfterStore(frames, layout)) std::abort();
    // Unedited, the loaded bytes come back exactly.
    const auto same = serializeMappings(frames, layout, parsed->source.get(), parsed->source->entries);
    if (!same || *same != parsed->source->bytes) std::abort();

    // An edit of one frame rewrites it and keeps the rest: the result reads back as edited.
    std::vector<MappingsFileFrame> edited = frames;
    const size_t which = file.empty() ? 0 : file[0] % edited.size();
    if (edited[which].pieces.empty()) {
        edited[which].pieces.push_back(Piece{1, 2, 3, 4});
    } else {
        edited[which].pieces[0].y = static_cast<int8_t>(edited[which].pieces[0].y ^ 1);
    }
    if (const auto rebuilt = serializeMappings(edited, layout, parsed->source.get(), parsed->source->entries)) {
        const auto reread = parseMappings(*rebuilt, 0, layout);
        if (!reread || reread->frames != edited) std::abort();
    }

    const auto bytes = serializeMappings(frames, layout);
    if (!bytes) return 0;  // records too far apart for the layout's offsets
    const auto back = parseMappings(*bytes, 0, layout);
    if (!back) std::abort();
    if (back->frames != frames) std::abort();
    return 0;
}
