#include "commands/mappings_file_commands.h"

#include <string>
#include <string_view>
#include <vector>

#include "commands/command_files.h"
#include "commands/mapping_messages.h"
#include "formats/mappings_layout.h"

namespace {

constexpr MappingFormat ALL_LAYOUTS[] = {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3};
// Pieces whose x does not fit S1 are named one by one up to this many, then counted.
constexpr int MAX_NAMED_NARROWINGS = 20;

int formatNumber(MappingFormat format) { return static_cast<int>(format); }


// The frames of a file as the document takes them.
LoadedMappings loadedMappings(const ParsedMappings& parsed, MappingFormat layout, const std::string& fileName) {
    LoadedMappings loaded;
    loaded.format = layout;
    loaded.fileName = fileName;
    loaded.source = parsed.source;
    loaded.frames.reserve(parsed.frames.size());
    for (size_t i = 0; i < parsed.frames.size(); ++i) {
        StoredFrame& stored = loaded.frames.emplace_back();
        stored.sourceRecord = parsed.source->entries[i];
        for (const Piece& piece : parsed.frames[i].pieces) {
            StoredFragment& fragment = stored.fragments.emplace_back();
            fragment.fields = piece;
        }
    }
    return loaded;
}

// Whether the layout reads the whole file: the table, the records and a pad byte cover every
// byte from the table on. Only a stand-alone file (a table at 0) can be judged that way.
bool coversFile(const Result<ParsedMappings>& parsed, size_t fileSize, int64_t tableOffset) {
    return parsed && tableOffset == 0 && static_cast<size_t>(parsed->coveredBytes) == fileSize;
}

// The layouts a file fits: those that read it whole, or, when none does (a table inside a
// ROM image), those that read it at all.
std::vector<MappingFormat> fittingLayouts(std::span<const uint8_t> bytes, int64_t tableOffset) {
    std::vector<MappingFormat> whole;
    std::vector<MappingFormat> readable;
    for (MappingFormat layout : ALL_LAYOUTS) {
        const auto parsed = parseMappings(bytes, tableOffset, layout);
        if (parsed) readable.push_back(layout);
        if (coversFile(parsed, bytes.size(), tableOffset)) whole.push_back(layout);
    }
    return whole.empty() ? readable : whole;
}

// "sonic 1 and sonic 3", "load_mappings_s1, load_mappings_s2 and load_mappings_s3".
std::string layoutList(const std::vector<MappingFormat>& layouts, const char* prefix) {
    std::string text;
    for (size_t i = 0; i < layouts.size(); ++i) {
        if (i > 0) text += i + 1 == layouts.size() ? " and " : ", ";
        text += prefix + std::to_string(formatNumber(layouts[i]));
    }
    return text;
}

// The name and offset of a load line: a quoted name may hold blanks; otherwise the name ends
// at the first blank so that an offset can follow it.
struct LoadArguments {
    std::string fileName;
    int32_t offset = 0;
    std::string_view text;  // as typed, for the message
};

LoadArguments loadArguments(const CommandArgs& args) {
    LoadArguments load;
    load.text = argumentLine(args);
    load.fileName = fileNameToFirstSpace(args);
    load.offset = readInteger(args.arg(2));
    return load;
}

void loadParsed(MappingsDocument& document, const ParsedMappings& parsed, MappingFormat layout,
                const LoadArguments& load, Console& console) {
    console.print("Loaded mappings " + std::string(load.text) + ".\n" + std::to_string(parsed.frames.size()) +
                  " number of frames loaded.\n\n");
    for (size_t i = 0; i < parsed.frames.size(); ++i) {
        const auto& frame = parsed.frames[i];
        if (frame.empty()) {
            console.printf("Frame %d is disabled.\n", static_cast<int>(i));
        } else {
            console.printf("Frame %d has %d number of fragments.\n", static_cast<int>(i), static_cast<int>(frame.pieces.size()));
        }
    }
    document.load(loadedMappings(parsed, layout, load.fileName));
    console.printf("\nsonic %d mappings successfully loaded.\n\n", formatNumber(layout));
}

}  // namespace

void warnNarrowedPieces(const SpriteMappings& mappings, Console& console) {
    int narrowed = 0;
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled || !frame.inUse()) continue;
        for (int k = 0; k < frame.fragmentCount && k < MAX_FRAGMENTS; ++k) {
            const int16_t x = frame.fragments[static_cast<size_t>(k)].x;
            if (x >= -128 && x <= 127) continue;
            if (++narrowed <= MAX_NAMED_NARROWINGS) {
                console.printf("warning: frame %d fragment %d: x = %d does not fit\nsonic 1 mappings; saved as %d.\n", i, k,
                               x, static_cast<int8_t>(static_cast<uint8_t>(x)));
            }
        }
    }
    if (narrowed > MAX_NAMED_NARROWINGS) {
        console.printf("warning: %d more pieces do not fit sonic 1 mappings.\n", narrowed - MAX_NAMED_NARROWINGS);
    }
}

