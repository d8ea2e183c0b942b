// Kosinski compression at the shortest length the format allows: the longest matches at
// every position (within 256 and within 8192 bytes back) from a suffix order, then a
// shortest path over positions and descriptor bit positions counted in bytes.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "common/bytes.h"
#include "compression/kosinski.h"

namespace {

constexpr size_t MAX_COPY = 256;        // longest copy: c = 255 gives 256 bytes
constexpr size_t SHORT_WINDOW = 256;    // reach of the short copy
constexpr size_t LONG_WINDOW = 0x2000;  // reach of the long copy
constexpr size_t SHORT_MAX = 5;         // longest short copy
constexpr size_t LONG_MAX = 9;          // longest copy with its count inside the second byte
constexpr size_t EXTENDED_MIN = 10;     // shortest copy that needs the third byte

// Positions sorted by the first MAX_COPY bytes of the text from each (a shorter text
// before any it begins), ties by position. Prefix doubling with counting sorts, stopped
// once MAX_COPY bytes are compared: matches never need to be longer.
std::vector<uint32_t> suffixOrder(std::span<const uint8_t> data) {
    const size_t n = data.size();
    std::vector<uint32_t> order(n), next(n), rank(n), newRank(n);
    std::vector<uint32_t> counts(std::max<size_t>(n, 257) + 2);
    for (size_t i = 0; i < n; ++i) rank[i] = data[i] + 1u;  // 0 stands for "past the end"
    uint32_t ranks = 257;
    // Rank of the text `h` bytes on from i.
    const auto later = [&](size_t i, size_t h) { return i + h < n ? rank[i + h] : 0u; };
    // First pass: by the first byte.
    for (size_t i = 0; i < n; ++i) ++counts[rank[i]];
    for (uint32_t r = 1; r <= ranks; ++r) counts[r] += counts[r - 1];
    for (size_t i = n; i-- > 0;) order[--counts[rank[i]]] = static_cast<uint32_t>(i);
    for (size_t h = 1; h < MAX_COPY; h *= 2) {
        // Sort by (rank[i], rank[i + h]): by the second key, then stably by the first.
        std::fill(counts.begin(), counts.begin() + ranks + 2, 0u);
        for (size_t i = 0; i < n; ++i) ++counts[later(i, h)];
        for (uint32_t r = 1; r <= ranks; ++r) counts[r] += counts[r - 1];
        for (size_t i = n; i-- > 0;) next[--counts[later(i, h)]] = static_cast<uint32_t>(i);
        std::fill(counts.begin(), counts.begin() + ranks + 2, 0u);
        for (size_t i = 0; i < n; ++i) ++counts[rank[i]];
        for (uint32_t r = 1; r <= ranks; ++r) counts[r] += counts[r - 1];
        for (size_t k = n; k-- > 0;) order[--counts[rank[next[k]]]] = next[k];
        uint32_t r = 0;
        for (size_t k = 0; k < n; ++k) {
            const uint32_t i = order[k];
            if (k == 0 || rank[i] != rank[order[k - 1]] || later(i, h) != later(order[k - 1], h)) ++r;
            newRank[i] = r;
        }
        rank.swap(newRank);
        ranks = r;
        if (ranks == n) break;  // all distinct: the order is final
    }
    return order;
}

// A set of numbers below a fixed bound with neighbour queries: bit sets over 64-way levels.
class NumberSet {
public:
    explicit NumberSet(size_t bound) {
        size_t size = bound;
        do {
            size = (size + 63) / 64;
            levels_.emplace_back(size, 0);
        } while (size > 1);
    }

    void insert(size_t value) {
        for (auto& level : levels_) {
            level[value / 64] |= uint64_t{1} << (value % 64);
            value /= 64;
        }
    }

    void erase(size_t value) {
        for (auto& level : levels_) {
            level[value / 64] &= ~(uint64_t{1} << (value % 64));
            if (level[value / 64] != 0) return;
            value /= 64;
        }
    }

