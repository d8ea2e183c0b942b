#include "sprites/sprite_cutter.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "video/display_frame.h"

namespace {

constexpr int CELL = 8;
constexpr int MAX_SIDE = 4;          // cells across or down one piece
constexpr int MAX_PIECE_TILES = 16;  // MAX_SIDE * MAX_SIDE
constexpr int FLIPS = 4;             // bit 0 horizontal, bit 1 vertical
constexpr int64_t PIECE_Y_MIN = -128;  // piece offsets: y a signed byte, x a signed word
constexpr int64_t PIECE_Y_MAX = 127;
constexpr int64_t PIECE_X_MIN = -32768;
constexpr int64_t PIECE_X_MAX = 32767;
constexpr int MERGE_SWEEPS = 4;    // improvement passes over one cut
constexpr size_t IMPROVED_CUTS = 3;  // the best cuts found that get improved

using Tile = std::array<uint8_t, 32>;  // 8 rows of 4 bytes, high nibble = left pixel

int tilePixel(const Tile& tile, int x, int y) {
    const uint8_t byte = tile[static_cast<size_t>(y * 4 + x / 2)];
    return x % 2 == 0 ? byte >> 4 : byte & 15;
}

void setTilePixel(Tile& tile, int x, int y, int value) {
    uint8_t& byte = tile[static_cast<size_t>(y * 4 + x / 2)];
    byte = static_cast<uint8_t>(x % 2 == 0 ? (byte & 0x0F) | value << 4 : (byte & 0xF0) | value);
}

Tile flipTile(const Tile& tile, int flip) {
    Tile out{};
    for (int y = 0; y < CELL; ++y)
        for (int x = 0; x < CELL; ++x)
            setTilePixel(out, x, y, tilePixel(tile, flip & 1 ? CELL - 1 - x : x, flip & 2 ? CELL - 1 - y : y));
    return out;
}

struct TileHash {
    size_t operator()(const Tile& tile) const {
        uint64_t h = 1469598103934665603ULL;
        for (uint8_t b : tile) h = (h ^ b) * 1099511628211ULL;
        return static_cast<size_t>(h);
    }
};

// Every distinct tile content met so far, with the ids of its three mirror images.
class TileTable {
public:
    int idOf(const Tile& tile) {
        if (const auto it = ids_.find(tile); it != ids_.end()) return it->second;
        std::array<int, FLIPS> variant{};
        for (int f = 0; f < FLIPS; ++f) {
            const Tile flipped = flipTile(tile, f);
            const auto [it, added] = ids_.try_emplace(flipped, static_cast<int>(tiles_.size()));
            if (added) {
                tiles_.push_back(flipped);
                flips_.emplace_back();
            }
            variant[static_cast<size_t>(f)] = it->second;
        }
        // Flip g of variant f is variant f ^ g.
        for (int f = 0; f < FLIPS; ++f)
            for (int g = 0; g < FLIPS; ++g)
                flips_[static_cast<size_t>(variant[static_cast<size_t>(f)])][static_cast<size_t>(g)] =
                    variant[static_cast<size_t>(f ^ g)];
        return variant[0];
    }
    int flipped(int id, int flip) const { return flips_[static_cast<size_t>(id)][static_cast<size_t>(flip)]; }
    // The same number for a tile and all its mirror images.
    int canonical(int id) const {
        const auto& f = flips_[static_cast<size_t>(id)];
        return *std::min_element(f.begin(), f.end());
    }
    const Tile& tile(int id) const { return tiles_[static_cast<size_t>(id)]; }

private:
    std::unordered_map<Tile, int, TileHash> ids_;
    std::vector<Tile> tiles_;
    std::vector<std::array<int, FLIPS>> flips_;
};

// The sprite on one 8 x 8 grid: cell (c, r) covers image pixels from (left + 8c, top + 8r).
struct Grid {
    int64_t left = 0;
    int64_t top = 0;
    int cols = 0;
    int rows = 0;
    std::vector<int> tile;    // per cell, row after row: tile id, or -1 for a fully transparent cell
    std::vector<int8_t> line;  // per cell: palette line, or -1
    int nonEmpty = 0;
    std::string mixed;  // why the grid cannot be used: a cell mixing palette lines

