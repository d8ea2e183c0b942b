/*
 * Implements the console commands that load and save mappings as assembly source. A load parses
 * the command words into file, table label and "with" files, reads them all, and hands the text to
 * mappingsFromAsm. On failure the AsmTables it filled supplies the advice; on success its
 * warnings, the frames and the table choice are printed before the object takes the mappings. A
 * save builds its TableOrigin from the mappings' current origin and the command line, warns about
 * what the chosen form or layout loses, and builds the file bytes. It asks allowTablesLeftOut
 * before writing and records the target as the mappings' origin only when no layout conversion
 * took place.
 */
#include "commands/asm_file_commands.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/art_checks.h"
#include "commands/command_files.h"
#include "commands/mapping_messages.h"
#include "formats/mappings_layout.h"

// Word 0 is the command and word 1 the file, so parsing starts at word 2, which is the label
// unless it is "with" (in any case). For "f.asm Map with a.asm b.asm" the label is Map and the
// others are a.asm and b.asm. For "f.asm with a.asm" the label stays empty. A word after the label
// other than "with" is ignored.
AsmLoadArguments asmLoadArguments(const CommandArgs& args) {
    AsmLoadArguments arguments;
    arguments.fileName = fileNameToFirstSpace(args);
    int next = 2;
    // A missing word reads as an empty string.
    const auto word = [&](int i) { return std::string(args.arg(i).value_or(std::string_view{})); };
    if (args.count() > next && lowerCase(word(next)) != "with") arguments.tableLabel = word(next++);
    if (args.count() > next && lowerCase(word(next)) == "with") {
        for (int i = next + 1; i < args.count(); ++i) arguments.otherFiles.push_back(word(i));
    }
    return arguments;
}

// Failure is reported through printFileError, and the caller only sees nullopt.
std::optional<std::vector<AsmOtherFile>> readOtherFilesReporting(const AsmLoadArguments& arguments, Console& console) {
    Result<std::vector<AsmOtherFile>> others = readOtherFiles(arguments.otherFiles);
    if (!others) {
        printFileError(console, others.reason());
        return std::nullopt;
    }
    return std::move(*others);
}

// A label found in another file is advised first; a different written version only when no such
// label was found. With command "load_mappings_asm_s2" and writtenVersion 3, dropping the last
// character and appending 3 gives "load_mappings_asm_s3". The text starts with ";\n" because it
// continues the failure line, whose ".\n\n" the caller adds.
std::string asmLoadAdvice(const AsmTables& tables, const AsmLoadArguments& arguments, const std::string& command) {
    const std::string table = arguments.tableLabel.empty() ? "" : " " + arguments.tableLabel;
    if (!tables.labelElsewhere.empty()) {
        return ";\nif another file defines it, use \"" + command + " FILE" + table + " with OTHERFILE\"";
    }
    if (tables.writtenVersion != 0) {
        const std::string other = command.substr(0, command.size() - 1) + std::to_string(tables.writtenVersion);
        return ";\nuse \"" + other + " FILE" + table + "\"";
    }
    return {};
}

// With no warnings not even the blank line is printed, so a clean load shows nothing extra.
void printAsmLoadWarnings(const AsmTables& tables, const std::string& fileName, Console& console) {
    if (tables.warnings.empty()) return;
    for (const std::string& warning : tables.warnings) console.printWarning("warning: " + fileName + ": " + warning + ".\n");
    console.print("\n");
}

void printMovedFrames(const TableFile& file, Console& console) {
    for (const std::string& note : movedFrameNotes(file)) console.printWarning("warning: " + note + ".\n");
}

void loadMappingsAsmCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console) {
    const int number = formatNumber(layout);
    const std::string command = "load_mappings_asm_s" + std::to_string(number);
    if (args.count() < 2) {
        console.printFailure("use:\n" + command + " [filename.asm] tablelabel with otherfiles.asm.\n\n");
        return;
    }
    if (object.mappings().loaded()) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    const AsmLoadArguments arguments = asmLoadArguments(args);
    const std::string& fileName = arguments.fileName;
    const std::string& tableLabel = arguments.tableLabel;
    object.setFormat(layout);
    const auto bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    const auto others = readOtherFilesReporting(arguments, console);
    if (!others) return;
    // The view borrows the buffer read above, which lives until the function returns.
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    AsmTables tables;
    // The tables are filled even when the load fails, which is what asmLoadAdvice reads below.
    Result<LoadedMappings> loaded = mappingsFromAsm(text, fileName, layout, tableLabel, &tables, *others);
    if (!loaded) {
        console.printFailure("cannot load the mappings!\n" + fileName + ": " + loaded.reason() +
                             asmLoadAdvice(tables, arguments, command) + ".\n\n");
        return;
    }
    printAsmLoadWarnings(tables, fileName, console);
    printLoadHeader(argumentLine(args), loaded->frames.size(), console);
    // The list of tables is only offered when the user did not name one.
    if (tableLabel.empty()) reportTableChoice(tables, console);
    printLoadedFrames(loaded->frames, console);
    // The frames are printed from the loaded result before it is moved into the object.
    object.load(std::move(*loaded));
    console.printf("\nsonic %d mappings successfully loaded.\n\n", number);
    warnUnloadedTiles(object, console);
}

