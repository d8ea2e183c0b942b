#include "model/art_optimizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <numeric>
#include <unordered_map>

#include "model/cue_lists.h"

namespace {

using TileBytes = std::array<uint8_t, TILE_BYTES>;

struct TileHash {
    size_t operator()(const TileBytes& tile) const {
        uint64_t hash = 0xcbf29ce484222325ULL;
        for (size_t k = 0; k < tile.size(); k += 8) {
            uint64_t word;
            std::memcpy(&word, tile.data() + k, 8);
            hash = (hash ^ word) * 0x100000001b3ULL;
            hash ^= hash >> 29;
        }
        return static_cast<size_t>(hash);
    }
};

// Flip g: bit 0 horizontal, bit 1 vertical. Flips compose by exclusive or.
constexpr int FLIPS = 4;

// Every tile content the pieces show, also flipped, numbered once: equal numbers are equal
// pixels, so a symmetric tile and its mirror image share a number.
class TileContents {
public:
    explicit TileContents(std::span<const uint8_t> art) : art_(art), artIds_(art.size() / TILE_BYTES, -1) {}

    // The content of art tile t (blank past the art's end), with its flipped forms numbered.
    int32_t ofArtTile(int32_t t) {
        if (t < 0 || static_cast<size_t>(t) >= artIds_.size()) {
            if (blank_ < 0) blank_ = withFlips(TileBytes{});
            return blank_;
        }
        int32_t& id = artIds_[static_cast<size_t>(t)];
        if (id < 0) {
            TileBytes tile;
            std::memcpy(tile.data(), art_.data() + static_cast<size_t>(t) * TILE_BYTES, TILE_BYTES);
            id = withFlips(tile);
        }
        return id;
    }
    int32_t flipped(int32_t id, int flip) const { return flips_[static_cast<size_t>(id)][static_cast<size_t>(flip)]; }
    const TileBytes& bytes(int32_t id) const { return contents_[static_cast<size_t>(id)]; }
    size_t size() const { return contents_.size(); }

private:
    int32_t intern(const TileBytes& tile) {
        const auto [it, added] = index_.emplace(tile, static_cast<int32_t>(contents_.size()));
        if (added) {
            contents_.push_back(tile);
            flips_.push_back({-1, -1, -1, -1});
        }
        return it->second;
    }
    int32_t withFlips(const TileBytes& tile) {
        const int32_t id = intern(tile);
        if (flips_[static_cast<size_t>(id)][0] >= 0) return id;
        std::array<int32_t, FLIPS> ids{};
        for (int g = 0; g < FLIPS; ++g) {
            TileBytes turned;
            flipTileBytes(tile, (g & 1) != 0, (g & 2) != 0, turned);
            ids[static_cast<size_t>(g)] = intern(turned);
        }
        // Flip h of the content flipped by g is the content flipped by g ^ h.
        for (int g = 0; g < FLIPS; ++g) {
            for (int h = 0; h < FLIPS; ++h) flips_[static_cast<size_t>(ids[static_cast<size_t>(g)])][static_cast<size_t>(h)] = ids[static_cast<size_t>(g ^ h)];
        }
        return id;
    }

