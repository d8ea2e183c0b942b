#include "commands/dplc_commands.h"

#include "commands/asm_file_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "commands/command_files.h"
#include "formats/dplc_layout.h"
#include "commands/mapping_messages.h"
#include "video/pattern_bank.h"

namespace {

constexpr const char* NO_CUES = "no cues loaded!\n\n";
constexpr const char* CUES_ALREADY_LOADED =
    "cues already loaded!\nuse \"delete_dplc\" to close them before you can load others.\n\n";

int versionNumber(MappingFormat version) { return static_cast<int>(version); }


void reportLoaded(const MappingsDocument& document, size_t lists, const std::string& fileName, MappingFormat version,
                  Console& console) {
    console.printf("loaded the cues of %d frames from\n%s (dplc version %d).\n", static_cast<int>(lists), fileName.c_str(),
                   versionNumber(version));
    const int frames = document.mappings().frameCount;
    if (document.mappings().loaded() && static_cast<size_t>(frames) != lists) {
        console.printf("warning: the mappings have %d frames\nand the cues %d.\n", frames, static_cast<int>(lists));
    }
    console.print("\n");
}

// A save's file name: a quoted name, or the argument text less a last word macro or raw.
std::string saveName(const CommandArgs& args, bool formNamed) {
    const std::string_view text = argumentLine(args);
    if (text.front() == '"') return std::string(args.arg(1).value_or(std::string_view{}));
    std::string_view name = text;
    if (formNamed) {
        name = name.substr(0, name.rfind(args.arg(args.count() - 1).value_or(std::string_view{})));
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    }
    return std::string(name);
}

}  // namespace

