#include "commands/asm_file_commands.h"

#include <filesystem>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_files.h"
#include "commands/mapping_messages.h"
#include "commands/mappings_file_commands.h"
#include "formats/mappings_layout.h"

namespace {

int formatNumber(MappingFormat format) { return static_cast<int>(format); }


// "Map_" and the file name's stem: the table label of a file written from scratch.
std::string tableLabelHint(const std::string& fileName) {
    std::string stem = fileName.substr(fileName.find_last_of('/') == std::string::npos ? 0 : fileName.find_last_of('/') + 1);
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    return "Map_" + stem;
}

// The frames of the model as assembly frames: each with its label and its record. Frames that
// shared one record of a binary file, and are still equal, keep sharing one block.
std::vector<AsmFrameOut> asmFrames(const SpriteMappings& mappings, MappingFormat layout) {
    const std::vector<MappingsFileFrame> frames = mappingsFileFrames(mappings);
    std::vector<AsmFrameOut> out;
    for (size_t i = 0; i < frames.size(); ++i) {
        const MappingFrame& frame = mappings.frames[i];
        AsmFrameOut& next = out.emplace_back();
        next.record = encodeRecord(frames[i], layout);
        next.label = frame.label;
        if (next.label.empty() && frame.sourceRecord >= 0) next.label = "record " + std::to_string(frame.sourceRecord);
    }
    return out;
}

// The macro form has no room for shape bits above the low four: name the pieces that lose them.
void warnLostShapeBits(const SpriteMappings& mappings, Console& console) {
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled || !frame.inUse()) continue;
        for (int k = 0; k < frame.fragmentCount && k < MAX_FRAGMENTS; ++k) {
            const uint8_t shape = frame.fragments[static_cast<size_t>(k)].shape;
            if (shape > 0x0F) {
                console.printf("warning: frame %d fragment %d: shape $%02X does not\nfit the macro form; saved as $%02X.\n", i,
                               k, shape, shape & 0x0F);
            }
        }
    }
}

}  // namespace

void loadMappingsAsmCommand(MappingsDocument& document, MappingFormat layout, CommandArgs& args, Console& console) {
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nload_mappings_asm_s" + std::to_string(number) + " [filename.asm] tablelabel.\n\n");
        return;
    }
    if (document.mappings().loaded()) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::string tableLabel(args.arg(2).value_or(std::string_view{}));
    document.setFormat(layout);
    const auto bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    Result<AsmLoad> loaded = parseAsm(text, AsmKind::Mappings, number, tableLabel);
    if (!loaded) {
        console.printFailure("cannot load the mappings!\n" + fileName + ": " + loaded.reason() + ".\n\n");
        return;
    }

    LoadedMappings frames;
    frames.format = layout;
    frames.fileName = fileName;
    for (size_t i = 0; i < loaded->records.size(); ++i) {
        const Result<MappingsFileFrame> frame = parseRecord(loaded->records[i], layout);
        if (!frame) {
            console.printFailure("cannot load the mappings!\n" + fileName + ": frame " + std::to_string(i) + " (" +
                                 loaded->frameLabels[i] + "): " + frame.reason() + ".\n\n");
            return;
        }
        StoredFrame& stored = frames.frames.emplace_back();
        stored.label = loaded->frameLabels[i];
        for (const Piece& piece : frame->pieces) {
            StoredFragment& fragment = stored.fragments.emplace_back();
            fragment.fields = piece;
        }
    }
    if (frames.frames.size() > static_cast<size_t>(MAX_FRAMES)) {
        console.printFailure("cannot load the mappings!\n" + fileName + ": the table holds more than " +
                             std::to_string(MAX_FRAMES) + " frames.\n\n");
        return;
    }
    auto source = std::make_shared<MappingsSource>();
    source->layout = layout;
    source->form = loaded->form;
    source->tableLabel = loaded->tableLabel;
    source->fileName = fileName;
    source->assembly = std::make_shared<const AsmSource>(std::move(loaded->source));
    frames.source = source;

    console.print("Loaded mappings " + std::string(argumentLine(args)) + ".\n" + std::to_string(frames.frames.size()) +
                  " number of frames loaded.\n\n");
    if (tableLabel.empty()) reportTableChoice(*loaded, console);
    for (size_t i = 0; i < frames.frames.size(); ++i) {
        const StoredFrame& frame = frames.frames[i];
        if (frame.fragments.empty()) {
            console.printf("Frame %d is disabled.\n", static_cast<int>(i));
        } else {
            console.printf("Frame %d has %d number of fragments.\n", static_cast<int>(i), static_cast<int>(frame.fragments.size()));
        }
    }
    document.load(std::move(frames));
    console.printf("\nsonic %d mappings successfully loaded.\n\n", number);
}

