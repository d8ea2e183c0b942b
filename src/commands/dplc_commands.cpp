/*
 * Loads, saves, edits and rebuilds a sprite object's DPLC cue lists. The lists can be read from a
 * binary file at an offset or from an assembly file, and saved in either form. Each command checks
 * its argument count and whether cues are loaded before it touches the object, and reports a
 * failure instead of acting. State changes go through the object's own methods (loadDplc,
 * closeDplc, setCues, replaceAllFrames, markCuesSaved). Only one set of cues can be loaded at a
 * time, so delete_dplc must come before another load.
 */
#include "commands/dplc_commands.h"

#include "commands/asm_file_commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "commands/art_checks.h"
#include "commands/command_files.h"
#include "formats/dplc_layout.h"
#include "commands/mapping_messages.h"
#include "video/pattern_bank.h"

namespace {

constexpr const char* NO_CUES = "no cues loaded!\n\n";
constexpr const char* CUES_ALREADY_LOADED =
    "cues already loaded!\nuse \"delete_dplc\" to close them before you can load others.\n\n";

// The warning needs mappings to be loaded. With 12 mapping frames and 10 cue lists it warns that
// the counts differ; with no mappings it prints only the count.
void reportLoaded(const SpriteObject& object, size_t lists, const std::string& fileName, MappingFormat version,
                  Console& console) {
    console.printf("loaded the cues of %d frames from\n%s (dplc version %d).\n", static_cast<int>(lists), fileName.c_str(),
                   formatNumber(version));
    const int frames = object.mappings().frameCount;
    if (object.mappings().loaded() && static_cast<size_t>(frames) != lists) {
        console.printfWarning("warning: the mappings have %d frames\nand the cues %d.\n", frames, static_cast<int>(lists));
    }
    console.print("\n");
}

}  // namespace

// The file name ends at the first space, so the offset can follow it as argument 2.
void loadDplcCommand(SpriteObject& object, MappingFormat version, CommandArgs& args, Console& console) {
    const int number = formatNumber(version);
    if (args.count() < 2) {
        console.printFailure("use:\nload_dplc_s" + std::to_string(number) + " [filename] offset.\n\n");
        return;
    }
    if (object.dplc().loaded) {
        console.printFailure(CUES_ALREADY_LOADED);
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const auto bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    Result<LoadedDplc> loaded = cuesFromBinary(*bytes, fileName, readInteger(args.arg(2)), version);
    if (!loaded) {
        console.printFailure("cannot load the cues!\n" + fileName + ": " + loaded.reason() + ".\n\n");
        return;
    }
    // The count is taken before the move, since the loaded lists then belong to the object.
    const size_t lists = loaded->frames.size();
    object.loadDplc(std::move(*loaded));
    reportLoaded(object, lists, fileName, version, console);
    warnUnloadedTiles(object, console);
}

void loadDplcAsmCommand(SpriteObject& object, MappingFormat version, CommandArgs& args, Console& console) {
    const int number = formatNumber(version);
    const std::string command = "load_dplc_asm_s" + std::to_string(number);
    if (args.count() < 2) {
        console.printFailure("use:\n" + command + " [filename.asm] tablelabel with otherfiles.asm.\n\n");
        return;
    }
    if (object.dplc().loaded) {
        console.printFailure(CUES_ALREADY_LOADED);
        return;
    }
    const AsmLoadArguments arguments = asmLoadArguments(args);
    const std::string& fileName = arguments.fileName;
    const std::string& tableLabel = arguments.tableLabel;
    const auto bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    const auto others = readOtherFilesReporting(arguments, console);
    if (!others) return;
    // The view points into bytes, which stays alive until cuesFromAsm returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    AsmTables tables;
    // tables is filled even when loading fails, so the failure message can add advice from it.
    // After a success it yields warnings and, when no label was given, which table was chosen.
    Result<LoadedDplc> loaded = cuesFromAsm(text, fileName, version, tableLabel, &tables, *others);
    if (!loaded) {
        console.printFailure("cannot load the cues!\n" + fileName + ": " + loaded.reason() +
                             asmLoadAdvice(tables, arguments, command) + ".\n\n");
        return;
    }
    printAsmLoadWarnings(tables, fileName, console);
    const size_t lists = loaded->frames.size();
    object.loadDplc(std::move(*loaded));
    reportLoaded(object, lists, fileName, version, console);
    if (tableLabel.empty()) reportTableChoice(tables, console);
    warnUnloadedTiles(object, console);
}

void saveDplcCommand(SpriteObject& object, MappingFormat version, CommandArgs& args, Console& console) {
    const int number = formatNumber(version);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_dplc_s" + std::to_string(number) + " [filename].\n\n");
        return;
    }
    if (!object.dplc().loaded) {
        console.printFailure(NO_CUES);
        return;
    }
    // The target starts from where the cues came from, then is set to a whole binary file at
    // offset 0 in the requested layout. The name is the whole argument line, so it may hold
    // spaces.
    TableOrigin target = object.origins().cues;
    target.fileName = std::string(argumentLine(args));
    target.offset = 0;
    target.wholeFile = true;
    target.assembly = false;
    target.layout = version;
    const Result<TableFile> file = cuesFileBytes(object, target);
    if (!file) {
        console.printFailure("cannot save the cues!\n" + file.reason() + ".\n\n");
        return;
    }
    if (!writeFileReporting(console, target.fileName, file->bytes)) return;
    // Cues converted into another version are an export.
    if (version == object.dplc().version) object.markCuesSaved(target);
    console.printf("saved the cues of %d frames into\n%s (dplc version %d).\n\n",
                   static_cast<int>(object.dplcLists().size()), target.fileName.c_str(), number);
}