void loadDplcCommand(MappingsDocument& document, MappingFormat version, CommandArgs& args, Console& console) {
    const int number = versionNumber(version);
    if (args.count() < 2) {
        console.printFailure("use:\nload_dplc_s" + std::to_string(number) + " [filename] offset.\n\n");
        return;
    }
    if (document.dplc().loaded) {
        console.printFailure(CUES_ALREADY_LOADED);
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const auto bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    const Result<ParsedDplc> parsed = parseDplc(*bytes, readInteger(args.arg(2)), version);
    if (!parsed) {
        console.printFailure("cannot load the cues!\n" + fileName + ": " + parsed.reason() + ".\n\n");
        return;
    }
    LoadedDplc loaded{version, {}, fileName, parsed->source};
    for (size_t i = 0; i < parsed->frames.size(); ++i) {
        loaded.frames.push_back(StoredCues{parsed->frames[i], {}, parsed->source->entries[i]});
    }
    const size_t lists = loaded.frames.size();
    document.loadDplc(std::move(loaded));
    reportLoaded(document, lists, fileName, version, console);
}

void loadDplcAsmCommand(MappingsDocument& document, MappingFormat version, CommandArgs& args, Console& console) {
    const int number = versionNumber(version);
    if (args.count() < 2) {
        console.printFailure("use:\nload_dplc_asm_s" + std::to_string(number) + " [filename.asm] tablelabel.\n\n");
        return;
    }
    if (document.dplc().loaded) {
        console.printFailure(CUES_ALREADY_LOADED);
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::string tableLabel(args.arg(2).value_or(std::string_view{}));
    const auto bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    Result<AsmLoad> parsed = parseAsm(text, AsmKind::Dplc, number, tableLabel);
    if (!parsed) {
        console.printFailure("cannot load the cues!\n" + fileName + ": " + parsed.reason() + ".\n\n");
        return;
    }
    auto source = std::make_shared<MappingsSource>();
    source->layout = version;
    source->form = parsed->form;
    source->tableLabel = parsed->tableLabel;
    source->fileName = fileName;
    LoadedDplc loaded{version, {}, fileName, source};
    for (size_t i = 0; i < parsed->records.size(); ++i) {
        Result<DplcFrame> frame = parseDplcRecord(parsed->records[i], version);
        if (!frame) {
            console.printFailure("cannot load the cues!\n" + fileName + ": frame " + std::to_string(i) + " (" +
                                 parsed->frameLabels[i] + "): " + frame.reason() + ".\n\n");
            return;
        }
        loaded.frames.push_back(StoredCues{std::move(*frame), parsed->frameLabels[i], -1});
    }
    source->assembly = std::make_shared<const AsmSource>(std::move(parsed->source));
    const size_t lists = loaded.frames.size();
    document.loadDplc(std::move(loaded));
    reportLoaded(document, lists, fileName, version, console);
    if (tableLabel.empty()) reportTableChoice(*parsed, console);
}

void saveDplcCommand(MappingsDocument& document, MappingFormat version, CommandArgs& args, Console& console) {
    const int number = versionNumber(version);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_dplc_s" + std::to_string(number) + " [filename].\n\n");
        return;
    }
    if (!document.dplc().loaded) {
        console.printFailure(NO_CUES);
        return;
    }
    const std::vector<StoredCues> lists = document.dplcLists();
    std::vector<DplcFrame> frames;
    std::vector<int32_t> records;
    for (const StoredCues& list : lists) {
        frames.push_back(list.cues);
        records.push_back(list.sourceRecord);
    }
    const auto bytes = serializeDplc(frames, version, document.dplc().source.get(), records);
    if (!bytes) {
        console.printFailure("cannot save the cues!\nin this version they need offsets\nabove " +
                             std::to_string(largestOffset(dplcRecordFormat(version))) + ".\n\n");
        return;
    }
    const std::string fileName(argumentLine(args));
    if (!writeFileReporting(console, fileName, *bytes)) return;
    console.printf("saved the cues of %d frames into\n%s (dplc version %d).\n\n", static_cast<int>(frames.size()),
                   fileName.c_str(), number);
}

void saveDplcAsmCommand(MappingsDocument& document, MappingFormat version, CommandArgs& args, Console& console) {
    const int number = versionNumber(version);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_dplc_asm_s" + std::to_string(number) + " [filename.asm] macro/raw.\n\n");
        return;
    }
    if (!document.dplc().loaded) {
        console.printFailure(NO_CUES);
        return;
    }
    const std::string last = lowerCase(args.arg(args.count() - 1).value_or(std::string_view{}));
    const bool formNamed = args.count() >= 3 && (last == "macro" || last == "raw");
    const std::string fileName = saveName(args, formNamed);
    const MappingsSource* source = document.dplc().source.get();
    const AsmSource* assembly = source != nullptr ? source->assembly.get() : nullptr;
    AsmForm form = assembly != nullptr ? source->form : AsmForm::Macro;
    if (formNamed) form = last == "raw" ? AsmForm::Raw : AsmForm::Macro;

    std::vector<AsmFrameOut> frames;
    for (const StoredCues& list : document.dplcLists()) {
        AsmFrameOut& out = frames.emplace_back();
        out.label = !list.label.empty() ? list.label
                    : list.sourceRecord >= 0 ? "record " + std::to_string(list.sourceRecord)
                                             : std::string();
        out.record = encodeDplcRecord(list.cues, version);
    }
    std::string stem = fileName.substr(fileName.find_last_of('/') == std::string::npos ? 0 : fileName.find_last_of('/') + 1);
    if (const size_t dot = stem.find_last_of('.'); dot != std::string::npos && dot > 0) stem.resize(dot);
    if (assembly != nullptr && !allowTablesLeftOut(*assembly, source->tableLabel, AsmKind::Dplc, number, form,
                                                   source->fileName, fileName, console)) {
        return;
    }
    const std::string text = writeAsm(assembly, assembly != nullptr ? source->tableLabel : std::string(), frames,
                                      AsmKind::Dplc, number, form, "DPLC_" + stem);
    if (!writeFileReporting(console, fileName, std::vector<uint8_t>(text.begin(), text.end()))) return;
    console.printf("saved the cues of %d frames into\n%s (dplc version %d, %s form).\n\n", static_cast<int>(frames.size()),
                   fileName.c_str(), number, form == AsmForm::Macro ? "macro" : "raw");
}

void deleteDplcCommand(MappingsDocument& document, Console& console) {
    if (document.closeDplc() != EditRefusal::None) {
        console.printFailure(NO_CUES);
        return;
    }
    console.print("cues successfully deleted.\n\n");
}

