#include "commands/palette_commands.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/command_files.h"
#include "formats/palette_records.h"
#include "video/color_word.h"

namespace {

constexpr const char* BEGIN_OUT_OF_RANGE = "error:\nthe first palette entry must be 0 to 63.\n\n";

void setColorWords(DisplayFrame& display, int begin, const std::vector<uint16_t>& words) {
    for (size_t k = 0; k < words.size(); ++k) {
        const Rgb c = colorWordToRgb(words[k]);
        display.setColor(begin + static_cast<int>(k), c.red, c.green, c.blue);
    }
}

}  // namespace

void romPaletteCommand(DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 3) {
        console.printFailure("use:\nrom_palette [sonicrom.bin] [offset].\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const std::optional<std::vector<uint8_t>> rom = readFileReporting(console, fileName);
    if (!rom) return;
    const Result<RomPaletteRecord> record = parseRomPaletteRecord(*rom, readInteger(args.arg(2)));
    if (!record) {
        printFileError(console, fileName + ": " + record.reason());
        return;
    }
    // No check against entry 63: a record may write entries up to 191.
    setColorWords(display, record->begin, readColorWords(*rom, record->source, record->count));
    console.print("palette loaded from sonic rom.\n\n");
}

void ramPaletteCommand(DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 5) {
        console.printFailure("use:\nram_palette [sonicrom.bin] [offset] [begin] [numpal].\n\n");
        return;
    }
    const std::optional<std::vector<uint8_t>> rom = readFileReporting(console, fileNameToFirstSpace(args));
    if (!rom) return;
    const int64_t offset = readInteger(args.arg(2));
    const int begin = readInteger(args.arg(3));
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
    setColorWords(display, begin, readColorWords(*rom, offset, count));
    console.print("rgb-palette loaded successfully.\n\n");
}

void paletteImportCommand(DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 3) {
        console.printFailure("use:\npalette_im [rawpalette.dat] [begin].\n\n");
        return;
    }
    const std::optional<std::vector<uint8_t>> file = readFileReporting(console, fileNameToFirstSpace(args));
    if (!file) return;
    const int begin = readInteger(args.arg(2));
    if (begin < 0 || begin >= GENESIS_COLORS) {
        console.printFailure(BEGIN_OUT_OF_RANGE);
        return;
    }
    // At most 64 whole words from the start of the file; a trailing odd byte is ignored.
    // The count includes words that fell past entry 63.
    const int words = static_cast<int>(std::min<size_t>(file->size() / 2, GENESIS_COLORS));
    setColorWords(display, begin, readColorWords(*file, 0, std::min(words, GENESIS_COLORS - begin)));
    console.printf("%d number of palette entries\nimported successfully.\n\n", words);
}

void paletteExportCommand(const DisplayFrame& display, CommandArgs& args, Console& console) {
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
    const int count = std::min(readInteger(args.arg(3)), GENESIS_COLORS);
    if (!writeFileReporting(console, fileName, encodeColorWords(display.palette, begin, count))) return;
    console.print("rgb-palette exported successfully.\n\n");
}

void clearPaletteCommand(DisplayFrame& display) {
    for (int i = 0; i < GENESIS_COLORS; ++i) display.setColor(i, 0, 0, 0);
}