void saveDplcAsmCommand(SpriteObject& object, MappingFormat version, CommandArgs& args, Console& console) {
    const int number = formatNumber(version);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_dplc_asm_s" + std::to_string(number) + " [filename.asm] macro/raw.\n\n");
        return;
    }
    if (!object.dplc().loaded) {
        console.printFailure(NO_CUES);
        return;
    }
    // allowTablesLeftOut can stop the save before anything is written. The moved-frame report only
    // follows a successful write.
    const TableOrigin target = asmSaveTarget(object.origins().cues, version, args);
    const Result<TableFile> file = cuesFileBytes(object, target);
    if (!file) {
        console.printFailure("cannot save the cues!\n" + file.reason() + ".\n\n");
        return;
    }
    if (!allowTablesLeftOut(*file, object.origins().cues, target.fileName, console)) return;
    if (!writeFileReporting(console, target.fileName, file->bytes)) return;
    printMovedFrames(*file, console);
    // As with binary saves, only a save in the cues' own version marks them saved.
    if (version == object.dplc().version) object.markCuesSaved(target);
    console.printf("saved the cues of %d frames into\n%s (dplc version %d, %s form).\n\n",
                   static_cast<int>(object.dplcLists().size()), target.fileName.c_str(), number,
                   target.form == AsmForm::Macro ? "macro" : "raw");
}

void deleteDplcCommand(SpriteObject& object, Console& console) {
    // Any refusal from closeDplc is reported as there being no cues.
    if (object.closeDplc() != EditRefusal::None) {
        console.printFailure(NO_CUES);
        return;
    }
    console.print("cues successfully deleted.\n\n");
}

