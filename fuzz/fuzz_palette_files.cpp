// The palette file commands on arbitrary file contents, run through a console. Byte 0 picks
// the command and how numbers are written, bytes 1-6 give the numbers, the rest is the file.
// Entries outside the range a command may change must stay as they were, and a palette
// exported right after an import gives back the imported words.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "common/file_reader.h"
#include "console/console.h"
#include "fuzz_support.h"
#include "commands/palette_commands.h"

namespace {

struct Setup {
    Console console{nullptr, nullptr};
    DisplayFrame display;  // entries 64 and on: those a palette record may reach past the object's 64
    std::unique_ptr<SpriteObject> object = std::make_unique<SpriteObject>();

    Setup() {
        fuzz::scratchFolder();
        console.registerCommand("rom_palette", [this](CommandArgs& a, Console& o) { romPaletteCommand(*object, display, a, o); });
        console.registerCommand("ram_palette", [this](CommandArgs& a, Console& o) { ramPaletteCommand(*object, a, o); });
        console.registerCommand("palette_im", [this](CommandArgs& a, Console& o) { paletteImportCommand(*object, a, o); });
        console.registerCommand("palette_ex", [this](CommandArgs& a, Console& o) { paletteExportCommand(*object, a, o); });
    }
};

// A number as the user might type it: decimal, hexadecimal or octal.
std::string number(int64_t value, unsigned style) {
    char text[32];
    if (value >= 0 && style == 1) std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    else if (value > 0 && style == 2) std::snprintf(text, sizeof text, "0%llo", static_cast<unsigned long long>(value));
    else std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    return text;
}

uint16_t wordAt(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (size < 7) return 0;
    const unsigned command = data[0] & 3;
    const unsigned style = (data[0] >> 2) & 3;
    // offset: 0-65535, or negative with bit 7 of byte 0; begin and count: -128..127.
    int64_t offset = data[1] << 8 | data[2];
    if ((data[0] & 0x80) != 0) offset = -offset;
    const int begin = static_cast<int8_t>(data[3]);
    const int count = static_cast<int8_t>(data[4]);
    const std::span<const uint8_t> contents(data + 7, size - 7);
    const fuzz::InScratchFolder inScratch;
    fuzz::writeFile("in.bin", contents);

    // A fresh object each input, so the history does not grow over the run.
    setup.object = SpriteObject::replacing(std::move(setup.object));
    DisplayFrame& display = setup.display;
    for (int i = 0; i < 256; ++i) display.setColor(i, i, 255 - i, i ^ 0x55);
    const Palette before = display.palette;
    std::string line;
    int firstUntouched = 64;  // entries from here on never change
    switch (command) {
    case 0:
        line = "rom_palette in.bin " + number(offset, style);
        firstUntouched = 192;
        break;
    case 1:
        line = "ram_palette in.bin " + number(offset, style) + " " + number(begin, style) + " " + number(count, style);
        break;
    case 2:
        line = "palette_im in.bin " + number(begin, style);
        break;
    default:
        std::remove("out.pal");
        line = "palette_ex out.pal " + number(begin, style) + " " + number(count, style);
        break;
    }
    setup.console.enterLine(line);
    if (!std::equal(before.begin() + firstUntouched, before.end(), display.palette.begin() + firstUntouched)) {
        std::abort();
    }

    if (command == 3) {
        const auto written = readFile("out.pal");
        const bool refused = begin < 0 || begin >= 64;
        if (refused != !written) std::abort();
        if (written && written->size() != 2 * static_cast<size_t>(std::clamp(count, 0, 64))) std::abort();
    }
    if (command == 2 && begin >= 0 && begin < 64) {
        // Export what was just imported: the words come back with the bits a colour word keeps.
        const int words = static_cast<int>(std::min<size_t>(contents.size() / 2, 64 - static_cast<size_t>(begin)));
        setup.console.enterLine("palette_ex out.pal " + std::to_string(begin) + " " + std::to_string(words));
        const auto written = readFile("out.pal");
        if (!written || written->size() != 2 * static_cast<size_t>(words)) std::abort();
        for (int k = 0; k < words; ++k) {
            if (wordAt(*written, 2 * k) != (wordAt(contents, 2 * k) & 0x0EEE)) std::abort();
        }
    }
    return 0;
}