void loadMappingsCommand(MappingsDocument& document, MappingFormat layout, CommandArgs& args, Console& console) {
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nload_mappings_s" + std::to_string(number) + " [filename.smp] offset.\n\n");
        return;
    }
    if (document.mappings().loaded()) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    const LoadArguments load = loadArguments(args);
    document.setFormat(layout);

    const auto bytes = readFileReporting(console, load.fileName);
    if (!bytes) return;
    // Parse everything before touching the model, so a refused file leaves it empty.
    const Result<ParsedMappings> parsed = parseMappings(*bytes, load.offset, layout);
    if (!coversFile(parsed, bytes->size(), load.offset) && load.offset == 0) {
        std::vector<MappingFormat> others;
        for (MappingFormat other : ALL_LAYOUTS) {
            if (other != layout && coversFile(parseMappings(*bytes, 0, other), bytes->size(), 0)) others.push_back(other);
        }
        if (others.size() == 1) console.printf("warning: this file looks like sonic %d mappings.\n", formatNumber(others[0]));
    }
    if (!parsed) {
        console.printFailure("cannot load the mappings!\n" + load.fileName + ": " + parsed.reason() + ".\n\n");
        return;
    }
    loadParsed(document, *parsed, layout, load, console);
}

void loadMappingsAnyLayoutCommand(MappingsDocument& document, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nload_mappings [filename.smp] offset.\n\ndoes:\nloads mappings in whichever\nlayout fits the file\n\n");
        return;
    }
    if (document.mappings().loaded()) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    const LoadArguments load = loadArguments(args);
    const auto bytes = readFileReporting(console, load.fileName);
    if (!bytes) return;
    const std::vector<MappingFormat> layouts = fittingLayouts(*bytes, load.offset);
    if (layouts.empty()) {
        console.printFailure("cannot load the mappings!\n" + load.fileName + " fits no mappings layout.\n\n");
        return;
    }
    if (layouts.size() > 1) {
        console.printFailure("cannot tell the layout!\n" + load.fileName + " fits " + layoutList(layouts, "sonic ") +
                             " mappings;\nuse " + layoutList(layouts, "load_mappings_s") + ".\n\n");
        return;
    }
    document.setFormat(layouts[0]);
    const Result<ParsedMappings> parsed = parseMappings(*bytes, load.offset, layouts[0]);
    loadParsed(document, *parsed, layouts[0], load, console);
}

void saveMappingsCommand(MappingsDocument& document, MappingFormat layout, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = document.mappings();
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_mappings_s" + std::to_string(number) + " [filename.smp].\n\n");
        return;
    }
    if (mappings.format != layout) {
        console.printf("warning:\nconverting into sonic %d mappings\nformat!\n\n", number);
    }
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const std::vector<int32_t> records = mappingsSourceRecords(mappings);
    const auto bytes = serializeMappings(mappingsFileFrames(mappings), layout, document.source().get(), records);
    if (!bytes) {
        console.printFailure("cannot save the mappings!\nin this format they need offsets\nabove " +
                             std::to_string(largestFrameOffset(layout)) + ".\n\n");
        return;
    }
    // The whole argument text is the name, blanks included.
    const std::string fileName(argumentLine(args));
    if (layout == MappingFormat::S1 && mappings.format != MappingFormat::S1) warnNarrowedPieces(mappings, console);
    if (!writeFileReporting(console, fileName, *bytes)) return;
    // A converted copy is an export: the mappings themselves are not on disk in their layout.
    if (layout == mappings.format) document.markSaved(fileName);
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled) {
            console.printf("saved frame %d as disabled.\n", i);
        } else {
            console.printf("saved frame %d with %d number of fragments.\n", i, static_cast<int>(frame.fragmentCount));
        }
    }
    console.print("\nsonic " + std::to_string(number) + " mappings successfully saved into " + fileName + ".\n\n");
}

void saveMappingsInFormatCommand(MappingsDocument& document, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nsave_mappings [filename.smp].\n\ndoes:\nsaves the mappings in the\ncreated/opened format\n\n");
        return;
    }
    saveMappingsCommand(document, document.mappings().format, args, console);
}