// Edits one cue of the current frame. It works on a copy of the frame's list and commits it with
// setCues, using the same text that is printed as the edit's description. A number equal to the
// cue count appends; 0 tiles removes.
void dplcEntryCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() != 4) {
        console.printFailure("use:\ndplc_entry [number] [tiles] [offset].\n\ndoes:\nsets, adds (number = count) or\nwith 0 tiles removes a cue\n\n");
        return;
    }
    if (!object.dplc().loaded) {
        console.printFailure(NO_CUES);
        return;
    }
    const SpriteMappings& mappings = object.mappings();
    const int32_t frameIndex = mappings.currentFrame;
    if (!mappings.loaded() || frameIndex < 0 || frameIndex >= mappings.frameCount) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    std::vector<DplcEntry> cues = mappings.frames[static_cast<size_t>(frameIndex)].cues;
    constexpr std::string_view usage = "dplc_entry [number] [tiles] [offset].";
    std::optional<int32_t> words[3];
    for (int i = 0; i < 3; ++i) {
        words[i] = numberArgument(args, i + 1, usage, console);
        if (!words[i]) return;
    }
    const int32_t number = *words[0];
    const int32_t tiles = *words[1];
    const int32_t offset = *words[2];
    const int32_t count = static_cast<int32_t>(cues.size());
    // With 3 cues, numbers 0 to 3 are accepted for a set or an append. A removal (0 tiles) accepts
    // only 0 to 2, since cue 3 does not exist.
    if (number < 0 || number > count || (tiles == 0 && number == count)) {
        console.printFailure("error:\nframe " + std::to_string(frameIndex) + " has " + std::to_string(count) +
                             " cues; the number must be 0 to " + std::to_string(tiles == 0 ? count - 1 : count) + ".\n\n");
        return;
    }
    // Only an append can grow the list, so the record format's limit is checked only when number
    // equals count.
    const int64_t most = dplcRecordFormat(object.dplc().version).maxUnits;
    if (tiles != 0 && number == count && count >= most) {
        console.printFailure("error:\nframe " + std::to_string(frameIndex) + " already has " + std::to_string(count) +
                             " cues, as many as the file can hold.\n\n");
        return;
    }
    // The number range is checked before the tile range. So "dplc_entry 0 -1 0" fails here, not at
    // the number check.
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
        // The range checks above bound tiles and offset before these narrowing casts.
        const DplcEntry entry{static_cast<uint8_t>(tiles), static_cast<uint16_t>(offset)};
        if (number == count) {
            cues.push_back(entry);
        } else {
            cues[static_cast<size_t>(number)] = entry;
        }
        // The buffer is 96 bytes; snprintf truncates a longer text rather than overrunning it.
        std::snprintf(text, sizeof text, "cue %d of frame %d: %d tiles from art tile $%03X", number, frameIndex, tiles, offset);
    }
    object.setCues(frameIndex, std::move(cues), text);
    console.print(std::string(text) + ".\n\n");
}