void saveMappingsAsmCommand(MappingsDocument& document, MappingFormat layout, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = document.mappings();
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_mappings_asm_s" + std::to_string(number) + " [filename.asm] macro/raw.\n\n");
        return;
    }
    if (mappings.format != layout) console.printf("warning:\nconverting into sonic %d mappings\nformat!\n\n", number);
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    // The name is the argument text (or a quoted name), less a last word macro or raw.
    const std::string_view text = argumentLine(args);
    const std::string last = lowerCase(args.arg(args.count() - 1).value_or(std::string_view{}));
    const bool formNamed = args.count() >= 3 && (last == "macro" || last == "raw");
    std::string fileName;
    if (text.front() == '"') {
        fileName = std::string(args.arg(1).value_or(std::string_view{}));
    } else {
        std::string_view name = text;
        if (formNamed) {
            name = name.substr(0, name.rfind(args.arg(args.count() - 1).value_or(std::string_view{})));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        }
        fileName = std::string(name);
    }
    const MappingsSource* source = document.source().get();
    const AsmSource* assembly = source != nullptr ? source->assembly.get() : nullptr;
    AsmForm form = assembly != nullptr ? source->form : AsmForm::Macro;
    if (formNamed) form = last == "raw" ? AsmForm::Raw : AsmForm::Macro;

    if (form == AsmForm::Macro) warnLostShapeBits(mappings, console);
    if (layout == MappingFormat::S1 && mappings.format != MappingFormat::S1) warnNarrowedPieces(mappings, console);
    const std::vector<AsmFrameOut> frames = asmFrames(mappings, layout);
    if (assembly != nullptr && !allowTablesLeftOut(*assembly, source->tableLabel, AsmKind::Mappings, number, form,
                                                   source->fileName, fileName, console)) {
        return;
    }
    const std::string written = writeAsm(assembly, assembly != nullptr ? source->tableLabel : std::string(), frames,
                                         AsmKind::Mappings, number, form, tableLabelHint(fileName));
    const std::vector<uint8_t> bytes(written.begin(), written.end());
    if (!writeFileReporting(console, fileName, bytes)) return;
    if (layout == mappings.format) document.markSaved(fileName);
    for (int i = 0; i < mappings.frameCount && i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.disabled) {
            console.printf("saved frame %d as disabled.\n", i);
        } else {
            console.printf("saved frame %d with %d number of fragments.\n", i, static_cast<int>(frame.fragmentCount));
        }
    }
    console.print("\nsonic " + std::to_string(number) + " mappings successfully saved into " + fileName + " (" +
                  (form == AsmForm::Macro ? "macro" : "raw") + " form).\n\n");
}

bool allowTablesLeftOut(const AsmSource& source, const std::string& tableLabel, AsmKind kind, int version, AsmForm form,
                        const std::string& loadedName, const std::string& target, Console& console) {
    const std::vector<std::string> left = asmTablesLeftOut(source, tableLabel, kind, version, form);
    if (left.empty()) return true;
    std::string names;
    for (size_t i = 0; i < left.size(); ++i) names += (i == 0 ? "" : ", ") + left[i];
    std::error_code error;
    const bool sameFile = target == loadedName || std::filesystem::equivalent(target, loadedName, error);
    if (sameFile) {
        console.printFailure("error:\n" + target + " also holds " + names + ";\nwritten in another form or layout,\n" +
                             tableLabel + " alone would replace " + (left.size() == 1 ? "it" : "them") +
                             ".\nsave under another name.\n\n");
        return false;
    }
    console.print("warning: " + names + " of " + loadedName + " left out:\nonly " + tableLabel + " is written.\n");
    return true;
}

void reportTableChoice(const AsmLoad& loaded, Console& console) {
    if (loaded.tableLabels.size() < 2) return;
    std::string names;
    for (const std::string& label : loaded.tableLabels) names += (names.empty() ? "" : ", ") + label;
    console.print("the file holds the tables " + names + ";\nloaded " + loaded.tableLabel +
                  ". name another after the file name.\n\n");
}
