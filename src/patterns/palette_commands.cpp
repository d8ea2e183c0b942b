#include "patterns/palette_commands.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "video/color_word.h"
#include "console/command_files.h"

namespace {

constexpr int ROM_PALETTE_MAX = 128;   // colours one pointer record may load
constexpr int ROM_BEGIN_MAX = 64;      // a record may start at entry 64 but not past it
constexpr int64_t POINTER_RECORD_SIZE = 8;

// The big-endian word at position, or 0 (black) where the file has no such word.
uint16_t wordAt(std::span<const uint8_t> data, int64_t position) {
    if (position < 0 || position + 2 > static_cast<int64_t>(data.size())) return 0;
    const size_t at = static_cast<size_t>(position);
    return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
}

void setColorWord(DisplayFrame& display, int index, uint16_t word) {
    const Rgb c = colorWordToRgb(word);
    display.setColor(index, c.red, c.green, c.blue);
}

}  // namespace

void romPaletteCommand(DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 3) {
        console.print("use:\nrom_palette [sonicrom.bin] [offset].\n\n");
        return;
    }
    const std::optional<std::vector<uint8_t>> rom = readFileReporting(console, fileNameToFirstSpace(args));
    if (!rom) return;
    const int64_t offset = readInteger(args.arg(2));
    if (offset < 0 || offset + POINTER_RECORD_SIZE > static_cast<int64_t>(rom->size())) return;

    // Pointer record, big-endian: 0 source offset (32 bits), 4 destination word (low byte / 2
    // = first entry), 6 size word (low byte n: 2n + 2 colours).
    const uint8_t* record = rom->data() + offset;
    const uint32_t source = (uint32_t{record[0]} << 24) | (uint32_t{record[1]} << 16) | (uint32_t{record[2]} << 8) | record[3];
    const int begin = record[5] / 2;
    if (begin > ROM_BEGIN_MAX) return;
    const int count = std::min(2 * record[7] + 2, ROM_PALETTE_MAX);
    // No check against entry 63: a record may write entries up to 191.
    for (int k = 0; k < count; ++k) setColorWord(display, begin + k, wordAt(*rom, int64_t{source} + 2 * k));
    console.print("palette loaded from sonic rom.\n\n");
}

void ramPaletteCommand(DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 5) {
        console.print("use:\nram_palette [sonicrom.bin] [offset] [begin] [numpal].\n\n");
        return;
    }
    const std::optional<std::vector<uint8_t>> rom = readFileReporting(console, fileNameToFirstSpace(args));
    if (!rom) return;
    const int64_t offset = readInteger(args.arg(2));
    const int begin = readInteger(args.arg(3));
    const int count = std::min(readInteger(args.arg(4)), GENESIS_COLORS);
    if (begin < 0 || begin >= GENESIS_COLORS || offset < 0) return;
    for (int k = 0; k < count; ++k) {
        // Words meant for entries past 63 are passed over.
        if (begin + k < GENESIS_COLORS) setColorWord(display, begin + k, wordAt(*rom, offset + 2 * k));
    }
    console.print("rgb-palette loaded successfully.\n\n");
}

void paletteImportCommand(DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 3) {
        console.print("use:\npalette_im [rawpalette.dat] [begin].\n\n");
        return;
    }
    const std::optional<std::vector<uint8_t>> file = readFileReporting(console, fileNameToFirstSpace(args));
    if (!file) return;
    const int begin = readInteger(args.arg(2));
    if (begin < 0 || begin >= GENESIS_COLORS) return;
    // At most 64 whole words from the start of the file; a trailing odd byte is ignored.
    // The count includes words that fell past entry 63.
    const int words = static_cast<int>(std::min<size_t>(file->size() / 2, GENESIS_COLORS));
    for (int k = 0; k < words; ++k) {
        if (begin + k < GENESIS_COLORS) setColorWord(display, begin + k, wordAt(*file, 2 * k));
    }
    console.printf("%d number of palette entries\nimported successfully.\n\n", words);
}

void paletteExportCommand(const DisplayFrame& display, CommandArgs& args, Console& console) {
    if (args.count() < 4) {
        console.print("use:\npalette_ex [rawpalette.dat] [begin] [numpal].\n\n");
        return;
    }
    const std::string fileName = fileNameToFirstSpace(args);
    const int begin = readInteger(args.arg(2));
    // Refused before the file is touched, so an existing file stays as it was.
    if (begin < 0 || begin >= GENESIS_COLORS) return;
    const int count = std::min(readInteger(args.arg(3)), GENESIS_COLORS);

    std::vector<uint8_t> bytes;
    Rgb color;
    for (int k = 0; k < count; ++k) {
        // Positions past entry 63 take no new colour and repeat entry 63's word.
        if (begin + k < GENESIS_COLORS) color = display.getColor(begin + k);
        const uint16_t word = rgbToColorWord(color);
        bytes.push_back(static_cast<uint8_t>(word >> 8));
        bytes.push_back(static_cast<uint8_t>(word));
    }
    if (!writeFileReporting(console, fileName, bytes)) return;
    console.print("rgb-palette exported successfully.\n\n");
}

void clearPaletteCommand(DisplayFrame& display) {
    for (int i = 0; i < GENESIS_COLORS; ++i) display.setColor(i, 0, 0, 0);
}