void dplcEntryCommand(MappingsDocument& document, CommandArgs& args, Console& console) {
    if (args.count() != 4) {
        console.printFailure("use:\ndplc_entry [number] [tiles] [offset].\n\ndoes:\nsets, adds (number = count) or\nwith 0 tiles removes a cue\n\n");
        return;
    }
    if (!document.dplc().loaded) {
        console.printFailure(NO_CUES);
        return;
    }
    const SpriteMappings& mappings = document.mappings();
    const int32_t frameIndex = mappings.currentFrame;
    if (!mappings.loaded() || frameIndex < 0 || frameIndex >= mappings.frameCount) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    std::vector<DplcEntry> cues = mappings.frames[static_cast<size_t>(frameIndex)].cues;
    const int32_t number = readInteger(args.arg(1));
    const int32_t tiles = readInteger(args.arg(2));
    const int32_t offset = readInteger(args.arg(3));
    const int32_t count = static_cast<int32_t>(cues.size());
    if (number < 0 || number > count || (tiles == 0 && number == count)) {
        console.printFailure("error:\nframe " + std::to_string(frameIndex) + " has " + std::to_string(count) +
                             " cues; the number must be 0 to " + std::to_string(tiles == 0 ? count - 1 : count) + ".\n\n");
        return;
    }
    const int64_t most = dplcRecordFormat(document.dplc().version).maxUnits;
    if (tiles != 0 && number == count && count >= most) {
        console.printFailure("error:\nframe " + std::to_string(frameIndex) + " already has " + std::to_string(count) +
                             " cues, as many as the file can hold.\n\n");
        return;
    }
    if (tiles < 0 || tiles > DPLC_MAX_TILES) {
        console.printFailure("error:\na cue loads 1 to 16 tiles (0 removes it).\n\n");
        return;
    }
    if (offset < 0 || offset > DPLC_MAX_OFFSET) {
        console.printFailure("error:\nthe art offset must be 0 to " + std::to_string(DPLC_MAX_OFFSET) + ".\n\n");
        return;
    }
    char text[96];
    if (tiles == 0) {
        cues.erase(cues.begin() + number);
        std::snprintf(text, sizeof text, "removed cue %d of frame %d", number, frameIndex);
    } else {
        const DplcEntry entry{static_cast<uint8_t>(tiles), static_cast<uint16_t>(offset)};
        if (number == count) {
            cues.push_back(entry);
        } else {
            cues[static_cast<size_t>(number)] = entry;
        }
        std::snprintf(text, sizeof text, "cue %d of frame %d: %d tiles from art tile $%03X", number, frameIndex, tiles, offset);
    }
    document.setCues(frameIndex, std::move(cues), text);
    console.print(std::string(text) + ".\n\n");
}

BuiltCues buildCues(std::span<const StoredFragment> fragments) {
    BuiltCues built;
    // The art tiles the pieces name: a piece of w x h cells reads w * h tiles from its first.
    std::set<int32_t> used;
    for (const StoredFragment& fragment : fragments) {
        const int32_t first = fragment.fields.tile();
        const int32_t count = fragment.fields.tileCount();
        for (int32_t k = 0; k < count; ++k) used.insert(first + k);
    }
    // Runs of consecutive art tiles, at most 16 to a cue, loaded one after another.
    std::map<int32_t, int32_t> loadedAt;
    for (const int32_t tile : used) {
        const bool continues = !built.cues.empty() && built.cues.back().tiles < DPLC_MAX_TILES &&
                               built.cues.back().offset + built.cues.back().tiles == tile;
        if (continues) {
            ++built.cues.back().tiles;
        } else {
            built.cues.push_back(DplcEntry{1, static_cast<uint16_t>(tile)});
        }
        loadedAt[tile] = built.tiles++;
    }
    // A piece's tiles are consecutive in the art, and so in the order they are loaded.
    for (StoredFragment fragment : fragments) {
        fragment.fields.setTile(loadedAt[fragment.fields.tile()]);
        fragment.fields.twoPlayer.reset();
        built.fragments.push_back(fragment);
    }
    return built;
}

void buildDplcCommand(MappingsDocument& document, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = document.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const int32_t budget = args.count() >= 2 ? readInteger(args.arg(1)) : DPLC_DEFAULT_BUDGET;
    if (budget < 1 || budget > BANK_TILES) {
        console.printFailure("error:\nthe tile budget must be 1 to 2048.\n\n");
        return;
    }
    std::vector<StoredFrame> frames;
    std::vector<std::string> refused;
    int32_t tiles = 0;
    int32_t cues = 0;
    for (int32_t i = 0; i < mappings.frameCount; ++i) {
        StoredFrame frame = storeFrame(mappings.frames[static_cast<size_t>(i)]);
        frame.hasCues = true;
        frame.cues.sourceRecord = -1;
        if (!frame.disabled) {
            BuiltCues built = buildCues(frame.fragments);
            if (built.tiles > budget) {
                refused.push_back("frame " + std::to_string(i) + " needs " + std::to_string(built.tiles) + " tiles");
            }
            frame.fragments = std::move(built.fragments);
            frame.cues.cues = std::move(built.cues);
            tiles += built.tiles;
            cues += static_cast<int32_t>(frame.cues.cues.size());
        } else {
            frame.cues.cues.clear();
        }
        frames.push_back(std::move(frame));
    }
    if (!refused.empty()) {
        std::string text = "cannot build the cues!\nthe tile budget is " + std::to_string(budget) + ":\n";
        for (const std::string& line : refused) text += line + ".\n";
        console.printFailure(text + "\n");
        return;
    }
    DplcState dplc = document.dplc();
    if (!dplc.loaded) {
        dplc.loaded = true;
        dplc.version = mappings.format;
    }
    document.replaceAllFrames(std::move(frames), dplc, "built the cues");
    console.printf("cues built for %d frames: %d cues\nload %d tiles; the pieces now number\nthe loaded tiles.\n\n",
                   static_cast<int>(mappings.frameCount), cues, tiles);
}