    std::span<const uint8_t> art_;
    std::vector<int32_t> artIds_;
    int32_t blank_ = -1;
    std::vector<TileBytes> contents_;
    std::vector<std::array<int32_t, FLIPS>> flips_;
    std::unordered_map<TileBytes, int32_t, TileHash> index_;
};

// A piece's tile contents in the order a placement with relative flip v lays them out: with
// the horizontal bit its columns come in reverse order, with the vertical bit its rows, and
// every tile is flipped by v, so that the piece drawn with its flips exclusive-or v shows the
// same pixels.
std::vector<int32_t> sequenceUnder(const ArtPiece& piece, const std::vector<int32_t>& ids, int v, const TileContents& contents) {
    const int width = ((piece.shape >> 2) & 3) + 1;
    const int height = (piece.shape & 3) + 1;
    std::vector<int32_t> sequence(static_cast<size_t>(width * height));
    for (int c = 0; c < width; ++c) {
        const int from = (v & 1) != 0 ? width - 1 - c : c;
        for (int r = 0; r < height; ++r) {
            const int row = (v & 2) != 0 ? height - 1 - r : r;
            sequence[static_cast<size_t>(c * height + r)] = contents.flipped(ids[static_cast<size_t>(from * height + row)], v);
        }
    }
    return sequence;
}

struct Layout {
    std::vector<int32_t> tiles;  // content numbers, in art order
    std::vector<PiecePlacement> pieces;
};

// Places the pieces in the given order: each under the first flip whose sequence is already
// a run of the art, else appended under the flip that shares most with the art's end.
Layout layOut(std::span<const ArtPiece> pieces, const std::vector<std::array<std::vector<int32_t>, FLIPS>>& sequences,
              const std::vector<size_t>& order, size_t contentCount) {
    Layout layout;
    layout.pieces.resize(pieces.size());
    std::vector<std::vector<int32_t>> places(contentCount);  // where each content stands in the art
    std::vector<int32_t>& art = layout.tiles;
    for (const size_t p : order) {
        const auto& variants = sequences[p];
        int chosen = -1;
        int32_t first = 0;
        for (int v = 0; v < FLIPS && chosen < 0; ++v) {
            const std::vector<int32_t>& sequence = variants[static_cast<size_t>(v)];
            for (const int32_t at : places[static_cast<size_t>(sequence[0])]) {
                if (static_cast<size_t>(at) + sequence.size() <= art.size() &&
                    std::equal(sequence.begin(), sequence.end(), art.begin() + at)) {
                    chosen = v;
                    first = at;
                    break;
                }
            }
        }
        if (chosen < 0) {
            size_t bestShared = 0;
            chosen = 0;
            for (int v = 0; v < FLIPS; ++v) {
                const std::vector<int32_t>& sequence = variants[static_cast<size_t>(v)];
                for (size_t shared = std::min(sequence.size() - 1, art.size()); shared > bestShared; --shared) {
                    if (std::equal(art.end() - static_cast<std::ptrdiff_t>(shared), art.end(), sequence.begin())) {
                        bestShared = shared;
                        chosen = v;
                        break;
                    }
                }
            }
            const std::vector<int32_t>& sequence = variants[static_cast<size_t>(chosen)];
            first = static_cast<int32_t>(art.size() - bestShared);
            for (size_t k = bestShared; k < sequence.size(); ++k) {
                places[static_cast<size_t>(sequence[k])].push_back(static_cast<int32_t>(art.size()));
                art.push_back(sequence[k]);
            }
        }
        const ArtPiece& piece = pieces[p];
        layout.pieces[p] = PiecePlacement{first, piece.hflip != ((chosen & 1) != 0), piece.vflip != ((chosen & 2) != 0)};
    }
    return layout;
}

// Where a sequence stands in another under one of its flips: the offset and the flip, or none.
std::optional<std::pair<int32_t, int>> findIn(const std::vector<int32_t>& strand, const std::array<std::vector<int32_t>, FLIPS>& variants) {
    for (int v = 0; v < FLIPS; ++v) {
        const std::vector<int32_t>& sequence = variants[static_cast<size_t>(v)];
        const auto at = std::search(strand.begin(), strand.end(), sequence.begin(), sequence.end());
        if (at != strand.end()) return std::pair{static_cast<int32_t>(at - strand.begin()), v};
    }
    return std::nullopt;
}

// Lays the pieces out as strands chained end to beginning: every piece the larger ones before it
// do not hold (under some flip) starts a strand, the others go inside the strand that holds
// them; then, longest overlaps first, a strand whose end is another's beginning is joined to
// it, each strand under whichever of its four flips still holds the pieces inside it.
Layout chainStrands(std::span<const ArtPiece> pieces, const std::vector<std::array<std::vector<int32_t>, FLIPS>>& sequences,
                    const std::vector<size_t>& order, size_t contentCount) {
    std::vector<size_t> owners;                      // the piece each strand is made of
    std::vector<std::vector<size_t>> inside;         // the other pieces each strand holds
    std::vector<std::vector<std::pair<size_t, int32_t>>> places(contentCount);  // (strand, offset) of each content
    for (const size_t p : order) {
        bool held = false;
        for (int v = 0; v < FLIPS && !held; ++v) {
            const std::vector<int32_t>& sequence = sequences[p][static_cast<size_t>(v)];
            for (const auto& [strand, at] : places[static_cast<size_t>(sequence[0])]) {
                const std::vector<int32_t>& tiles = sequences[owners[strand]][0];
                if (static_cast<size_t>(at) + sequence.size() <= tiles.size() &&
                    std::equal(sequence.begin(), sequence.end(), tiles.begin() + at)) {
                    inside[strand].push_back(p);
                    held = true;
                    break;
                }
            }
        }
        if (held) continue;
        const std::vector<int32_t>& tiles = sequences[p][0];
        for (size_t k = 0; k < tiles.size(); ++k) places[static_cast<size_t>(tiles[k])].emplace_back(owners.size(), static_cast<int32_t>(k));
        owners.push_back(p);
        inside.emplace_back();
    }
    const size_t strands = owners.size();
    // The flips under which each strand still holds every piece inside it.
    std::vector<std::vector<int>> allowed(strands);
    size_t longest = 0;
    for (size_t s = 0; s < strands; ++s) {
        const auto& variants = sequences[owners[s]];
        longest = std::max(longest, variants[0].size());
        for (int w = 0; w < FLIPS; ++w) {
            const bool holdsAll = std::all_of(inside[s].begin(), inside[s].end(), [&](size_t p) {
                return findIn(variants[static_cast<size_t>(w)], sequences[p]).has_value();
            });
            if (holdsAll) allowed[s].push_back(w);
        }
    }
    // Joins, longest overlaps first; a chain never closes on itself.
    std::vector<int> flip(strands, -1);
    std::vector<size_t> next(strands, strands);
    std::vector<size_t> overlap(strands, 0);
    std::vector<bool> joinedBefore(strands, false);
    std::vector<size_t> chain(strands);
    std::iota(chain.begin(), chain.end(), size_t{0});
    auto chainOf = [&](size_t s) {
        while (chain[s] != s) s = chain[s] = chain[chain[s]];
        return s;
    };
    auto flipsOf = [&](size_t s) { return flip[s] >= 0 ? std::vector<int>{flip[s]} : allowed[s]; };
    for (size_t length = longest == 0 ? 0 : longest - 1; length >= 1; --length) {
        std::map<std::vector<int32_t>, std::vector<std::pair<size_t, int>>> beginnings;
        for (size_t s = 0; s < strands; ++s) {
            const auto& variants = sequences[owners[s]];
            if (joinedBefore[s] || variants[0].size() <= length) continue;
            for (const int w : flipsOf(s)) {
                const std::vector<int32_t>& tiles = variants[static_cast<size_t>(w)];
                beginnings[std::vector<int32_t>(tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>(length))].emplace_back(s, w);
            }
        }
        for (size_t s = 0; s < strands; ++s) {
            const auto& variants = sequences[owners[s]];
            if (next[s] != strands || variants[0].size() <= length) continue;
            for (const int a : flipsOf(s)) {
                const std::vector<int32_t>& tiles = variants[static_cast<size_t>(a)];
                const auto found = beginnings.find(std::vector<int32_t>(tiles.end() - static_cast<std::ptrdiff_t>(length), tiles.end()));
                if (found == beginnings.end()) continue;
                for (const auto& [t, w] : found->second) {
                    if (joinedBefore[t] || chainOf(s) == chainOf(t) || (flip[t] >= 0 && flip[t] != w)) continue;
                    flip[s] = a;
                    flip[t] = w;
                    next[s] = t;
                    overlap[s] = length;
                    joinedBefore[t] = true;
                    chain[chainOf(s)] = chainOf(t);
                    break;
                }
                if (next[s] != strands) break;
            }
        }
    }
    // The chains one after another, each from its first strand.
    Layout layout;
    layout.pieces.resize(pieces.size());
    std::vector<size_t> start(strands, 0);
    for (size_t first = 0; first < strands; ++first) {
        if (joinedBefore[first]) continue;
        size_t shared = 0;
        for (size_t s = first; s != strands; s = next[s]) {
            if (flip[s] < 0) flip[s] = 0;
            const std::vector<int32_t>& tiles = sequences[owners[s]][static_cast<size_t>(flip[s])];
            start[s] = layout.tiles.size() - shared;
            layout.tiles.insert(layout.tiles.end(), tiles.begin() + static_cast<std::ptrdiff_t>(shared), tiles.end());
            shared = overlap[s];
        }
    }
    for (size_t s = 0; s < strands; ++s) {
        const std::vector<int32_t>& tiles = sequences[owners[s]][static_cast<size_t>(flip[s])];
        std::vector<size_t> held = inside[s];
        held.push_back(owners[s]);
        for (const size_t p : held) {
            const auto [at, v] = *findIn(tiles, sequences[p]);
            layout.pieces[p] = PiecePlacement{static_cast<int32_t>(start[s]) + at, pieces[p].hflip != ((v & 1) != 0),
                                              pieces[p].vflip != ((v & 2) != 0)};
        }
    }
    return layout;
}

}  // namespace

