#pragma once
// Hand-made GIF streams for the decoder tests: explicit LZW codes at explicit widths,
// packed least significant bit first into sub-blocks, and the blocks around them.

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace giftest {

struct Code {
    int value;
    int width;
};

// Packs codes LSB first, as the GIF code stream does.
inline std::vector<uint8_t> packCodes(std::span<const Code> codes) {
    std::vector<uint8_t> bytes;
    uint64_t bits = 0;
    int count = 0;
    for (const Code& code : codes) {
        bits |= uint64_t(code.value & ((1 << code.width) - 1)) << count;
        count += code.width;
        while (count >= 8) {
            bytes.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    if (count > 0) bytes.push_back(uint8_t(bits));
    return bytes;
}

// Splits data into sub-blocks of at most chunk bytes; with a terminator, adds the 0 length.
inline std::vector<uint8_t> subBlocks(std::span<const uint8_t> data, size_t chunk = 255, bool terminator = true) {
    std::vector<uint8_t> out;
    for (size_t at = 0; at < data.size(); at += chunk) {
        const size_t n = std::min(chunk, data.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    if (terminator) out.push_back(0);
    return out;
}

// Codes that send each pixel as a root code, with a clear code often enough that the
// table never reaches the next width: every code is minimumCodeSize + 1 bits wide.
inline std::vector<Code> literalCodes(std::span<const uint8_t> pixels, int minimumCodeSize) {
    const int clear = 1 << minimumCodeSize;
    const int width = minimumCodeSize + 1;
    const int perClear = clear - 2;  // keeps the next free code below 1 << width
    std::vector<Code> codes;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % size_t(perClear) == 0) codes.push_back({clear, width});
        codes.push_back({pixels[i], width});
    }
    codes.push_back({clear + 1, width});
    return codes;
}

// Rows in the order an interlaced GIF sends them: every 8th from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
inline std::vector<int> streamRowOrder(int height, bool interlace) {
    std::vector<int> rows;
    if (!interlace) {
        for (int y = 0; y < height; ++y) rows.push_back(y);
        return rows;
    }
    for (auto [start, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
        for (int y = start; y < height; y += step) rows.push_back(y);
    }
    return rows;
}

struct Rgb3 {
    uint8_t r, g, b;
};

// A colour table of n entries (n a power of two, 2-256) where entry i is colour(i).
template <typename F>
std::vector<Rgb3> makeTable(int n, F colour) {
    std::vector<Rgb3> table;
    for (int i = 0; i < n; ++i) table.push_back(colour(i));
    return table;
}

inline uint8_t tableBits(size_t entries) {
    uint8_t bits = 0;
    while ((size_t{2} << bits) < entries) ++bits;
    return bits;
}

class GifBuilder {
public:
    // Header and logical screen descriptor, with a global table when one is given.
    explicit GifBuilder(const std::string& version = "GIF89a", uint16_t screenWidth = 16,
                        uint16_t screenHeight = 16, const std::vector<Rgb3>& global = {}) {
        bytes_.insert(bytes_.end(), version.begin(), version.end());
        u16(screenWidth);
        u16(screenHeight);
        bytes_.push_back(global.empty() ? uint8_t(0) : uint8_t(0x80 | tableBits(global.size())));
        bytes_.push_back(0);  // background index
        bytes_.push_back(0);  // aspect
        table(global);
    }

    GifBuilder& raw(std::initializer_list<uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes);
        return *this;
    }
    GifBuilder& raw(std::span<const uint8_t> bytes) {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return *this;
    }

    // Graphic Control Extension with its terminator.
    GifBuilder& gce(uint8_t flags, uint8_t transparentIndex) {
        return raw({0x21, 0xF9, 4, flags, 0, 0, transparentIndex, 0});
    }

    // Image descriptor, optional local table, minimum code size and the data bytes as given
    // (already in sub-blocks, with or without their terminator).
    GifBuilder& image(uint16_t width, uint16_t height, uint8_t flags, const std::vector<Rgb3>& local,
                      uint8_t minimumCodeSize, std::span<const uint8_t> data) {
        bytes_.push_back(0x2C);
        u16(0);
        u16(0);
        u16(width);
        u16(height);
        if (!local.empty()) flags = uint8_t(flags | 0x80 | tableBits(local.size()));
        bytes_.push_back(flags);
        table(local);
        bytes_.push_back(minimumCodeSize);
        return raw(data);
    }

    // Image whose data is the given codes in sub-blocks with a terminator.
    GifBuilder& image(uint16_t width, uint16_t height, uint8_t flags, const std::vector<Rgb3>& local,
                      uint8_t minimumCodeSize, std::span<const Code> codes) {
        const std::vector<uint8_t> packed = packCodes(codes);
        const std::vector<uint8_t> data = subBlocks(packed);
        return image(width, height, flags, local, minimumCodeSize, std::span<const uint8_t>(data));
    }

    GifBuilder& trailer() { return raw({0x3B}); }

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    void u16(uint16_t v) {
        bytes_.push_back(uint8_t(v));
        bytes_.push_back(uint8_t(v >> 8));
    }
    void table(const std::vector<Rgb3>& entries) {
        if (entries.empty()) return;
        const size_t n = size_t{2} << tableBits(entries.size());
        for (size_t i = 0; i < n; ++i) {
            const Rgb3 c = i < entries.size() ? entries[i] : Rgb3{0, 0, 0};
            bytes_.insert(bytes_.end(), {c.r, c.g, c.b});
        }
    }

    std::vector<uint8_t> bytes_;
};

// A file in the temporary directory, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& name, std::span<const uint8_t> bytes = {})
        : path_(std::filesystem::temp_directory_path() /
                ("spritefold_gif_" + std::to_string(::getpid()) + "_" + name)) {
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ~TempFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

}  // namespace giftest
