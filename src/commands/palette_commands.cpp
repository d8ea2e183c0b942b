/*
 * Implements the palette commands: loading colour words from a ROM palette record, from a raw
 * offset in a ROM, or from a raw palette file, exporting entries to a file, and clearing the
 * palette. Loads into the 64 Genesis entries become one ObjectChange whose PaletteWrite records,
 * in a PaletteOrigin, which file and offset the words came from. rom_palette writes the entries
 * past 63 to the display directly instead. Export writes the encoded words and marks the palette
 * saved only for a single file holding all 64 entries.
 */
#include "commands/palette_commands.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/command_files.h"
#include "formats/object_files.h"
#include "formats/palette_records.h"
#include "video/color_word.h"

namespace {

constexpr const char* BEGIN_OUT_OF_RANGE = "error:\nthe first palette entry must be 0 to 63.\n\n";

// A load of colour words into entries begin onwards, from `origin`.
void loadWords(SpriteObject& object, int begin, const std::vector<uint16_t>& words, PaletteOrigin origin,
               const std::string& fileName) {
    // The write covers entries begin onwards, one per word. The origin records the file, the first
    // entry and the word count, next to the kind and offset the caller set.
    PaletteWrite write;
    write.first = begin;
    write.colors = colorsOfWords(words);
    origin.fileName = fileName;
    origin.first = begin;
    origin.count = static_cast<int>(words.size());
    write.origins.push_back(std::move(origin));
    // The last field is the change's description, naming the file the colours came from.
    object.change(ObjectChange{{}, {}, std::move(write), "loaded the colours of " + fileName});
}

}  // namespace

void romPaletteCommand(SpriteObject& object, DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 3) {
        console.printFailure("use:\nrom_palette [sonicrom.bin] [offset].\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::optional<std::vector<uint8_t>> rom = readFileReporting(console, fileName);
    if (!rom) return;
    const int64_t offset = readInteger(args.arg(2));
    const Result<RomPaletteRecord> record = parseRomPaletteRecord(*rom, offset);
    if (!record) {
        printFileError(console, fileName + ": " + record.reason());
        return;
    }
    // No check against entry 63: a record may write entries up to 191. Those past the 64
    // Genesis colours are the display's own.
    const std::vector<uint16_t> words = readColorWords(*rom, record->source, record->count);
    // genesis is how many of the record's words land below entry 64. For begin 48 and count 32 it
    // is 16, so 16 words go into the model and 16 to display entries 64 to 79. For begin 70 it is
    // 0, and everything goes to the display.
    const auto genesis = static_cast<size_t>(std::clamp(GENESIS_COLORS - record->begin, 0, record->count));
    for (size_t k = genesis; k < words.size(); ++k) {
        const Rgb c = colorWordToRgb(words[k]);
        display.setColor(record->begin + static_cast<int>(k), c.red, c.green, c.blue);
    }
    // A record that starts past entry 63 changes only the display, not the object.
    if (genesis > 0) {
        PaletteOrigin origin;
        origin.kind = PaletteOrigin::Kind::RomRecord;
        origin.offset = offset;
        loadWords(object, record->begin, std::vector<uint16_t>(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(genesis)),
                  origin, fileName);
    }
    console.print("palette loaded from sonic rom.\n\n");
}

void ramPaletteCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() < 5) {
        console.printFailure("use:\nram_palette [sonicrom.bin] [offset] [begin] [numpal].\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::optional<std::vector<uint8_t>> rom = readFileReporting(console, fileName);
    if (!rom) return;
    const int64_t offset = readInteger(args.arg(2));
    const int begin = readInteger(args.arg(3));
    // The entry range is checked before the offset, so a bad begin is the error reported first.
    if (begin < 0 || begin >= GENESIS_COLORS) {
        console.printFailure(BEGIN_OUT_OF_RANGE);
        return;
    }
    if (offset < 0) {
        console.printFailure("error:\nthe offset must not be negative.\n\n");
        return;
    }
    // Words meant for entries past 63 are passed over.
    const int count = std::clamp(readInteger(args.arg(4)), 0, GENESIS_COLORS - begin);
    if (count > 0) {
        PaletteOrigin origin;
        origin.offset = offset;
        // The source counts as the whole file only when it is exactly those words at offset 0, for
        // example 16 colours from a 32-byte file.
        origin.wholeFile = offset == 0 && rom->size() == static_cast<size_t>(2 * count);
        loadWords(object, begin, readColorWords(*rom, offset, count), origin, fileName);
    }
    console.print("rgb-palette loaded successfully.\n\n");
}

void paletteImportCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() < 3) {
        console.printFailure("use:\npalette_im [rawpalette.dat] [begin].\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::optional<std::vector<uint8_t>> file = readFileReporting(console, fileName);
    if (!file) return;
    const int begin = readInteger(args.arg(2));
    if (begin < 0 || begin >= GENESIS_COLORS) {
        console.printFailure(BEGIN_OUT_OF_RANGE);
        return;
    }
    // At most 64 whole words from the start of the file, and none past entry 63; a trailing
    // odd byte is ignored. The count is that of the colours stored.
    const int words = static_cast<int>(std::min<size_t>(file->size() / 2, GENESIS_COLORS));
    const int taken = std::min(words, GENESIS_COLORS - begin);
    if (taken > 0) {
        PaletteOrigin origin;
        origin.wholeFile = file->size() == static_cast<size_t>(2 * taken);
        loadWords(object, begin, readColorWords(*file, 0, taken), origin, fileName);
    }
    console.printf("%d number of palette entries\nimported successfully.\n\n", taken);
}

void paletteExportCommand(SpriteObject& object, CommandArgs& args, Console& console) {
    if (args.count() < 4) {
        console.printFailure("use:\npalette_ex [rawpalette.dat] [begin] [numpal].\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const int begin = readInteger(args.arg(2));
    // Refused before the file is touched, so an existing file stays as it was.
    if (begin < 0 || begin >= GENESIS_COLORS) {
        console.printFailure(BEGIN_OUT_OF_RANGE);
        return;
    }
    // count is capped at 64 but not against begin; begin and count go to encodeColorWords as
    // given.
    const int count = std::min(readInteger(args.arg(3)), GENESIS_COLORS);
    if (!writeFileReporting(console, fileName, encodeColorWords(object.palette(), begin, count))) return;
    // The whole palette in one file is the palette saved, and where later saves write it.
    if (begin == 0 && count == GENESIS_COLORS) {
        PaletteOrigin origin;
        origin.fileName = fileName;
        origin.count = GENESIS_COLORS;
        origin.wholeFile = true;
        object.markPaletteSaved({origin});
    }
    console.print("rgb-palette exported successfully.\n\n");
}

void clearPaletteCommand(SpriteObject& object) {
    PaletteWrite write;
    // All 64 entries become 0, 0, 0 with 255 in the last field; write.first keeps its default, and
    // no origin is recorded.
    write.colors.assign(GENESIS_COLORS, PaletteEntry{0, 0, 0, 255});
    object.change(ObjectChange{{}, {}, std::move(write), "cleared the palette"});
}