// Rebuilds the cue list of every frame and replaces all frames at once, as one edit. Frames over
// the budget refuse the whole build and change nothing.
void buildDplcCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    std::optional<int32_t> budgetWord = DPLC_DEFAULT_BUDGET;
    if (args.count() >= 2) budgetWord = numberArgument(args, 1, "build_dplc [budget].", console);
    if (!budgetWord) return;
    const int32_t budget = *budgetWord;
    // The budget comes from argument 1 when given, otherwise DPLC_DEFAULT_BUDGET. It must lie in 1
    // to BANK_TILES.
    if (budget < 1 || budget > BANK_TILES) {
        console.printFailure("error:\nthe tile budget must be 1 to 2048.\n\n");
        return;
    }
    // The lists read the art the pieces number: without it there is nothing to check them by.
    if (object.dplcArt().tileCount == 0 && object.rangedArts().empty()) {
        console.printFailure("error:\nno dplc art loaded: load the art the\npieces number with dplc_art first.\n\n");
        return;
    }
    std::vector<StoredFrame> frames;
    std::vector<std::string> refused;
    std::vector<int32_t> kept;
    int32_t tiles = 0;
    int32_t cues = 0;
    for (int32_t i = 0; i < mappings.frameCount; ++i) {
        StoredFrame frame = storeFrame(mappings.frames[static_cast<size_t>(i)]);
        // Pieces of a frame with cues number the tiles the cues load: they show the art tiles
        // the cues read, so building again gives the same lists.
        const bool cued = frame.hasCues && !frame.cues.cues.empty();
        // A piece that reads past its list or across two runs of art is no run to rebuild by.
        if (cued && !frame.disabled && !piecesReadArtRuns(frame.fragments, frame.cues.cues)) {
            kept.push_back(i);
            tiles += loadedTiles(frame.cues.cues);
            cues += static_cast<int32_t>(frame.cues.cues.size());
            frames.push_back(std::move(frame));
            continue;
        }
        // A frame that had cues is rebuilt from the art tiles its pieces currently show through
        // those cues, so the pieces keep showing the same art. A frame without cues is built from
        // its pieces alone.
        const BuiltCues built = cued ? buildCues(frame.fragments, artTilesOf(frame.fragments, frame.cues.cues))
                                     : buildCues(frame.fragments);
        frame.hasCues = true;
        frame.cues.sourceRecord = -1;
        frame.handMadeCues = false;
        // Disabled frames still get cues marked present, but with an empty list. They add nothing
        // to the totals and are never refused.
        if (!frame.disabled) {
            if (built.tiles > budget) {
                refused.push_back("frame " + std::to_string(i) + " needs " + std::to_string(built.tiles) + " tiles");
            }
            frame.fragments = built.fragments;
            frame.cues.cues = built.cues;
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
    DplcState dplc = object.dplc();
    // Building with no cues loaded creates them, in the mappings' format.
    if (!dplc.loaded) {
        dplc.loaded = true;
        dplc.version = mappings.format;
    }
    object.replaceAllFrames(std::move(frames), dplc, "built the cues");
    // mappings is a reference to the object's mappings, so this count is read after the
    // replacement.
    console.printf("cues built for %d frames: %d cues\nload %d tiles; the pieces now number\nthe loaded tiles.\n\n",
                   static_cast<int>(mappings.frameCount), cues, tiles);
    for (const int32_t frame : kept) {
        console.printfWarning("warning:\nframe %d keeps its cues: a piece reads\ntiles they do not load in one run.\n\n",
                              static_cast<int>(frame));
    }
    warnUnloadedTiles(object, console);
}

// With no argument it only prints the current setting; "on" or "off" sets it first, and any other
// word is refused.
void dplcAutoCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    static constexpr const char* usage = "use:\ndplc_auto off/on.\n\n";
    if (args.count() > 2) {
        console.printFailure(usage);
        return;
    }
    if (args.count() == 2) {
        // The dereference holds because count is 2, so argument 1 exists.
        const std::string_view word = *args.arg(1);
        if (word != "on" && word != "off") {
            console.printFailure("error:\n" + std::string(word) + " is neither off nor on.\n\n" + usage);
            return;
        }
        object.setCuesFollow(word == "on");
    }
    console.print(object.cuesFollow() ? "dplc_auto on: a frame's cues follow\nits pieces as they change.\n\n"
                                      : "dplc_auto off: cue lists stay as they\nare; dplc_entry edits them.\n\n");
}

// Sets the tile budget when given a number, then always prints it and warns about in-use frames
// whose cues already load more. With budget 20 and frames 3 and 7 loading 24 and 30 tiles, it
// warns of 2 frames, the first frame 3 (24 tiles).
void dplcBudgetCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    static constexpr const char* usage = "dplc_budget [tiles].";
    if (args.count() > 2) {
        console.printFailure(std::string("use:\n") + usage + "\n\n");
        return;
    }
    if (!object.dplc().loaded) {
        console.printFailure(NO_CUES);
        return;
    }
    if (args.count() == 2) {
        const std::optional<int32_t> budget = numberArgument(args, 1, usage, console);
        if (!budget) return;
        if (*budget < 1 || *budget > BANK_TILES) {
            console.printFailure("error:\nthe tile budget must be 1 to 2048.\n\n");
            return;
        }
        object.setTileBudget(*budget);
    }
    const int32_t budget = object.tileBudget();
    console.printf("the tile budget is %d tiles.\n\n", static_cast<int>(budget));
    // Frames that already load more keep their lists until an edit makes them smaller.
    const SpriteMappings& mappings = object.mappings();
    int32_t over = 0;
    int32_t first = -1;
    for (int32_t i = 0; i < mappings.frameCount; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (frame.inUse() && frame.hasCues && loadedTiles(frame.cues) > budget) {
            // The post-increment is 0 only on the first match, so first keeps the lowest such
            // frame.
            if (over++ == 0) first = i;
        }
    }
    if (over > 0) {
        console.printfWarning("warning:\n%d %s more tiles than that,\nthe first frame %d (%d tiles).\n\n",
                              static_cast<int>(over), over == 1 ? "frame loads" : "frames load", static_cast<int>(first),
                              static_cast<int>(loadedTiles(mappings.frames[static_cast<size_t>(first)].cues)));
    }
}