    // The largest member below `value`, or NONE.
    size_t below(size_t value) const {
        size_t level = 0;
        // Climb until a word holds a member below the position, then go down its top bits.
        for (;; ++level) {
            if (level == levels_.size()) return NONE;
            const uint64_t mask = (uint64_t{1} << (value % 64)) - 1;
            const uint64_t word = levels_[level][value / 64] & mask;
            if (word != 0) {
                value = value / 64 * 64 + static_cast<size_t>(63 - std::countl_zero(word));
                break;
            }
            value /= 64;
        }
        while (level-- > 0) {
            value = value * 64 + static_cast<size_t>(63 - std::countl_zero(levels_[level][value]));
        }
        return value;
    }

    // The smallest member above `value`, or NONE.
    size_t above(size_t value) const {
        size_t level = 0;
        for (;; ++level) {
            if (level == levels_.size()) return NONE;
            const unsigned bit = value % 64;
            const uint64_t mask = bit == 63 ? 0 : ~uint64_t{0} << (bit + 1);
            const uint64_t word = levels_[level][value / 64] & mask;
            if (word != 0) {
                value = value / 64 * 64 + static_cast<size_t>(std::countr_zero(word));
                break;
            }
            value /= 64;
        }
        while (level-- > 0) value = value * 64 + static_cast<size_t>(std::countr_zero(levels_[level][value]));
        return value;
    }

    static constexpr size_t NONE = ~size_t{0};

private:
    std::vector<std::vector<uint64_t>> levels_;
};

// How many bytes from `from` equal those from `at`, up to `limit`.
size_t matchLength(const uint8_t* bytes, size_t from, size_t at, size_t limit) {
    size_t length = 0;
    while (length + 8 <= limit) {
        uint64_t a, b;
        std::memcpy(&a, bytes + from + length, 8);
        std::memcpy(&b, bytes + at + length, 8);
        if (a != b) {
            const uint64_t differ = a ^ b;
            const int same = std::endian::native == std::endian::little ? std::countr_zero(differ)
                                                                        : std::countl_zero(differ);
            return length + static_cast<size_t>(same / 8);
        }
        length += 8;
    }
    while (length < limit && bytes[from + length] == bytes[at + length]) ++length;
    return length;
}

// The longest earlier copy for each position: length 0 when there is none of 2 bytes.
struct Match {
    uint16_t length = 0;
    uint16_t distance = 0;
};

// For each position, the longest match starting within `window` bytes back, capped at
// `cap`. Among the earlier positions in the window, the best is the nearest one before
// or after in suffix order, so the set of their ranks is kept as the window slides.
std::vector<Match> longestMatches(std::span<const uint8_t> data, const std::vector<uint32_t>& rankOf,
                                  size_t window, size_t cap) {
    const size_t n = data.size();
    std::vector<Match> matches(n);
    std::vector<uint32_t> positionAt(n);
    for (size_t i = 0; i < n; ++i) positionAt[rankOf[i]] = static_cast<uint32_t>(i);
    NumberSet inWindow(n);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) inWindow.insert(rankOf[i - 1]);
        if (i > window) inWindow.erase(rankOf[i - 1 - window]);
        const size_t limit = std::min(cap, n - i);
        if (limit < 2 || i == 0) continue;
        Match best;
        for (const size_t rank : {inWindow.below(rankOf[i]), inWindow.above(rankOf[i])}) {
            if (rank == NumberSet::NONE) continue;
            const size_t from = positionAt[rank];
            const size_t length = matchLength(data.data(), from, i, limit);
            if (length > best.length) best = Match{static_cast<uint16_t>(length), static_cast<uint16_t>(i - from)};
        }
        if (best.length >= 2) matches[i] = best;
    }
    return matches;
}

// One step of the parse as the shortest path chose it: bits 0-8 the bytes it covers
// (1 = a literal), bit 9 set for the short copy form.
constexpr uint16_t SHORT_FORM = 0x200;
constexpr uint16_t LENGTH_MASK = 0x1FF;

