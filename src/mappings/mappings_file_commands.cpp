/*
 * Console commands that load and save sprite mappings files in a chosen layout. Loading reads the
 * whole file and parses it into frames with parseMappings. Only then does it hand the document a
 * LoadedMappings built from those frames. Saving converts the current mappings with
 * mappingsFileFrames, serializes them in the requested layout and writes the file. It marks the
 * document saved only when that layout is the mappings' own format. saveMappingsInFormatCommand
 * saves in the format the mappings already have.
 */
#include "mappings/mappings_file_commands.h"

#include <string>
#include <string_view>

#include "console/command_files.h"
#include "mappings/mapping_messages.h"
#include "mappings/mappings_layout.h"

namespace {

constexpr const char* LOAD_REFUSED =
    "cannot load the mappings!\nthe file ends too early or holds\nmore than 256 frames or more than\n128 fragments in a frame.\n\n";
constexpr const char* SAVE_TOO_LARGE = "cannot save the mappings!\nin this format they need offsets\nabove 65535.\n\n";

// The enum's underlying value is the number printed in the "sonic %d" messages and usage lines.
int formatNumber(MappingFormat format) { return static_cast<int>(format); }

// The argument text up to the end of its line.
std::string_view argumentLine(const CommandArgs& args) {
    // Missing argument text gives an empty view. When the text has no newline, find returns npos
    // and the whole text is kept.
    const std::string_view text = args.argumentText().value_or(std::string_view{});
    return text.substr(0, text.find('\n'));
}

// The frames of a file as the document takes them.
LoadedMappings loadedMappings(const std::vector<MappingsFileFrame>& frames, MappingFormat layout, const std::string& fileName) {
    LoadedMappings loaded;
    loaded.format = layout;
    loaded.fileName = fileName;
    loaded.frames.reserve(frames.size());
    for (const MappingsFileFrame& frame : frames) {
        StoredFrame& stored = loaded.frames.emplace_back();
        for (const MappingPiece& piece : frame.pieces) {
            StoredFragment& fragment = stored.fragments.emplace_back();
            fragment.fields = FragmentFields{piece.y, piece.shape, piece.pattern, piece.x, 0, false};
        }
    }
    return loaded;
}

}  // namespace

void loadMappingsCommand(MappingsDocument& document, MappingFormat layout, CommandArgs& args, Console& console) {
    const int number = formatNumber(layout);
    // Fewer than two arguments only prints the usage line.
    if (args.count() < 2) {
        console.printf("use:\nload_mappings_s%d [filename.smp] offset.\n\n", number);
        return;
    }
    if (document.mappings().loaded()) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    // The name ends at the first space so that an offset can follow it; quotes stay.
    const std::string_view text = argumentLine(args);
    // For example, the argument text "walk.smp 512" gives the file name walk.smp.
    const std::string fileName(text.substr(0, text.find(' ')));
    const int32_t tableOffset = readInteger(args.arg(2));
    // The format is set before the file is read, so it stays changed even when the read or the
    // parse fails.
    document.setFormat(layout);

    const auto bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    // Parse everything before touching the model, so a refused file leaves it empty.
    const auto frames = parseMappings(*bytes, tableOffset, layout);
    if (!frames) {
        console.printFailure(LOAD_REFUSED);
        return;
    }
    // The reported name is the whole argument line, offset included.
    console.print("Loaded mappings " + std::string(text) + ".\n" + std::to_string(frames->size()) +
                  " number of frames loaded.\n\n");
    for (size_t i = 0; i < frames->size(); ++i) {
        const auto& frame = (*frames)[i];
        // A frame with no pieces is reported as disabled.
        if (frame.empty()) {
            console.printf("Frame %d is disabled.\n", static_cast<int>(i));
        } else {
            console.printf("Frame %d has %d number of fragments.\n", static_cast<int>(i), static_cast<int>(frame.pieces.size()));
        }
    }
    document.load(loadedMappings(*frames, layout, fileName));
    console.printf("\nsonic %d mappings successfully loaded.\n\n", number);
}

void saveMappingsCommand(MappingsDocument& document, MappingFormat layout, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = document.mappings();
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printf("use:\nsave_mappings_s%d [filename.smp].\n\n", number);
        return;
    }
    // The warning comes before the loaded check, so it prints even when there are no mappings to
    // save.
    if (mappings.format != layout) {
        console.printf("warning:\nconverting into sonic %d mappings\nformat!\n\n", number);
    }
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    // A failed serialization is reported as offsets too large for the layout, and nothing is
    // written.
    const auto bytes = serializeMappings(mappingsFileFrames(mappings), layout);
    if (!bytes) {
        console.printFailure(SAVE_TOO_LARGE);
        return;
    }
    // The whole argument text is the name, blanks included.
    const std::string fileName(argumentLine(args));
    if (!writeFileReporting(console, fileName, *bytes)) return;
    // A converted copy is an export: the mappings themselves are not on disk in their layout.
    if (layout == mappings.format) document.markSaved(fileName);
    // Frame reports come only after a successful write. The loop stops at frameCount or
    // MAX_FRAMES, whichever is smaller.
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
        console.print("use:\nsave_mappings [filename.smp].\n\ndoes:\nsaves the mappings in the\ncreated/opened format\n\n");
        return;
    }
    // Passing the mappings' own format means no conversion warning, and on success the document is
    // marked saved.
    saveMappingsCommand(document, document.mappings().format, args, console);
}