    int at(int c, int r) const { return r * cols + c; }
};

// A rectangle of cells that can be a piece: inside the grid, every edge row and column holding
// a non-empty cell (a piece with a blank edge is never better than the same piece without,
// except where the smaller piece would start past the largest offset), non-empty cells of one
// line, its top-left corner within the offsets a piece can have.
struct Candidate {
    int col = 0;
    int row = 0;
    int w = 0;
    int h = 0;
    int line = 0;
    int cells = 0;  // non-empty cells
    // For each flip, the tiles the store must hold for the piece drawn with that flip, in
    // column-major order.
    std::array<std::array<int, MAX_PIECE_TILES>, FLIPS> sequence{};

    int length() const { return w * h; }
};

// The run of tiles pieces number, with an index of every run of up to 16 tiles in it.
class Store {
public:
    // Room in the index for about this many tiles before it grows.
    explicit Store(int expectedTiles = 0) : index_(static_cast<size_t>(expectedTiles) * MAX_PIECE_TILES) {}

    const std::vector<int>& ids() const { return ids_; }
    int size() const { return static_cast<int>(ids_.size()); }

    // Where the run first appears whole, or -1.
    int find(const int* run, int length) const {
        uint64_t h = 0;
        for (int i = 0; i < length; ++i) h = h * HASH_BASE + static_cast<uint64_t>(run[i]) + 1;
        const int at = index_.find(key(h, length));
        if (at < 0 || !std::equal(run, run + length, ids_.begin() + at)) return -1;
        return at;
    }
    // The longest k < length such that the store ends with the first k tiles of the run.
    int overlap(const int* run, int length) const {
        for (int k = std::min(length - 1, size()); k > 0; --k) {
            if (ids_[static_cast<size_t>(size() - k)] == run[0] && std::equal(run, run + k, ids_.end() - k)) return k;
        }
        return 0;
    }
    void append(const int* run, int length) {
        for (int i = 0; i < length; ++i) {
            ids_.push_back(run[i]);
            // The runs ending here, longest last: h(n) = h(n - 1) + (first + 1) * base^(n - 1).
            const int end = size();
            uint64_t h = 0;
            uint64_t power = 1;
            for (int n = 1; n <= std::min(end, MAX_PIECE_TILES); ++n) {
                h += (static_cast<uint64_t>(ids_[static_cast<size_t>(end - n)]) + 1) * power;
                power *= HASH_BASE;
                index_.insertFirst(key(h, n), end - n);
            }
        }
    }

private:
    static constexpr uint64_t HASH_BASE = 0x100000001B3ULL;
    static uint64_t key(uint64_t h, int length) {
        const uint64_t k = (h ^ (static_cast<uint64_t>(length) * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
        return k | 1;  // 0 marks a free slot
    }

    // Open addressing from hash keys to positions; the first position stored for a key stays.
    class Index {
    public:
        explicit Index(size_t entries) {
            size_t size = 256;
            while (size < 2 * entries) size *= 2;
            slots_.resize(size);
        }
        int find(uint64_t k) const {
            for (size_t i = slotOf(k);; i = (i + 1) & (slots_.size() - 1)) {
                if (slots_[i].key == k) return slots_[i].position;
                if (slots_[i].key == 0) return -1;
            }
        }
        void insertFirst(uint64_t k, int position) {
            if (2 * (used_ + 1) > slots_.size()) grow();
            size_t i = slotOf(k);
            for (; slots_[i].key != 0; i = (i + 1) & (slots_.size() - 1)) {
                if (slots_[i].key == k) return;
            }
            slots_[i] = Slot{k, position};
            ++used_;
        }

    private:
        struct Slot {
            uint64_t key = 0;
            int position = 0;
        };
        size_t slotOf(uint64_t k) const { return static_cast<size_t>(k >> 20) & (slots_.size() - 1); }
        void grow() {
            std::vector<Slot> old = std::move(slots_);
            slots_.assign(old.size() * 2, Slot{});
            used_ = 0;
            for (const Slot& slot : old) {
                if (slot.key != 0) insertFirst(slot.key, slot.position);
            }
        }
        std::vector<Slot> slots_;
        size_t used_ = 0;
    };

    std::vector<int> ids_;
    Index index_;
};

// How a candidate would take its tiles from the store as it stands.
struct Placement {
    int newTiles = 0;
    int base = 0;  // first tile
    int flip = 0;
};

Placement place(const Store& store, const Candidate& candidate) {
    const int length = candidate.length();
    Placement best{length + 1, 0, 0};
    for (int f = 0; f < FLIPS; ++f) {
        const int* run = candidate.sequence[static_cast<size_t>(f)].data();
        const int found = store.find(run, length);
        if (found >= 0) return Placement{0, found, f};
        const int shared = store.overlap(run, length);
        if (length - shared < best.newTiles) best = Placement{length - shared, store.size() - shared, f};
    }
    return best;
}

// Places a candidate: appends the tiles it needs.
void apply(Store& store, const Candidate& candidate, const Placement& placement) {
    const int length = candidate.length();
    const int* run = candidate.sequence[static_cast<size_t>(placement.flip)].data();
    store.append(run + (length - placement.newTiles), placement.newTiles);
}

struct Cut {
    std::vector<int> order;  // candidate numbers, in the order they take tiles
    std::vector<Placement> placements;
    Store store;
    int64_t cost = 0;
};

// Lower cost, then fewer tiles, then fewer pieces.
bool better(const Cut& a, const Cut& b) {
    if (a.cost != b.cost) return a.cost < b.cost;
    if (a.store.size() != b.store.size()) return a.store.size() < b.store.size();
    return a.order.size() < b.order.size();
}

class GridCutter {
public:
    GridCutter(const Grid& grid, const TileTable& tiles, int blankTile, int64_t originX, int64_t originY,
               const SpriteCutWeights& weights)
        : grid_(grid), tiles_(tiles), weights_(weights), blank_(blankTile), originX_(originX), originY_(originY) {
        makeCandidates();
    }

    const std::vector<Candidate>& candidates() const { return candidates_; }

    // The best of the greedy cuts; nothing when some cell cannot be covered.
    std::optional<Cut> bestGreedyCut() const {
        std::optional<Cut> best;
        for (std::vector<int> order : {greedyAnywhere(), scanning(true), scanning(false), cellByCell()}) {
            if (order.empty()) continue;
            Cut cut = build(std::move(order));
            if (!best || better(cut, *best)) best = std::move(cut);
        }
        return best;
    }

    // Merges pairs of pieces into their bounding rectangle while that lowers the cost.
    Cut improve(Cut cut) const {
        for (int sweep = 0; sweep < MERGE_SWEEPS; ++sweep) {
            bool changed = false;
            for (size_t i = 0; i < cut.order.size(); ++i) {
                for (size_t j = i + 1; j < cut.order.size(); ++j) {
                    const std::optional<int> merged = mergedCandidate(cut.order, i, j);
                    if (!merged) continue;
                    std::vector<int> order = cut.order;
                    order[i] = *merged;
                    order.erase(order.begin() + static_cast<std::ptrdiff_t>(j));
                    Cut trial = build(std::move(order));
                    if (better(trial, cut)) {
                        cut = std::move(trial);
                        changed = true;
                    }
                }
            }
            if (!changed) break;
        }
        return cut;
    }

private:
    int64_t saving(const Candidate& c, const Placement& p) const {
        return int64_t{c.cells} * (weights_.piece + weights_.tile) - (weights_.piece + int64_t{weights_.tile} * p.newTiles);
    }
    // Whether candidate a with placement pa is a better choice than b with pb.
    bool preferred(int a, const Placement& pa, int b, const Placement& pb) const {
        const Candidate& ca = candidates_[static_cast<size_t>(a)];
        const Candidate& cb = candidates_[static_cast<size_t>(b)];
        const int64_t sa = saving(ca, pa);
        const int64_t sb = saving(cb, pb);
        if (sa != sb) return sa > sb;
        if (ca.cells != cb.cells) return ca.cells > cb.cells;
        if (pa.newTiles != pb.newTiles) return pa.newTiles < pb.newTiles;
        return a < b;
    }

    void makeCandidates() {
        cellCandidates_.assign(grid_.tile.size(), {});
        byRect_.assign(grid_.tile.size() * MAX_PIECE_TILES, -1);
        for (int row = 0; row < grid_.rows; ++row) {
            const int64_t y = grid_.top + int64_t{CELL} * row - originY_;
            if (y < PIECE_Y_MIN || y > PIECE_Y_MAX) continue;
            for (int col = 0; col < grid_.cols; ++col) {
                const int64_t x = grid_.left + int64_t{CELL} * col - originX_;
                if (x < PIECE_X_MIN || x > PIECE_X_MAX) continue;
                for (int w = 1; w <= MAX_SIDE && col + w <= grid_.cols; ++w)
                    for (int h = 1; h <= MAX_SIDE && row + h <= grid_.rows; ++h) addCandidate(col, row, w, h);
            }
        }
    }

    void addCandidate(int col, int row, int w, int h) {
        Candidate c{col, row, w, h, -1, 0, {}};
        bool top = false, bottom = false, left = false, right = false;
        for (int dc = 0; dc < w; ++dc) {
            for (int dr = 0; dr < h; ++dr) {
                const int cell = grid_.at(col + dc, row + dr);
                if (grid_.tile[static_cast<size_t>(cell)] < 0) continue;
                const int line = grid_.line[static_cast<size_t>(cell)];
                if (c.line >= 0 && c.line != line) return;
                c.line = line;
                ++c.cells;
                top = top || dr == 0;
                bottom = bottom || dr == h - 1;
                left = left || dc == 0;
                right = right || dc == w - 1;
            }
        }
        // A blank top row or left column only where the piece could not start lower or
        // further right: pixels just past the largest offsets need it.
        const bool topMayBeBlank = grid_.top + int64_t{CELL} * (row + 1) - originY_ > PIECE_Y_MAX;
        const bool leftMayBeBlank = grid_.left + int64_t{CELL} * (col + 1) - originX_ > PIECE_X_MAX;
        if ((!top && !topMayBeBlank) || !bottom || (!left && !leftMayBeBlank) || !right) return;
        for (int f = 0; f < FLIPS; ++f) {
            for (int dc = 0; dc < w; ++dc) {
                for (int dr = 0; dr < h; ++dr) {
                    // Stored tile (dc, dr) shows, flipped, on screen column sc and row sr.
                    const int sc = f & 1 ? w - 1 - dc : dc;
                    const int sr = f & 2 ? h - 1 - dr : dr;
                    const int id = grid_.tile[static_cast<size_t>(grid_.at(col + sc, row + sr))];
                    c.sequence[static_cast<size_t>(f)][static_cast<size_t>(dc * h + dr)] =
                        tiles_.flipped(id < 0 ? blank_ : id, f);
                }
            }
        }
        const int number = static_cast<int>(candidates_.size());
        for (int dc = 0; dc < w; ++dc)
            for (int dr = 0; dr < h; ++dr) cellCandidates_[static_cast<size_t>(grid_.at(col + dc, row + dr))].push_back(number);
        byRect_[rectSlot(col, row, w, h)] = number;
        candidates_.push_back(c);
    }

    // The slot of byRect_ for a rectangle inside the grid.
    size_t rectSlot(int col, int row, int w, int h) const {
        return static_cast<size_t>(grid_.at(col, row) * MAX_PIECE_TILES + (w - 1) * MAX_SIDE + (h - 1));
    }

    // A cut being built.
    struct Progress {
        Store store;
        std::vector<char> alive;
        int remaining = 0;  // non-empty cells not covered
        std::vector<int> order;
    };
    Progress start() const {
        Progress p{Store(grid_.nonEmpty), {}, 0, {}};
        p.alive.assign(candidates_.size(), 1);
        p.remaining = grid_.nonEmpty;
        return p;
    }
    // Takes a candidate into the cut: its tiles into the store, its cells covered and the
    // candidates that overlap it out of play.
    void take(Progress& p, int number, const Placement& placement) const {
        const Candidate& c = candidates_[static_cast<size_t>(number)];
        apply(p.store, c, placement);
        p.order.push_back(number);
        p.remaining -= c.cells;
        for (int dc = 0; dc < c.w; ++dc)
            for (int dr = 0; dr < c.h; ++dr)
                for (int other : cellCandidates_[static_cast<size_t>(grid_.at(c.col + dc, c.row + dr))])
                    p.alive[static_cast<size_t>(other)] = 0;
    }

    // The candidate with the largest saving anywhere, again and again. Placements are kept
    // and worked out again only for candidates holding a tile (or a mirror image of one) that
    // the last step added to the store or that was among its last 15 tiles.
    std::vector<int> greedyAnywhere() const {
        Progress p = start();
        std::unordered_map<int, std::vector<int>> byTile;
        for (size_t i = 0; i < candidates_.size(); ++i) {
            std::array<int, MAX_PIECE_TILES> seen{};
            const auto first = seen.begin();
            auto last = seen.begin();
            for (int k = 0; k < candidates_[i].length(); ++k) {
                const int canonical = tiles_.canonical(candidates_[i].sequence[0][static_cast<size_t>(k)]);
                if (std::find(first, last, canonical) != last) continue;
                *last++ = canonical;
                byTile[canonical].push_back(static_cast<int>(i));
            }
        }
        std::vector<Placement> placements(candidates_.size());
        for (size_t i = 0; i < candidates_.size(); ++i) placements[i] = place(p.store, candidates_[i]);
        while (p.remaining > 0) {
            int best = -1;
            for (size_t i = 0; i < candidates_.size(); ++i) {
                const int n = static_cast<int>(i);
                if (p.alive[i] && (best < 0 || preferred(n, placements[i], best, placements[static_cast<size_t>(best)])))
                    best = n;
            }
            if (best < 0) return {};
            const int before = p.store.size();
            take(p, best, placements[static_cast<size_t>(best)]);
            if (p.store.size() == before) continue;
            std::unordered_set<int> touched;
            for (int k = std::max(0, before - (MAX_PIECE_TILES - 1)); k < p.store.size(); ++k)
                touched.insert(tiles_.canonical(p.store.ids()[static_cast<size_t>(k)]));
            for (int canonical : touched) {
                for (int n : byTile[canonical]) {
                    if (p.alive[static_cast<size_t>(n)])
                        placements[static_cast<size_t>(n)] = place(p.store, candidates_[static_cast<size_t>(n)]);
                }
            }
        }
        return p.order;
    }

    // The first uncovered cell in row (or column) order, covered by the best candidate that
    // holds it, again and again.
    std::vector<int> scanning(bool byRows) const {
        Progress p = start();
        const int outer = byRows ? grid_.rows : grid_.cols;
        const int inner = byRows ? grid_.cols : grid_.rows;
        for (int a = 0; a < outer && p.remaining > 0; ++a) {
            for (int b = 0; b < inner; ++b) {
                const int cell = byRows ? grid_.at(b, a) : grid_.at(a, b);
                if (grid_.tile[static_cast<size_t>(cell)] < 0) continue;
                int best = -1;
                Placement bestPlacement;
                for (int n : cellCandidates_[static_cast<size_t>(cell)]) {
                    if (!p.alive[static_cast<size_t>(n)]) continue;
                    const Placement placement = place(p.store, candidates_[static_cast<size_t>(n)]);
                    if (best < 0 || preferred(n, placement, best, bestPlacement)) {
                        best = n;
                        bestPlacement = placement;
                    }
                }
                if (best >= 0) take(p, best, bestPlacement);
            }
        }
        if (p.remaining > 0) return {};
        return p.order;
    }

    // One piece for every non-empty cell; never worse than cutting cell by cell without reuse.
    std::vector<int> cellByCell() const {
        std::vector<int> order;
        for (int cell = 0; cell < static_cast<int>(grid_.tile.size()); ++cell) {
            if (grid_.tile[static_cast<size_t>(cell)] < 0) continue;
            const int number = byRect_[rectSlot(cell % grid_.cols, cell / grid_.cols, 1, 1)];
            if (number < 0) return {};
            order.push_back(number);
        }
        return order;
    }

    Cut build(std::vector<int> order) const {
        Cut cut{{}, {}, Store(grid_.nonEmpty), 0};
        cut.order = std::move(order);
        for (int n : cut.order) {
            const Candidate& c = candidates_[static_cast<size_t>(n)];
            const Placement placement = place(cut.store, c);
            apply(cut.store, c, placement);
            cut.placements.push_back(placement);
        }
        cut.cost = int64_t{weights_.piece} * static_cast<int64_t>(cut.order.size()) +
                   int64_t{weights_.tile} * cut.store.size();
        return cut;
    }

    // The candidate for the bounding rectangle of pieces i and j, when it is one and covers
    // no cell of another piece.
    std::optional<int> mergedCandidate(const std::vector<int>& order, size_t i, size_t j) const {
        const Candidate& a = candidates_[static_cast<size_t>(order[i])];
        const Candidate& b = candidates_[static_cast<size_t>(order[j])];
        if (a.line != b.line) return std::nullopt;
        const int col = std::min(a.col, b.col);
        const int row = std::min(a.row, b.row);
        const int w = std::max(a.col + a.w, b.col + b.w) - col;
        const int h = std::max(a.row + a.h, b.row + b.h) - row;
        if (w > MAX_SIDE || h > MAX_SIDE) return std::nullopt;
        const int number = byRect_[rectSlot(col, row, w, h)];
        if (number < 0) return std::nullopt;
        // No other piece may reach into the rectangle.
        for (size_t k = 0; k < order.size(); ++k) {
            if (k == i || k == j) continue;
            const Candidate& o = candidates_[static_cast<size_t>(order[k])];
            const bool apart = o.col >= col + w || o.col + o.w <= col || o.row >= row + h || o.row + o.h <= row;
            if (!apart) return std::nullopt;
        }
        return number;
    }

    const Grid& grid_;
    const TileTable& tiles_;
    SpriteCutWeights weights_;
    int blank_;  // the tile of a fully transparent cell
    int64_t originX_;
    int64_t originY_;
    std::vector<Candidate> candidates_;
    std::vector<std::vector<int>> cellCandidates_;  // per cell: the candidates holding it
    std::vector<int> byRect_;  // per cell and size (rectSlot): the candidate, or -1
};

int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Bounds {
    int64_t left = 0;
    int64_t top = 0;
    int64_t right = 0;  // inclusive
    int64_t bottom = 0;
};

// The grid whose cell edges lie at x = alignX and y = alignY modulo 8. When pixels lie past
// the largest piece offsets, it starts three blank cells earlier, for pieces that reach them.
Grid makeGrid(const IndexedImage& image, const Bounds& bounds, int alignX, int alignY, int64_t originX,
              int64_t originY, TileTable& tiles) {
    Grid grid;
    grid.left = alignX + CELL * floorDiv(bounds.left - alignX, CELL);
    grid.top = alignY + CELL * floorDiv(bounds.top - alignY, CELL);
    if (bounds.right - originX > PIECE_X_MAX) grid.left -= (MAX_SIDE - 1) * CELL;
    if (bounds.bottom - originY > PIECE_Y_MAX) grid.top -= (MAX_SIDE - 1) * CELL;
    grid.cols = static_cast<int>((bounds.right - grid.left) / CELL + 1);
    grid.rows = static_cast<int>((bounds.bottom - grid.top) / CELL + 1);
    grid.tile.assign(static_cast<size_t>(grid.cols) * static_cast<size_t>(grid.rows), -1);
    grid.line.assign(grid.tile.size(), -1);
    for (int r = 0; r < grid.rows; ++r) {
        for (int c = 0; c < grid.cols; ++c) {
            Tile tile{};
            int line = -1;
            bool opaque = false;
            for (int y = 0; y < CELL; ++y) {
                for (int x = 0; x < CELL; ++x) {
                    const int64_t ix = grid.left + int64_t{CELL} * c + x;
                    const int64_t iy = grid.top + int64_t{CELL} * r + y;
                    if (ix < 0 || iy < 0 || ix >= image.width || iy >= image.height) continue;
                    const int index = image.pixel(static_cast<int32_t>(ix), static_cast<int32_t>(iy));
                    if (index % LINE_COLORS == 0) continue;
                    const int pixelLine = index / LINE_COLORS;
                    if (line >= 0 && pixelLine != line && grid.mixed.empty()) {
                        grid.mixed = "the 8 x 8 cell at (" + std::to_string(ix - x) + ", " + std::to_string(iy - y) +
                                     ") mixes palette lines " + std::to_string(line) + " and " +
                                     std::to_string(pixelLine);
                    }
                    line = pixelLine;
                    opaque = true;
                    setTilePixel(tile, x, y, index % LINE_COLORS);
                }
            }
            if (!grid.mixed.empty()) return grid;
            if (!opaque) continue;
            grid.tile[static_cast<size_t>(grid.at(c, r))] = tiles.idOf(tile);
            grid.line[static_cast<size_t>(grid.at(c, r))] = static_cast<int8_t>(line);
            ++grid.nonEmpty;
        }
    }
    return grid;
}

// Non-empty cells of the image's own 8 x 8 grid.
int64_t nonEmptyCells(const IndexedImage& image) {
    int64_t cells = 0;
    for (int32_t top = 0; top < image.height; top += CELL) {
        for (int32_t left = 0; left < image.width; left += CELL) {
            bool opaque = false;
            for (int32_t y = top; y < std::min(top + CELL, image.height) && !opaque; ++y)
                for (int32_t x = left; x < std::min(left + CELL, image.width) && !opaque; ++x)
                    opaque = image.pixel(x, y) % LINE_COLORS != 0;
            cells += opaque ? 1 : 0;
        }
    }
    return cells;
}

}  // namespace

Result<SpriteCut> cutSprite(const IndexedImage& image, int originX, int originY, const SpriteCutWeights& weights) {
    std::optional<Bounds> bounds;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.row(y);
        for (int32_t x = 0; x < image.width; ++x) {
            if (row[x] >= GENESIS_COLORS) {
                return fail("pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") has colour " +
                            std::to_string(row[x]) + "; sprites use colours 0-63");
            }
            if (row[x] % LINE_COLORS == 0) continue;
            if (!bounds) bounds = Bounds{x, y, x, y};
            bounds->left = std::min<int64_t>(bounds->left, x);
            bounds->right = std::max<int64_t>(bounds->right, x);
            bounds->bottom = y;
        }
    }
    if (!bounds) return SpriteCut{};
    // A piece of 4 cells reaches 31 pixels past its offset.
    const int64_t reach = MAX_SIDE * CELL - 1;
    if (bounds->top - originY < PIECE_Y_MIN || bounds->bottom - originY > PIECE_Y_MAX + reach ||
        bounds->left - originX < PIECE_X_MIN || bounds->right - originX > PIECE_X_MAX + reach) {
        return fail("the sprite reaches from (" + std::to_string(bounds->left - originX) + ", " +
                    std::to_string(bounds->top - originY) + ") to (" + std::to_string(bounds->right - originX) +
                    ", " + std::to_string(bounds->bottom - originY) +
                    ") around its origin; pieces reach y from -128 to 158 and x from -32768 to 32798");
    }