// Cost in bytes of `bits` descriptor bits taken at bit position m of the current field:
// a new field (2 bytes) when they use up the field.
constexpr uint32_t fieldCost(unsigned m, unsigned bits) { return m + bits >= 16 ? 2 : 0; }

// Costs of the positions not yet passed, indexed by position modulo RING.
constexpr size_t RING = 512;
static_assert(RING > MAX_COPY);

// Minimum over a window of positions j of cost(j): positions enter at the low end and
// leave at the high end, both ends only moving down (the copy reach i + length(i) never
// grows as i goes down, since a copy at i + 1 can always take over the one at i).
class WindowMinimum {
public:
    void enter(uint32_t position, uint32_t cost) {
        while (count_ > 0 && cost_[front_] >= cost) popFront();
        front_ = (front_ + RING - 1) % RING;
        position_[front_] = position;
        cost_[front_] = cost;
        ++count_;
    }
    void leaveAbove(uint32_t last) {
        while (count_ > 0 && position_[back()] > last) --count_;
    }
    bool empty() const { return count_ == 0; }
    uint32_t position() const { return position_[back()]; }
    uint32_t cost() const { return cost_[back()]; }

private:
    size_t back() const { return (front_ + count_ - 1) % RING; }
    void popFront() {
        front_ = (front_ + 1) % RING;
        --count_;
    }
    std::array<uint32_t, RING> position_{};
    std::array<uint32_t, RING> cost_{};
    size_t front_ = 0;
    size_t count_ = 0;
};

// Appends data bytes and descriptor bits in the order the decoder reads them: the next
// field's place is taken as soon as the current one is full.
class KosinskiWriter {
public:
    explicit KosinskiWriter(std::vector<uint8_t>& out) : out_(out) { openField(); }

    void bit(unsigned value) {
        field_ |= (value & 1u) << used_;
        if (++used_ == 16) {
            closeField();
            openField();
        }
    }
    void bits(unsigned first, unsigned second) {
        bit(first);
        bit(second);
    }
    void byte(unsigned value) { out_.push_back(static_cast<uint8_t>(value)); }
    void finish() { closeField(); }

    void literal(uint8_t value) {
        bit(1);
        byte(value);
    }
    void shortCopy(size_t length, size_t distance) {
        bits(0, 0);
        bits(static_cast<unsigned>((length - 2) >> 1), static_cast<unsigned>((length - 2) & 1));
        byte(static_cast<unsigned>(256 - distance));
    }
    void longCopy(size_t length, size_t distance) {
        const auto value = static_cast<unsigned>(0x2000 - distance);
        bits(0, 1);
        byte(value & 0xFF);
        if (length <= LONG_MAX) {
            byte(((value >> 5) & 0xF8) | static_cast<unsigned>(length - 2));
        } else {
            byte((value >> 5) & 0xF8);
            byte(static_cast<unsigned>(length - 1));
        }
    }
    // The long form with count byte 0; its distance bits are unused (written as 0xF0 00).
    void end() {
        bits(0, 1);
        byte(0x00);
        byte(0xF0);
        byte(0x00);
    }

private:
    void openField() {
        at_ = out_.size();
        out_.resize(out_.size() + 2);
        field_ = 0;
        used_ = 0;
    }
    void closeField() {
        out_[at_] = static_cast<uint8_t>(field_);
        out_[at_ + 1] = static_cast<uint8_t>(field_ >> 8);
    }

    std::vector<uint8_t>& out_;
    size_t at_ = 0;
    unsigned field_ = 0;
    unsigned used_ = 0;
};

}  // namespace