void flipTileBytes(std::span<const uint8_t> tile, bool hflip, bool vflip, std::span<uint8_t> out) {
    constexpr int ROW_BYTES = TILE_SIZE / 2;
    for (int row = 0; row < TILE_SIZE; ++row) {
        const int fromRow = vflip ? TILE_SIZE - 1 - row : row;
        for (int k = 0; k < ROW_BYTES; ++k) {
            if (hflip) {
                // The pair order reverses and so do the two pixels of each pair.
                const uint8_t byte = tile[static_cast<size_t>(fromRow * ROW_BYTES + ROW_BYTES - 1 - k)];
                out[static_cast<size_t>(row * ROW_BYTES + k)] = static_cast<uint8_t>((byte << 4) | (byte >> 4));
            } else {
                out[static_cast<size_t>(row * ROW_BYTES + k)] = tile[static_cast<size_t>(fromRow * ROW_BYTES + k)];
            }
        }
    }
}

OptimizedArt optimizeArt(std::span<const ArtPiece> pieces, std::span<const uint8_t> art) {
    TileContents contents(art);
    std::vector<std::array<std::vector<int32_t>, FLIPS>> sequences(pieces.size());
    std::vector<int32_t> classes;  // the least number among each shown tile's flips
    for (size_t p = 0; p < pieces.size(); ++p) {
        std::vector<int32_t> ids;
        ids.reserve(pieces[p].tiles.size());
        for (const int32_t t : pieces[p].tiles) {
            const int32_t id = contents.ofArtTile(t);
            ids.push_back(id);
            int32_t least = id;
            for (int g = 1; g < FLIPS; ++g) least = std::min(least, contents.flipped(id, g));
            classes.push_back(least);
        }
        for (int v = 0; v < FLIPS; ++v) sequences[p][static_cast<size_t>(v)] = sequenceUnder(pieces[p], ids, v, contents);
    }

    // Larger pieces first, so that smaller ones find their tiles inside them; and the pieces in
    // the order of their tiles in the old art, which keeps runs the old art had.
    std::vector<size_t> bySize(pieces.size());
    std::iota(bySize.begin(), bySize.end(), size_t{0});
    std::stable_sort(bySize.begin(), bySize.end(), [&](size_t a, size_t b) { return pieces[a].tiles.size() > pieces[b].tiles.size(); });
    std::vector<size_t> byPlace(pieces.size());
    std::iota(byPlace.begin(), byPlace.end(), size_t{0});
    std::stable_sort(byPlace.begin(), byPlace.end(), [&](size_t a, size_t b) { return pieces[a].tiles[0] < pieces[b].tiles[0]; });
    Layout layout = layOut(pieces, sequences, bySize, contents.size());
    for (Layout other : {layOut(pieces, sequences, byPlace, contents.size()), chainStrands(pieces, sequences, bySize, contents.size())}) {
        if (other.tiles.size() < layout.tiles.size()) layout = std::move(other);
    }

    OptimizedArt result;
    result.tileCount = static_cast<int32_t>(layout.tiles.size());
    result.bytes.reserve(layout.tiles.size() * TILE_BYTES);
    for (const int32_t id : layout.tiles) {
        const TileBytes& tile = contents.bytes(id);
        result.bytes.insert(result.bytes.end(), tile.begin(), tile.end());
    }
    result.pieces = std::move(layout.pieces);
    std::sort(classes.begin(), classes.end());
    result.distinctTiles = static_cast<int32_t>(std::unique(classes.begin(), classes.end()) - classes.begin());
    return result;
}

RunCues cuesForRuns(std::span<const ArtRun> runs) {
    std::vector<int32_t> used;
    for (const ArtRun& run : runs) {
        for (int32_t k = 0; k < run.count; ++k) used.push_back(run.first + k);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    RunCues built;
    built.cues = cuesLoading(used);
    built.tiles = static_cast<int32_t>(used.size());
    // A run's tiles are loaded in art order, so its first tile's place is its slot.
    for (const ArtRun& run : runs) {
        built.slots.push_back(static_cast<int32_t>(std::lower_bound(used.begin(), used.end(), run.first) - used.begin()));
    }
    return built;
}
