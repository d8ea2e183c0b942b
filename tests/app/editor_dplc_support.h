#pragma once
// Fixtures for editor tests of sprites with cues: generated art whose tiles all differ, byte
// strings written as files, an editor that shows only the sprite, and its picture.

#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor_test_support.h"

// Art of `count` tiles, every tile different: pixel (x, y) of tile t is (t * 7 + x + 3 * y) % 15 + 1.
inline std::vector<uint8_t> makeArt(int count) {
    std::vector<uint8_t> art;
    for (int t = 0; t < count; ++t) {
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; x += 2) {
                const int left = (t * 7 + x + 3 * y) % 15 + 1;
                const int right = (t * 7 + x + 1 + 3 * y) % 15 + 1;
                art.push_back(static_cast<uint8_t>(left << 4 | right));
            }
        }
    }
    return art;
}

// "00 0A ff" -> {0x00, 0x0A, 0xFF}; blanks are ignored.
inline std::vector<uint8_t> hexBytes(std::string_view hex) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (c == ' ') continue;
        digits += c;
        if (digits.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

inline std::vector<uint8_t> tilesOf(const std::vector<uint8_t>& art, std::initializer_list<std::pair<int, int>> runs) {
    std::vector<uint8_t> tiles;
    for (const auto& [offset, count] : runs) {
        tiles.insert(tiles.end(), art.begin() + offset * 32, art.begin() + (offset + count) * 32);
    }
    return tiles;
}

inline void write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An editor showing only the sprite (no guides), with a palette of distinct colours.
inline void plainEditor(EditorDriver& d) {
    d.start();
    d.run("grid");
    d.run("aim");
    d.run("show_palette_map");
    d.setColours([](int i) { return Rgb{static_cast<uint8_t>(i * 4), static_cast<uint8_t>(255 - i * 4), static_cast<uint8_t>((i * 37) & 255)}; });
    d.hideConsole();
}

inline std::vector<uint8_t> picture(EditorDriver& d) {
    d->composeEditingFrame(false);
    return d->res.canvas.pixels;
}
