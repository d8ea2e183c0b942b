/*
 * Loads mappings from a binary file or ROM image, either in a named layout or in the one layout
 * that fits, and saves them in a chosen layout. A save goes out as binary bytes, or as macro-form
 * assembly for an .asm name. A load parses the bytes into LoadedMappings, prints the frame report,
 * hands the result to object.load and then warns about unloaded tiles. A save copies the object's
 * stored mappings origin, sets its fields for the target, encodes with mappingsFileBytes and
 * writes the file. It records the origin only when the layout is the mappings' own format.
 */
#include "commands/mappings_file_commands.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/art_checks.h"
#include "commands/asm_file_commands.h"
#include "commands/command_files.h"
#include "commands/mapping_messages.h"
#include "formats/object_files.h"

namespace {

// This order sets the order in which layouts are tried and named in messages.
constexpr MappingFormat ALL_LAYOUTS[] = {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3};

// "sonic 1 and sonic 3", "load_mappings_s1, load_mappings_s2 and load_mappings_s3".
std::string layoutList(const std::vector<MappingFormat>& layouts, const char* prefix) {
    std::string text;
    for (size_t i = 0; i < layouts.size(); ++i) {
        // With all three layouts and the prefix "sonic ", this gives "sonic 1, sonic 2 and sonic
        // 3".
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

// A file of text, not of binary mappings: no NUL byte, and all but a few bytes printable or
// blanks (line ends, tabs).
bool looksLikeText(std::span<const uint8_t> bytes) {
    // An empty file is never taken for text.
    if (bytes.empty()) return false;
    size_t other = 0;
    for (const uint8_t b : bytes) {
        if (b == 0) return false;
        if ((b < 32 || b > 126) && b != '\t' && b != '\n' && b != '\r') ++other;
    }
    // Up to one byte in 50 may be unprintable. A 1000-byte file passes with 20 such bytes and
    // fails with 21.
    return other * 50 <= bytes.size();
}

// The line a refused load adds for a file of assembly source.
std::string assemblyHint(std::span<const uint8_t> bytes, const std::string& loaders) {
    // For binary-looking bytes this returns an empty string, so the failure message gains no line.
    if (!looksLikeText(bytes)) return {};
    return "it looks like assembly source: use\n" + loaders + ".\n";
}

void loadFrames(SpriteObject& object, LoadedMappings loaded, const LoadArguments& load, Console& console) {
    // The format is read before loaded is moved into the object.
    const MappingFormat layout = loaded.format;
    printLoadHeader(load.text, loaded.frames.size(), console);
    printLoadedFrames(loaded.frames, console);
    object.load(std::move(loaded));
    console.printf("\nsonic %d mappings successfully loaded.\n\n", formatNumber(layout));
    // The tile check runs after load, so it sees the new frames.
    warnUnloadedTiles(object, console);
}

}  // namespace

void loadMappingsCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console) {
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nload_mappings_s" + std::to_string(number) + " [filename.smp] offset.\n\n");
        return;
    }
    if (object.mappings().loaded()) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    const LoadArguments load = loadArguments(args);
    // The format is set before the file is read, so it stays set even when the read or parse
    // fails.
    object.setFormat(layout);

    const auto bytes = readFileReporting(console, load.fileName);
    if (!bytes) return;
    // Parse everything before touching the model, so a refused file leaves it empty.
    Result<LoadedMappings> loaded = mappingsFromBinary(*bytes, load.fileName, load.offset, layout);
    // The whole-file check is only made for a table at offset 0. The warning names another layout
    // only when exactly one other layout reads the file whole.
    if (load.offset == 0 && !layoutReadsWholeFile(*bytes, layout)) {
        std::vector<MappingFormat> others;
        for (MappingFormat other : ALL_LAYOUTS) {
            if (other != layout && layoutReadsWholeFile(*bytes, other)) others.push_back(other);
        }
        if (others.size() == 1) console.printfWarning("warning: this file looks like sonic %d mappings.\n", formatNumber(others[0]));
    }
    if (!loaded) {
        // When the file looks like text, the failure adds a hint pointing to the matching assembly
        // loader.
        console.printFailure("cannot load the mappings!\n" + load.fileName + ": " + loaded.reason() + ".\n" +
                             assemblyHint(*bytes, "load_mappings_asm_s" + std::to_string(number)) + "\n");
        return;
    }
    loadFrames(object, std::move(*loaded), load, console);
}

void loadMappingsAnyLayoutCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nload_mappings [filename.smp] offset.\n\ndoes:\nloads mappings in whichever\nlayout fits the file\n\n");
        return;
    }
    if (object.mappings().loaded()) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    const LoadArguments load = loadArguments(args);
    // The offset token is validated only when it is present; numberArgument prints the failure.
    if (args.count() >= 3 && !numberArgument(args, 2, "load_mappings [filename.smp] offset.", console)) return;
    const auto bytes = readFileReporting(console, load.fileName);
    if (!bytes) return;
    const std::vector<MappingFormat> layouts = fittingLayouts(*bytes, load.offset);
    if (layouts.empty()) {
        console.printFailure("cannot load the mappings!\n" + load.fileName + " fits no mappings layout.\n" +
                             assemblyHint(*bytes, "load_mappings_asm_s1, _s2 or _s3") + "\n");
        return;
    }
    // When several layouts fit, nothing is loaded and the user is told which specific loaders to
    // use.
    if (layouts.size() > 1) {
        console.printFailure("cannot tell the layout!\n" + load.fileName + " fits " + layoutList(layouts, "sonic ") +
                             " mappings;\nuse " + layoutList(layouts, "load_mappings_s") + ".\n\n");
        return;
    }
    object.setFormat(layouts[0]);
    // layouts[0] is the only layout that fit at this offset, so its parse is used without a
    // further check.
    loadFrames(object, std::move(*mappingsFromBinary(*bytes, load.fileName, load.offset, layouts[0])), load, console);
}

void saveMappingsCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_mappings_s" + std::to_string(number) + " [filename.smp].\n\n");
        return;
    }
    // The whole argument text is the name, blanks included.
    TableOrigin target = object.origins().mappings;
    target.fileName = std::string(argumentLine(args));
    // An .asm name gets assembly source (the macro form), never binary bytes.
    if (lowerCase(std::filesystem::path(target.fileName).extension().string()) == ".asm") {
        target.offset = 0;
        target.wholeFile = true;
        target.assembly = true;
        target.layout = layout;
        target.form = AsmForm::Macro;
        saveMappingsAsm(object, layout, target, console);
        return;
    }
    // The conversion warning is printed before the loaded check, so an unloaded save in another
    // layout shows the warning and then fails.
    if (mappings.format != layout) {
        console.printfWarning("warning:\nconverting into sonic %d mappings\nformat!\n\n", number);
    }
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    target.offset = 0;
    target.wholeFile = true;
    target.assembly = false;
    target.layout = layout;
    const Result<TableFile> file = mappingsFileBytes(object, target);
    if (!file) {
        console.printFailure("cannot save the mappings!\n" + file.reason() + ".\n\n");
        return;
    }
    // Narrowing warnings apply only when converting into sonic 1 from another format.
    if (layout == MappingFormat::S1 && mappings.format != MappingFormat::S1) warnNarrowedPieces(mappings, console);
    // When the write fails, the mappings are not marked saved and no report is printed.
    if (!writeFileReporting(console, target.fileName, file->bytes)) return;
    // A converted copy is an export: the mappings themselves are not on disk in their layout.
    if (layout == mappings.format) object.markMappingsSaved(target);
    printSavedFrames(mappings, console);
    console.print("\nsonic " + std::to_string(number) + " mappings successfully saved into " + target.fileName + ".\n\n");
}

void saveMappingsInFormatCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() < 2) {
        console.printFailure("use:\nsave_mappings [filename.smp].\n\ndoes:\nsaves the mappings in the\ncreated/opened format\n\n");
        return;
    }
    // Passing the mappings' own format means the conversion warning in saveMappingsCommand never
    // fires.
    saveMappingsCommand(object, object.mappings().format, args, console);
}