// The last word counts as a form only when there are at least three words (command, file, form),
// so "save_mappings_asm_s2 raw" saves to a file named raw. Without a form word, the form comes
// from the loaded source when it was assembly, else Macro. The target always covers the whole file
// from offset 0.
TableOrigin asmSaveTarget(const TableOrigin& current, MappingFormat version, CommandArgs& args) {
    // Only reached with at least two words, which saveMappingsAsmCommand checks.
    const std::string last = lowerCase(args.arg(args.count() - 1).value_or(std::string_view{}));
    const bool formNamed = args.count() >= 3 && (last == "macro" || last == "raw");
    TableOrigin target = current;
    target.fileName = fileNameBeforeWords(args, formNamed ? 1 : 0);
    target.offset = 0;
    target.wholeFile = true;
    const MappingsSource* source = current.source.get();
    target.form = source != nullptr && source->assembly ? source->form : AsmForm::Macro;
    if (formNamed) target.form = last == "raw" ? AsmForm::Raw : AsmForm::Macro;
    target.assembly = true;
    target.layout = version;
    return target;
}

void saveMappingsAsmCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console) {
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_mappings_asm_s" + std::to_string(number) + " [filename.asm] macro/raw.\n\n");
        return;
    }
    saveMappingsAsm(object, layout, asmSaveTarget(object.origins().mappings, layout, args), console);
}

// Macro form gets the lost-shape-bits warning, and narrowing into S1 from another layout gets its
// own warning. The file is built before allowTablesLeftOut, so the refusal can name the tables it
// would drop.
void saveMappingsAsm(SpriteObject& object, MappingFormat layout, const TableOrigin& target, Console& console) {
    const SpriteMappings& mappings = object.mappings();
    const int number = formatNumber(layout);
    if (mappings.format != layout) console.printfWarning("warning:\nconverting into sonic %d mappings\nformat!\n\n", number);
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    if (target.form == AsmForm::Macro) warnLostShapeBits(mappings, console);
    if (layout == MappingFormat::S1 && mappings.format != MappingFormat::S1) warnNarrowedPieces(mappings, console);
    const Result<TableFile> file = mappingsFileBytes(object, target);
    if (!file) {
        console.printFailure("cannot save the mappings!\n" + file.reason() + ".\n\n");
        return;
    }
    if (!allowTablesLeftOut(*file, object.origins().mappings, target.fileName, console)) return;
    if (!writeFileReporting(console, target.fileName, file->bytes)) return;
    printMovedFrames(*file, console);
    // After a save into another layout the loaded origin is kept, so the target is not recorded as
    // the mappings' origin.
    if (layout == mappings.format) object.markMappingsSaved(target);
    printSavedFrames(mappings, console);
    console.print("\nsonic " + std::to_string(number) + " mappings successfully saved into " + target.fileName + " (" +
                  (target.form == AsmForm::Macro ? "macro" : "raw") + " form).\n\n");
}

// Nothing to ask when no table is left out or the mappings came from no file. The names are joined
// by ", ", e.g. "Map_A, Map_B".
bool allowTablesLeftOut(const TableFile& file, const TableOrigin& loaded, const std::string& target, Console& console) {
    const std::vector<std::string>& left = file.tablesLeftOut;
    if (left.empty() || !loaded.source) return true;
    std::string names;
    for (size_t i = 0; i < left.size(); ++i) names += (i == 0 ? "" : ", ") + left[i];
    const std::string& loadedName = loaded.source->fileName;
    const std::string& tableLabel = loaded.source->tableLabel;
    std::error_code error;
    // The error_code overload does not throw; when a path does not exist it reports an error and
    // yields false, so a new target file counts as a different file.
    const bool sameFile = target == loadedName || std::filesystem::equivalent(target, loadedName, error);
    if (sameFile) {
        console.printFailure("error:\n" + target + " also holds " + names + ";\nwritten in another form or layout,\n" +
                             tableLabel + " alone would replace " + (left.size() == 1 ? "it" : "them") +
                             ".\nsave under another name.\n\n");
        return false;
    }
    console.printWarning("warning: " + names + " of " + loadedName + " left out:\nonly " + tableLabel + " is written.\n");
    return true;
}

// A file of one table needs no listing.
void reportTableChoice(const AsmTables& tables, Console& console) {
    if (tables.all.size() < 2) return;
    std::string names;
    for (const std::string& label : tables.all) names += (names.empty() ? "" : ", ") + label;
    console.print("the file holds the tables " + names + ";\nloaded " + tables.loaded +
                  ". name another after the file name.\n\n");
}
