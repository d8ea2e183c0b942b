#pragma once
// Helpers shared by the Nemesis tests: hex byte strings, tile rows as text, a strict check
// of a compressed code table, and generated tile art.

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "compression/nemesis_internal.h"

namespace nemesis_test {

// "00 01 80 75" -> {0x00, 0x01, 0x80, 0x75}; spaces are ignored.
inline std::vector<uint8_t> hexBytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    int high = -1;
    for (const char ch : text) {
        int value;
        if (ch >= '0' && ch <= '9') value = ch - '0';
        else if (ch >= 'A' && ch <= 'F') value = ch - 'A' + 10;
        else if (ch >= 'a' && ch <= 'f') value = ch - 'a' + 10;
        else continue;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(static_cast<uint8_t>(high * 16 + value));
            high = -1;
        }
    }
    return bytes;
}

// Upper-case hex with a space between bytes, for readable failures.
inline std::string hexText(const std::vector<uint8_t>& bytes) {
    std::string text;
    char buffer[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
        if (i > 0) text += ' ';
        text += buffer;
    }
    return text;
}

// Tile bytes as one 8-digit hex string per row: "53333333" is a row whose first pixel is 5.
inline std::vector<std::string> rowTexts(const std::vector<uint8_t>& tiles) {
    std::vector<std::string> rows;
    for (size_t i = 0; i + 4 <= tiles.size(); i += 4) {
        std::vector<uint8_t> row(tiles.begin() + static_cast<long>(i), tiles.begin() + static_cast<long>(i + 4));
        std::string text = hexText(row);
        std::erase(text, ' ');
        rows.push_back(text);
    }
    return rows;
}

// Parses the code table of compressed data on its own terms and checks what a decoder
// needs: every code has length 1-8, lies inside lookup values 0-251 (252-255 are the
// inline prefix) and shares no lookup value with another code. Empty string when sound.
inline std::string tableProblem(const std::vector<uint8_t>& compressed) {
    if (compressed.size() < 3) return "shorter than a header and an empty table";
    std::vector<int> owner(256, -1);
    size_t at = 2;
    int codes = 0;
    while (true) {
        if (at >= compressed.size()) return "table runs off the end";
        uint8_t byte = compressed[at++];
        if (byte == 0xFF) break;
        if (byte & 0x80) {
            if (at >= compressed.size()) return "table runs off the end";
            byte = compressed[at++];
            if (byte & 0x80) return "description byte above 0x7F";
        }
        if (at >= compressed.size()) return "table runs off the end";
        const unsigned length = byte & 0x0F;
        const unsigned code = compressed[at++];
        if (length < 1 || length > 8) return "code length " + std::to_string(length);
        if (code >= (1u << length)) return "code with bits above its length";
        const unsigned first = code << (8 - length);
        const unsigned last = first + (1u << (8 - length)) - 1;
        if (last >= 252) return "code reaches the inline prefix";
        for (unsigned v = first; v <= last; ++v) {
            if (owner[v] >= 0) return "codes overlap at lookup value " + std::to_string(v);
            owner[v] = codes;
        }
        ++codes;
    }
    return {};
}

// Deterministic art generators: each fills `tiles` tiles of 64 pixels (values 0-15).
enum class Art { Flat, Gradient, Sparse, Dither, Noise, FewColourNoise, Mixed };

inline const char* artName(Art art) {
    switch (art) {
        case Art::Flat: return "flat";
        case Art::Gradient: return "gradient";
        case Art::Sparse: return "sparse";
        case Art::Dither: return "dither";
        case Art::Noise: return "noise";
        case Art::FewColourNoise: return "few-colour noise";
        case Art::Mixed: return "mixed";
    }
    return "?";
}

// std::mt19937 output is fixed by the standard, so these bytes are the same everywhere.
inline std::vector<uint8_t> makeArt(Art art, int tiles, uint32_t seed) {
    std::mt19937 random(seed);
    const auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::vector<uint8_t> pixels(static_cast<size_t>(tiles) * 64);
    for (int t = 0; t < tiles; ++t) {
        Art kind = art;
        if (art == Art::Mixed) kind = static_cast<Art>(pick(6));
        const unsigned a = pick(16);
        const unsigned b = pick(16);
        const unsigned step = 1 + pick(4);
        const unsigned blobX = pick(8), blobY = pick(8), blobSize = 1 + pick(4);
        for (unsigned y = 0; y < 8; ++y) {
            for (unsigned x = 0; x < 8; ++x) {
                unsigned value = 0;
                switch (kind) {
                    case Art::Flat: value = a; break;
                    case Art::Gradient: value = (a + (x + y + static_cast<unsigned>(t)) / step) % 16; break;
                    case Art::Sparse: {
                        const bool inBlob = x >= blobX && x < blobX + blobSize && y >= blobY && y < blobY + blobSize;
                        value = inBlob ? (x == blobX || y == blobY ? a : b) : 0;
                        break;
                    }
                    case Art::Dither: value = ((x + y) % 2) ? a : b; break;
                    case Art::Noise: value = pick(16); break;
                    case Art::FewColourNoise: value = (a + pick(5)) % 16; break;
                    case Art::Mixed: break;
                }
                pixels[static_cast<size_t>(t) * 64 + y * 8 + x] = static_cast<uint8_t>(value);
            }
        }
    }
    std::vector<uint8_t> bytes(pixels.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(pixels[i * 2] << 4 | pixels[i * 2 + 1]);
    }
    return bytes;
}

// Decodes without the decoder's 4096-tile limit, through the table and stream functions.
inline std::vector<uint8_t> decodeAnySize(const std::vector<uint8_t>& compressed) {
    const unsigned header = (unsigned{compressed[0]} << 8) | compressed[1];
    const int count = static_cast<int>(header & 0x7FFF);
    size_t position = 2;
    NemesisCodeTable table;
    if (buildCodeTable(compressed, position, table) != 0) return {};
    std::vector<uint32_t> rows(static_cast<size_t>(count) * 8);
    rows.resize(decodeTiles(compressed, position, table, rows, count, (header & 0x8000) != 0));
    std::vector<uint8_t> bytes;
    for (const uint32_t row : rows) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(row >> shift));
    }
    return bytes;
}

}  // namespace nemesis_test