    // Each cell of another alignment overlaps at most 4 cells of the image's own grid, and a
    // piece covers at most 16 cells: far too many non-empty cells end the work here.
    const int64_t ownCells = nonEmptyCells(image);
    const int64_t fewestPieces = (ownCells + 4 * MAX_PIECE_TILES - 1) / (4 * MAX_PIECE_TILES);
    if (fewestPieces > MAX_FRAGMENTS) {
        return fail("the sprite needs at least " + std::to_string(fewestPieces) + " pieces, more than " +
                    std::to_string(MAX_FRAGMENTS));
    }

    // Cut ranking: cuts within the piece limit first, then the cheaper.
    auto ranksBefore = [](const Cut& a, const Cut& b) {
        const bool aFits = a.order.size() <= MAX_FRAGMENTS;
        const bool bFits = b.order.size() <= MAX_FRAGMENTS;
        if (aFits != bFits) return aFits;
        return better(a, b);
    };
    struct Found {
        std::unique_ptr<Grid> grid;
        std::unique_ptr<GridCutter> cutter;
        Cut cut;
    };
    TileTable tiles;
    const int blankId = tiles.idOf(Tile{});
    std::vector<Found> kept;  // the best cuts so far, best first
    std::string mixed;
    bool usable = false;
    for (int alignY = 0; alignY < CELL; ++alignY) {
        for (int alignX = 0; alignX < CELL; ++alignX) {
            auto grid = std::make_unique<Grid>(makeGrid(image, *bounds, alignX, alignY, originX, originY, tiles));
            if (!grid->mixed.empty()) {
                if (mixed.empty()) mixed = grid->mixed;
                continue;
            }
            usable = true;
            auto cutter = std::make_unique<GridCutter>(*grid, tiles, blankId, originX, originY, weights);
            std::optional<Cut> cut = cutter->bestGreedyCut();
            if (!cut) continue;
            kept.push_back(Found{std::move(grid), std::move(cutter), std::move(*cut)});
            std::stable_sort(kept.begin(), kept.end(), [&](const Found& a, const Found& b) { return ranksBefore(a.cut, b.cut); });
            if (kept.size() > IMPROVED_CUTS) kept.pop_back();
        }
    }
    if (!usable) return fail("no 8 x 8 grid keeps each cell to one palette line: " + mixed);
    if (kept.empty()) return fail("some cells of the sprite lie too far from its origin for any piece");
    for (Found& found : kept) found.cut = found.cutter->improve(std::move(found.cut));
    const auto best = std::min_element(kept.begin(), kept.end(),
                                       [&](const Found& a, const Found& b) { return ranksBefore(a.cut, b.cut); });
    if (best->cut.order.size() > MAX_FRAGMENTS) {
        return fail("the sprite needs " + std::to_string(best->cut.order.size()) + " pieces, more than " +
                    std::to_string(MAX_FRAGMENTS));
    }

    SpriteCut result;
    const Grid& grid = *best->grid;
    const std::vector<Candidate>& candidates = best->cutter->candidates();
    for (size_t k = 0; k < best->cut.order.size(); ++k) {
        const Candidate& c = candidates[static_cast<size_t>(best->cut.order[k])];
        const Placement& p = best->cut.placements[k];
        Piece piece;
        piece.x = static_cast<int16_t>(grid.left + int64_t{CELL} * c.col - originX);
        piece.y = static_cast<int8_t>(grid.top + int64_t{CELL} * c.row - originY);
        piece.shape = static_cast<uint8_t>((c.w - 1) << 2 | (c.h - 1));
        piece.pattern = static_cast<uint16_t>(c.line << PATTERN_LINE_SHIFT | (p.flip & 2 ? PATTERN_VFLIP : 0) |
                                              (p.flip & 1 ? PATTERN_HFLIP : 0) | p.base);
        result.pieces.push_back(piece);
    }
    for (int id : best->cut.store.ids()) result.tiles.push_back(tiles.tile(id));
    return result;
}
