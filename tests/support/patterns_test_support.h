#pragma once
// Scaffolding for the palette and pattern command tests: a console whose output is
// captured, tiles as text grids, and small image files.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "imagefiles/bmp_file.h"
#include "support/scratch_directory.h"
#include "video/display_frame.h"
#include "video/indexed_image.h"
#include "video/pattern_bank.h"

namespace patterns_test {

using scratch::readBytes;
using scratch::ScratchDirectory;
using scratch::writeBytes;

// Runs command lines through a real registry and collects everything they print.
class CommandRunner {
public:
    CommandRunner() {
        console.setOutputListener([this](std::string_view text) { output_ += text; });
    }
    template <typename Handler>
    void add(std::string_view name, Handler handler) {
        console.registerCommand(name, handler);
    }
    // The text printed while the line ran.
    std::string run(std::string_view line) {
        output_.clear();
        EXPECT_EQ(console.commands().execute(line), COMMAND_DONE) << line;
        return output_;
    }

    Console console{nullptr, nullptr};

private:
    std::string output_;
};

// Tile t of the bank as eight rows of hex digits, e.g. "0123456789abcdef" halves.
inline std::vector<std::string> tileRows(const PatternBank& bank, int32_t t) {
    const TilePosition place = PatternBank::tilePosition(t);
    std::vector<std::string> rows;
    for (int32_t r = 0; r < 8; ++r) {
        std::string row;
        for (int32_t c = 0; c < 8; ++c) row += "0123456789abcdef"[bank.image.pixel(place.x + c, place.y + r) & 15];
        rows.push_back(row);
    }
    return rows;
}

inline std::vector<std::string> uniformTile(char digit) { return std::vector<std::string>(8, std::string(8, digit)); }

// A bank with the store created and every pixel set to 15, so untouched tiles show.
inline PatternBank filledBank() {
    PatternBank bank;
    bank.image.create(BANK_WIDTH, BANK_HEIGHT);
    bank.image.fill(15);
    return bank;
}

// An image drawn from text rows of hex digit pairs ("1f 20 ..."), one string per row.
inline IndexedImage imageFromRows(const std::vector<std::string>& rows) {
    std::vector<std::vector<int>> values;
    for (const std::string& row : rows) {
        std::vector<int> line;
        for (size_t i = 0; i < row.size(); i += 3) line.push_back(std::stoi(row.substr(i, 2), nullptr, 16));
        values.push_back(line);
    }
    IndexedImage image(static_cast<int32_t>(values[0].size()), static_cast<int32_t>(values.size()));
    for (size_t y = 0; y < values.size(); ++y)
        for (size_t x = 0; x < values[y].size(); ++x) image.setPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), values[y][x]);
    return image;
}

// A palette whose every entry differs from the others.
inline Rgb distinctColor(int i) { return Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(i ^ 0x5A), static_cast<uint8_t>(255 - i)}; }

inline void writeImageBmp(const std::string& name, const IndexedImage& image) {
    Palette palette{};
    for (int i = 0; i < 256; ++i) palette[static_cast<size_t>(i)] = PaletteEntry{distinctColor(i).red, distinctColor(i).green, distinctColor(i).blue, 255};
    writeBytes(name, encodeBmp(image, palette, BmpPaletteMode::AllColours));
}

}  // namespace patterns_test
