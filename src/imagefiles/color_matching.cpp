/*
 * matchToPalette maps each RGBA pixel to one of 64 palette indices, with one palette line of
 * LINE_COLORS entries chosen for each tile. MatchCache works out the best entry on every line once
 * for each distinct RGB value. For each tile, matchToPalette sums the misses and distances of
 * those cached results per line, keeps the best line and writes that line's entries into the
 * result.
 */
#include "imagefiles/color_matching.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "video/color_word.h"
#include "video/pattern_bank.h"

namespace {


// The palette lines tried for each tile. An index is line * LINE_COLORS + entry.
constexpr int LINES = 4;

struct LineMatch {
    uint8_t index = 0;  // 0-63
    bool exact = false;
    uint32_t distance = 0;  // squared RGB distance; 0 for an exact match
};

using Matches = std::array<LineMatch, LINES>;

uint32_t squaredDistance(Rgb a, Rgb b) {
    const int dr = a.red - b.red;
    const int dg = a.green - b.green;
    const int db = a.blue - b.blue;
    return static_cast<uint32_t>(dr * dr + dg * dg + db * db);
}

// The best entry of every line for one colour, worked out once per distinct colour.
class MatchCache {
public:
    explicit MatchCache(std::span<const Rgb, 64> palette) : palette_(palette) {
        for (size_t i = 0; i < palette.size(); ++i) words_[i] = rgbToColorWord(palette[i]);
    }

    const Matches& find(Rgb colour) {
        // The three channels are packed into one key, so (1, 2, 3) becomes 0x010203. unordered_map
        // references survive rehashing, so a returned reference stays valid as long as the cache
        // does, which the tile pointers rely on.
        const uint32_t key = uint32_t{colour.red} << 16 | uint32_t{colour.green} << 8 | colour.blue;
        // try_emplace inserts a default Matches only when the key is new, so compute runs once per
        // distinct colour.
        auto [it, added] = cache_.try_emplace(key);
        if (added) it->second = compute(colour);
        return it->second;
    }

private:
    Matches compute(Rgb colour) const {
        Matches matches;
        const uint16_t word = rgbToColorWord(colour);
        for (int line = 0; line < LINES; ++line) {
            LineMatch best;
            bool found = false;
            // The loop starts at entry 1 because entry 0 of each line is kept for transparent
            // pixels.
            for (int c = 1; c < LINE_COLORS; ++c) {
                const auto index = static_cast<size_t>(line * LINE_COLORS + c);
                LineMatch candidate{static_cast<uint8_t>(index), words_[index] == word, 0};
                if (!candidate.exact) candidate.distance = squaredDistance(colour, palette_[index]);
                // An exact match beats any inexact one. Among equals, only a strictly smaller
                // distance wins, so ties and repeated exact matches (all at distance 0) keep the
                // lower entry.
                const bool better = !found || (candidate.exact && !best.exact) ||
                                    (candidate.exact == best.exact && candidate.distance < best.distance);
                if (better) best = candidate;
                found = true;
            }
            matches[static_cast<size_t>(line)] = best;
        }
        return matches;
    }

    std::span<const Rgb, 64> palette_;
    std::array<uint16_t, 64> words_{};
    std::unordered_map<uint32_t, Matches> cache_;
};

}  // namespace

Result<MatchedImage> matchToPalette(const RgbaImage& image, std::span<const Rgb, 64> genesisColours,
                                    const MatchOptions& options) {
    if (image.empty()) return fail("empty image");
    MatchedImage matched;
    if (!matched.image.create(image.width, image.height)) return fail("out of memory for the matched image");
    MatchCache cache(genesisColours);
    // The matches of one tile's pixels; null for transparent ones.
    std::vector<const Matches*> tile;
    // Reserving a full tile means push_back never reallocates inside the tile loop.
    tile.reserve(TILE_SIZE * TILE_SIZE);

    for (int32_t top = 0; top < image.height; top += TILE_SIZE) {
        for (int32_t left = 0; left < image.width; left += TILE_SIZE) {
            // Edge tiles are clipped. With TILE_SIZE 8 and width 20, the third column of tiles
            // covers x 16-19.
            const int32_t right = std::min(left + TILE_SIZE, image.width);
            const int32_t bottom = std::min(top + TILE_SIZE, image.height);
            tile.clear();
            std::array<int64_t, LINES> moved{};
            std::array<uint64_t, LINES> distance{};
            for (int32_t y = top; y < bottom; ++y) {
                for (int32_t x = left; x < right; ++x) {
                    const uint8_t* p = image.at(x, y);
                    const Rgb colour{p[0], p[1], p[2]};
                    // A transparent pixel adds to no line's score and is stored as null.
                    if (p[3] == 0 || (options.colorKey && *options.colorKey == colour)) {
                        tile.push_back(nullptr);
                        continue;
                    }
                    const Matches& matches = cache.find(colour);
                    tile.push_back(&matches);
                    for (size_t line = 0; line < LINES; ++line) {
                        moved[line] += matches[line].exact ? 0 : 1;
                        distance[line] += matches[line].distance;
                    }
                }
            }
            size_t line = 0;
            for (size_t l = 1; l < LINES; ++l) {
                if (moved[l] < moved[line] || (moved[l] == moved[line] && distance[l] < distance[line])) line = l;
            }
            // Only the chosen line's misses count toward the image total.
            matched.moved += moved[line];
            // k walks the tile in the same row-major order in which it was filled, so tile[k]
            // belongs to pixel (x, y).
            size_t k = 0;
            for (int32_t y = top; y < bottom; ++y) {
                uint8_t* row = matched.image.row(y);
                for (int32_t x = left; x < right; ++x, ++k) {
                    row[x] = tile[k] == nullptr ? static_cast<uint8_t>(line * LINE_COLORS) : (*tile[k])[line].index;
                }
            }
        }
    }
    return matched;
}