std::vector<uint8_t> kosinskiCompress(std::span<const uint8_t> data) {
    const size_t n = data.size();
    const std::vector<uint32_t> order = suffixOrder(data);
    std::vector<uint32_t> rankOf(n);
    for (size_t k = 0; k < n; ++k) rankOf[order[k]] = static_cast<uint32_t>(k);
    const std::vector<Match> shortMatches = longestMatches(data, rankOf, SHORT_WINDOW, SHORT_MAX);
    const std::vector<Match> longMatches = longestMatches(data, rankOf, LONG_WINDOW, MAX_COPY);

    // cost[i][m]: the fewest bytes that code data from i on and the end marker, with m
    // bits of the current field used (the field itself already paid for).
    std::vector<std::array<uint32_t, 16>> cost(RING);
    std::vector<uint16_t> choice(n * 16);
    for (unsigned m = 0; m < 16; ++m) cost[n % RING][m] = 3 + fieldCost(m, 2);
    std::array<WindowMinimum, 16> extended;  // per bit position after the copy's two bits
    for (size_t i = n; i-- > 0;) {
        const auto next = [&](size_t length) -> const std::array<uint32_t, 16>& { return cost[(i + length) % RING]; };
        // Copies of 10 or more bytes cost the same whatever their length: the cheapest
        // place they can reach, over the window i + 10 ... i + longest.
        const size_t longest = longMatches[i].length;
        if (i + EXTENDED_MIN <= n) {
            for (unsigned m = 0; m < 16; ++m) {
                extended[m].enter(static_cast<uint32_t>(i + EXTENDED_MIN), next(EXTENDED_MIN)[m]);
            }
        }
        for (auto& window : extended) window.leaveAbove(static_cast<uint32_t>(i + longest));

        std::array<uint32_t, 16> here;
        for (unsigned m = 0; m < 16; ++m) {
            uint32_t best = 1 + fieldCost(m, 1) + next(1)[(m + 1) % 16];
            uint16_t step = 1;
            const unsigned afterShort = (m + 4) % 16;
            for (size_t length = 2; length <= shortMatches[i].length; ++length) {
                const uint32_t c = 1 + fieldCost(m, 4) + next(length)[afterShort];
                if (c < best) {
                    best = c;
                    step = static_cast<uint16_t>(SHORT_FORM | length);
                }
            }
            const unsigned afterLong = (m + 2) % 16;
            for (size_t length = 3; length <= std::min(longest, LONG_MAX); ++length) {
                const uint32_t c = 2 + fieldCost(m, 2) + next(length)[afterLong];
                if (c < best) {
                    best = c;
                    step = static_cast<uint16_t>(length);
                }
            }
            if (!extended[afterLong].empty()) {
                const uint32_t c = 3 + fieldCost(m, 2) + extended[afterLong].cost();
                if (c < best) {
                    best = c;
                    step = static_cast<uint16_t>(extended[afterLong].position() - i);
                }
            }
            here[m] = best;
            choice[i * 16 + m] = step;
        }
        cost[i % RING] = here;
    }

    std::vector<uint8_t> out;
    out.reserve(2 + cost[0][0]);
    KosinskiWriter writer(out);
    unsigned m = 0;
    for (size_t i = 0; i < n;) {
        const uint16_t step = choice[i * 16 + m];
        const size_t length = step & LENGTH_MASK;
        if (length == 1) {
            writer.literal(data[i]);
            m = (m + 1) % 16;
        } else if (step & SHORT_FORM) {
            writer.shortCopy(length, shortMatches[i].distance);
            m = (m + 4) % 16;
        } else {
            writer.longCopy(length, longMatches[i].distance);
            m = (m + 2) % 16;
        }
        i += length;
    }
    writer.end();
    writer.finish();
    return out;
}

std::vector<uint8_t> kosinskiModuledCompress(std::span<const uint8_t> data) {
    if (data.size() > KOSINSKI_MODULED_MAX_SIZE) return {};
    std::vector<uint8_t> out;
    putBE16(out, static_cast<uint32_t>(data.size()));
    size_t start = 0;
    do {
        // Modules after the first start on a 16-byte boundary counted after the size word.
        while ((out.size() - 2) % 16 != 0) out.push_back(0);
        const size_t length = std::min(KOSINSKI_MODULE_SIZE, data.size() - start);
        const std::vector<uint8_t> module = kosinskiCompress(data.subspan(start, length));
        out.insert(out.end(), module.begin(), module.end());
        start += length;
    } while (start < data.size());
    if (out.size() % 2 != 0) out.push_back(0);
    return out;
}
