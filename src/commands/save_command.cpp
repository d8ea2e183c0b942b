/*
 * Implements save. saveObject writes what it can and returns one PartSave for each part it reports
 * on, and the command turns each result into text. Written parts are printed as they come.
 * Everything else is collected in notes and printed together as one failure at the end.
 * saveCommandsFor names the commands that write such a part by hand, and partText names the part
 * with its range.
 */
#include "commands/save_command.h"

#include <string>

#include "formats/object_files.h"

namespace {

// The commands that save a part where `save` cannot.
std::string saveCommandsFor(const SpriteObject& object, const PartSave& save) {
    // n and v are the mapping format and DPLC version numbers used in the command names. For
    // example, format number 2 gives save_mappings_s2.
    const std::string n = std::to_string(formatNumber(object.mappings().format));
    const std::string v = std::to_string(formatNumber(object.dplc().version));
    switch (save.part) {
    case ObjectPart::Mappings: return "save_mappings_s" + n + " FILE or save_mappings_asm_s" + n + " FILE";
    case ObjectPart::Cues: return "save_dplc_s" + v + " FILE or save_dplc_asm_s" + v + " FILE";
    case ObjectPart::Tiles: return "export_pattern FILE";
    case ObjectPart::DplcArt: return "export_dplc_art FILE";
    case ObjectPart::Palette:
        // The suggested palette_ex covers exactly the part's range: its first entry and its count.
        return "palette_ex FILE " + std::to_string(save.first) + " " + std::to_string(save.count);
    }
    // This is reached only for a part value that none of the cases above names.
    return {};
}

// "the mappings", "palette entries 16-31", "art tiles 0-9".
std::string partText(const PartSave& save) {
    const std::string name = partName(save.part);
    const bool ranged = save.part == ObjectPart::Palette || save.part == ObjectPart::Tiles || save.part == ObjectPart::DplcArt;
    // A ranged part with no count is named whole, as for the unranged parts.
    if (!ranged || save.count <= 0) return "the " + name;
    const std::string unit = save.part == ObjectPart::Palette ? " entries " : " tiles ";
    // The last number is first + count - 1, so a range of one gives a span like "5-5".
    return name + unit + std::to_string(save.first) + "-" + std::to_string(save.first + save.count - 1);
}

}  // namespace

void saveCommand(SpriteObject& object, Console& console) {
    // An unmodified object returns here, and saveObject is not called.
    if (!object.modified()) {
        console.print("nothing to save: no unsaved changes.\n\n");
        return;
    }
    // Parts left unsaved are reported after the files written, as a failure: the work is not
    // on disk yet.
    std::string notes;
    for (const PartSave& save : saveObject(object)) {
        const std::string what = partText(save);
        switch (save.outcome) {
        case PartSave::Outcome::Written:
            console.print("saved " + what + " into " + save.fileName + ".\n");
            if (!save.detail.empty()) console.print("note: " + save.detail + "\n");
            break;
        case PartSave::Outcome::Failed:
            notes += "cannot save " + what + " into " + save.fileName + ":\n" + save.detail + ".\n";
            break;
        case PartSave::Outcome::NoFile:
            notes += "not saved: " + what + " came from no file;\nuse " + saveCommandsFor(object, save) + ".\n";
            break;
        case PartSave::Outcome::NotInPlace:
            notes += "not saved: " + what + " came from inside\n" + save.fileName + ", which a save cannot\nwrite back; use " +
                     saveCommandsFor(object, save) + ".\n";
            break;
        case PartSave::Outcome::Closed:
            notes += "not saved: " + what + " were closed.\n";
            break;
        }
    }
    // When every part was written, a blank line closes the output. Otherwise the notes end it as a
    // failure.
    if (notes.empty()) {
        console.print("\n");
    } else {
        console.printFailure(notes + "\n");
    }
}
