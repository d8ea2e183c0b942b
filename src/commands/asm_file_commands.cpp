#include "commands/asm_file_commands.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_files.h"
#include "commands/mapping_messages.h"
#include "formats/mappings_layout.h"

void loadMappingsAsmCommand(SpriteObject& object, MappingFormat layout, CommandArgs& args, Console& console) {
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nload_mappings_asm_s" + std::to_string(number) + " [filename.asm] tablelabel.\n\n");
        return;
    }
    if (object.mappings().loaded()) {
        console.printFailure(MAPPINGS_ALREADY_LOADED);
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::string tableLabel(args.arg(2).value_or(std::string_view{}));
    object.setFormat(layout);
    const auto bytes = readFileReporting(console, fileName);
    if (!bytes) return;
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    AsmTables tables;
    Result<LoadedMappings> loaded = mappingsFromAsm(text, fileName, layout, tableLabel, &tables);
    if (!loaded) {
        console.printFailure("cannot load the mappings!\n" + fileName + ": " + loaded.reason() + ".\n\n");
        return;
    }
    printLoadHeader(argumentLine(args), loaded->frames.size(), console);
    if (tableLabel.empty()) reportTableChoice(tables, console);
    printLoadedFrames(loaded->frames, console);
    object.load(std::move(*loaded));
    console.printf("\nsonic %d mappings successfully loaded.\n\n", number);
}

TableOrigin asmSaveTarget(const TableOrigin& current, MappingFormat version, CommandArgs& args) {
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
    const SpriteMappings& mappings = object.mappings();
    const int number = formatNumber(layout);
    if (args.count() < 2) {
        console.printFailure("use:\nsave_mappings_asm_s" + std::to_string(number) + " [filename.asm] macro/raw.\n\n");
        return;
    }
    if (mappings.format != layout) console.printfWarning("warning:\nconverting into sonic %d mappings\nformat!\n\n", number);
    if (!mappings.loaded()) {
        console.printFailure(NO_MAPPINGS_LOADED);
        return;
    }
    const TableOrigin target = asmSaveTarget(object.origins().mappings, layout, args);
    if (target.form == AsmForm::Macro) warnLostShapeBits(mappings, console);
    if (layout == MappingFormat::S1 && mappings.format != MappingFormat::S1) warnNarrowedPieces(mappings, console);
    const Result<TableFile> file = mappingsFileBytes(object, target);
    if (!file) {
        console.printFailure("cannot save the mappings!\n" + file.reason() + ".\n\n");
        return;
    }
    if (!allowTablesLeftOut(*file, object.origins().mappings, target.fileName, console)) return;
    if (!writeFileReporting(console, target.fileName, file->bytes)) return;
    if (layout == mappings.format) object.markMappingsSaved(target);
    printSavedFrames(mappings, console);
    console.print("\nsonic " + std::to_string(number) + " mappings successfully saved into " + target.fileName + " (" +
                  (target.form == AsmForm::Macro ? "macro" : "raw") + " form).\n\n");
}

bool allowTablesLeftOut(const TableFile& file, const TableOrigin& loaded, const std::string& target, Console& console) {
    const std::vector<std::string>& left = file.tablesLeftOut;
    if (left.empty() || !loaded.source) return true;
    std::string names;
    for (size_t i = 0; i < left.size(); ++i) names += (i == 0 ? "" : ", ") + left[i];
    const std::string& loadedName = loaded.source->fileName;
    const std::string& tableLabel = loaded.source->tableLabel;
    std::error_code error;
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

void reportTableChoice(const AsmTables& tables, Console& console) {
    if (tables.all.size() < 2) return;
    std::string names;
    for (const std::string& label : tables.all) names += (names.empty() ? "" : ", ") + label;
    console.print("the file holds the tables " + names + ";\nloaded " + tables.loaded +
                  ". name another after the file name.\n\n");
}
