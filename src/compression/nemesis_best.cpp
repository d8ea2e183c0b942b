// Best-ratio Nemesis compression.
//
// The pixels fall into maximal runs of one palette index; a run is sent as pieces of 1-8
// copies, each by its code or by the 13-bit inline form. For given code lengths the
// cheapest split of every run is a small shortest path, so the exact size of the output
// is known for any choice of lengths, and it is a sum over the 16 indices (each index's
// runs, codes and table bytes) bound together only by the 252 lookup values the codes
// share. The search starts from the best lengths for the counts of a greedy split and
// then repeats two steps while either makes the output smaller: best lengths for the
// counts of the current split, and a change of up to two lengths in every index at once,
// the changes chosen together by a knapsack over the lookup values.

#include "compression/nemesis_best.h"

#include <algorithm>
#include <array>
#include <limits>

#include "compression/nemesis.h"
#include "compression/nemesis_bit_writer.h"
#include "compression/nemesis_internal.h"

namespace {

// Table bits: 16 for each code, 8 for each index that has codes (its pixel byte).
constexpr uint64_t CODE_BITS = 16;
constexpr uint64_t INDEX_BITS = 8;
// Runs up to this length are split by table; longer ones are first cut down with pieces
// of the size that costs least per pixel (see IndexSplit).
constexpr uint32_t EXACT = 64;
// Most rounds of the length search.
constexpr int MAX_ROUNDS = 100;

constexpr unsigned slotsOf(unsigned length) { return length == 0 ? 0 : 1u << (8 - length); }

// Code lengths of one index's symbols, by copies - 1; 0 means no code (sent inline).
using IndexLengths = std::array<uint8_t, 8>;
using Lengths = std::array<IndexLengths, 16>;
using IndexCounts = std::array<uint64_t, 8>;
using Counts = std::array<IndexCounts, 16>;

// The runs of one palette index, in the form their cost is computed from. A run longer
// than EXACT is first cut down with pieces of the bulk size k (see IndexSplit), so for each
// possible k: how many pieces of k the long runs take, and how many runs of each length up
// to EXACT are left to split, the short runs included.
struct IndexRuns {
    bool any = false;
    uint32_t longest = 0;  // the longest run, at most EXACT: no longer piece is ever used
    std::array<uint64_t, 9> bulkPieces{};
    std::array<std::array<uint64_t, EXACT + 1>, 9> runsLeft{};
};
// One entry per palette index (kept on the heap: about 5 KiB each).
using Runs = std::vector<IndexRuns>;

uint32_t bulkPiecesFor(uint32_t length, uint32_t bulk) {
    return length <= EXACT ? 0 : (length - EXACT + bulk - 1) / bulk;
}

// Calls visit(index, length) for each maximal run of equal pixels, in order.
template <class Visit>
void forEachRun(std::span<const uint8_t> data, Visit&& visit) {
    const size_t pixels = data.size() * 2;
    const auto pixel = [&](size_t i) { return static_cast<unsigned>(i % 2 == 0 ? data[i / 2] >> 4 : data[i / 2] & 0x0F); };
    for (size_t i = 0; i < pixels;) {
        const unsigned index = pixel(i);
        size_t end = i + 1;
        while (end < pixels && pixel(end) == index) ++end;
        visit(index, static_cast<uint32_t>(end - i));
        i = end;
    }
}

Runs collectRuns(std::span<const uint8_t> data) {
    Runs runs(16);
    forEachRun(data, [&](unsigned index, uint32_t length) {
        IndexRuns& r = runs[index];
        r.any = true;
        r.longest = std::max(r.longest, std::min(length, EXACT));
        for (uint32_t bulk = 1; bulk <= 8; ++bulk) {
            const uint32_t pieces = bulkPiecesFor(length, bulk);
            r.bulkPieces[bulk] += pieces;
            ++r.runsLeft[bulk][length - pieces * bulk];
        }
    });
    return runs;
}

// The cheapest split of one index's runs for given lengths. Runs up to EXACT pixels come
// from a table. A longer run takes pieces of the `bulk` size, the one with the lowest
// cost per pixel, until it is within the table: some cheapest split of a run of more
// than 56 pixels has a piece of that size, since any 8 pieces of other sizes hold a group
// whose total is a multiple of it, and copies of it cost no more than that group.
struct IndexSplit {
    explicit IndexSplit(const IndexLengths& lengths) {
        const std::array<uint32_t, 9> piece = pieceBits(lengths);
        cost[0] = 0;
        for (uint32_t r = 1; r <= EXACT; ++r) {
            cost[r] = std::numeric_limits<uint32_t>::max();
            // Longer pieces first, so that ties keep fewer symbols.
            for (unsigned copies = std::min<uint32_t>(8, r); copies >= 1; --copies) {
                const uint32_t c = piece[copies] + cost[r - copies];
                if (c < cost[r]) {
                    cost[r] = c;
                    first[r] = static_cast<uint8_t>(copies);
                }
            }
        }
        bulk = bulkSize(piece);
    }

    // Bits of each piece size: its code length, or the inline form.
    static std::array<uint32_t, 9> pieceBits(const IndexLengths& lengths) {
        std::array<uint32_t, 9> piece{};
        for (unsigned copies = 1; copies <= 8; ++copies) {
            piece[copies] = lengths[copies - 1] != 0 ? lengths[copies - 1] : NEMESIS_INLINE_BITS;
        }
        return piece;
    }

    // The piece size with the fewest bits per pixel, the longest on a tie.
    static uint32_t bulkSize(const std::array<uint32_t, 9>& piece) {
        uint32_t bulk = 8;
        for (unsigned copies = 7; copies >= 1; --copies) {
            if (piece[copies] * bulk < piece[bulk] * copies) bulk = copies;
        }
        return bulk;
    }

    // Calls piece(copies, times) for the pieces of a run of `length`.
    template <class Piece>
    void pieces(uint32_t length, Piece&& piece) const {
        const uint32_t bulkCount = bulkPiecesFor(length, bulk);
        if (bulkCount > 0) piece(bulk, uint64_t{bulkCount});
        for (uint32_t rest = length - bulkCount * bulk; rest > 0; rest -= first[rest]) piece(first[rest], uint64_t{1});
    }

    std::array<uint32_t, EXACT + 1> cost{};
    std::array<uint8_t, EXACT + 1> first{};
    uint32_t bulk = 8;
};

// Stream and table bits of one index: the same split as IndexSplit, costs only, and the
// table only as far as the index's longest run.
uint64_t indexBits(const IndexRuns& runs, const IndexLengths& lengths) {
    uint64_t table = 0;
    for (const uint8_t length : lengths) table += length != 0 ? CODE_BITS : 0;
    if (table != 0) table += INDEX_BITS;
    if (!runs.any) return table;
    const std::array<uint32_t, 9> piece = IndexSplit::pieceBits(lengths);
    const uint32_t bulk = IndexSplit::bulkSize(piece);
    // cost[8 + r]: bits of a run of r; the 8 entries before stand for "no such run".
    std::array<uint32_t, EXACT + 9> cost;
    std::fill_n(cost.begin(), 8, std::numeric_limits<uint32_t>::max() / 2);
    cost[8] = 0;
    const auto& left = runs.runsLeft[bulk];
    uint64_t bits = runs.bulkPieces[bulk] * piece[bulk];
    for (uint32_t r = 1; r <= runs.longest; ++r) {
        uint32_t best = piece[1] + cost[8 + r - 1];
        for (unsigned copies = 2; copies <= 8; ++copies) best = std::min(best, piece[copies] + cost[8 + r - copies]);
        cost[8 + r] = best;
        bits += left[r] * best;
    }
    return table + bits;
}

unsigned indexSlots(const IndexLengths& lengths) {
    unsigned slots = 0;
    for (const uint8_t length : lengths) slots += slotsOf(length);
    return slots;
}

// Bits of the table and the stream: the output is 2 + 1 (the table's 0xFF) + this / 8
// rounded up bytes.
uint64_t totalBits(const Runs& runs, const Lengths& lengths) {
    uint64_t bits = 0;
    for (unsigned index = 0; index < 16; ++index) bits += indexBits(runs[index], lengths[index]);
    return bits;
}

// How often each symbol is sent when the runs are split for these lengths.
Counts symbolCounts(const Runs& runs, const Lengths& lengths) {
    Counts counts{};
    for (unsigned index = 0; index < 16; ++index) {
        const IndexRuns& r = runs[index];
        if (!r.any) continue;
        const IndexSplit split(lengths[index]);
        IndexCounts& out = counts[index];
        out[split.bulk - 1] += r.bulkPieces[split.bulk];
        for (uint32_t length = 1; length <= EXACT; ++length) {
            const uint64_t times = r.runsLeft[split.bulk][length];
            if (times == 0) continue;
            split.pieces(length, [&](unsigned copies, uint64_t n) { out[copies - 1] += n * times; });
        }
    }
    return counts;
}

// The best lengths for fixed symbol counts. Some best choice gives codes to the most
// frequent symbols only, with lengths that do not grow with the count (swapping two
// symbols otherwise saves bits), so a shortest path over (symbols taken in count order,
// lookup values used) with every length for the next symbol finds it. A symbol costs its
// bits in the stream, two table bytes, and one more for the first code of its index.
Lengths fitLengths(const Counts& counts) {
    struct Symbol {
        uint64_t count;
        uint8_t index;
        uint8_t copies;
    };
    std::vector<Symbol> order;
    for (unsigned index = 0; index < 16; ++index) {
        for (unsigned copies = 1; copies <= 8; ++copies) {
            const uint64_t count = counts[index][copies - 1];
            if (count > 0) order.push_back(Symbol{count, static_cast<uint8_t>(index), static_cast<uint8_t>(copies)});
        }
    }
    std::stable_sort(order.begin(), order.end(), [](const Symbol& a, const Symbol& b) { return a.count > b.count; });
    const size_t m = order.size();

    constexpr uint64_t NONE = std::numeric_limits<uint64_t>::max();
    constexpr size_t WIDTH = NEMESIS_CODE_SLOTS + 1;
    std::vector<uint64_t> cost((m + 1) * WIDTH, NONE);
    std::vector<uint8_t> chosen((m + 1) * WIDTH, 0);
    cost[0] = 0;
    unsigned indicesSeen = 0;
    for (size_t i = 0; i < m; ++i) {
        const Symbol& symbol = order[i];
        const unsigned bit = 1u << symbol.index;
        const uint64_t fixed = CODE_BITS + ((indicesSeen & bit) ? 0 : INDEX_BITS);
        indicesSeen |= bit;
        for (unsigned used = 0; used < WIDTH; ++used) {
            const uint64_t here = cost[i * WIDTH + used];
            if (here == NONE) continue;
            for (unsigned length = 1; length <= 8; ++length) {
                const unsigned next = used + slotsOf(length);
                if (next > NEMESIS_CODE_SLOTS) continue;
                const uint64_t total = here + fixed + symbol.count * length;
                if (total < cost[(i + 1) * WIDTH + next]) {
                    cost[(i + 1) * WIDTH + next] = total;
                    chosen[(i + 1) * WIDTH + next] = static_cast<uint8_t>(length);
                }
            }
        }
    }
    // The symbols after the first `taken` go inline.
    std::vector<uint64_t> inlineAfter(m + 1, 0);
    for (size_t i = m; i-- > 0;) inlineAfter[i] = inlineAfter[i + 1] + order[i].count * NEMESIS_INLINE_BITS;
    uint64_t best = NONE;
    size_t bestTaken = 0;
    unsigned bestUsed = 0;
    for (size_t taken = 0; taken <= m; ++taken) {
        for (unsigned used = 0; used < WIDTH; ++used) {
            const uint64_t here = cost[taken * WIDTH + used];
            if (here != NONE && here + inlineAfter[taken] < best) {
                best = here + inlineAfter[taken];
                bestTaken = taken;
                bestUsed = used;
            }
        }
    }
    Lengths lengths{};
    for (size_t i = bestTaken; i > 0; --i) {
        const uint8_t length = chosen[i * WIDTH + bestUsed];
        lengths[order[i - 1].index][order[i - 1].copies - 1] = length;
        bestUsed -= slotsOf(length);
    }
    return lengths;
}

// One step of the neighbourhood search: for every index, every change of one or two of
// its lengths, of which each index keeps the cheapest for each number of lookup values it
// takes; then the combination over all indices with the fewest bits that fits the 252
// values, by a knapsack. An index's options depend only on its own lengths, so they are
// kept until those change.
class Neighbourhood {
public:
    explicit Neighbourhood(const Runs& runs) : runs_(runs), indices_(16) {}

    // Moves to the best combination; false when none beats the current lengths.
    bool improve(Lengths& lengths, uint64_t& bits) {
        constexpr uint64_t NONE = std::numeric_limits<uint64_t>::max();
        constexpr size_t WIDTH = NEMESIS_CODE_SLOTS + 1;
        for (unsigned index = 0; index < 16; ++index) {
            if (!indices_[index].valid || indices_[index].around != lengths[index]) findOptions(index, lengths[index]);
        }
        // best[index][used]: fewest bits of the indices before `index` with `used` values.
        std::vector<std::array<uint64_t, WIDTH>> best(17);
        std::vector<std::array<uint16_t, WIDTH>> pick(17);
        best[0].fill(NONE);
        best[0][0] = 0;
        for (unsigned index = 0; index < 16; ++index) {
            best[index + 1].fill(NONE);
            const std::vector<Option>& options = indices_[index].options;
            for (unsigned used = 0; used < WIDTH; ++used) {
                if (best[index][used] == NONE) continue;
                for (uint16_t k = 0; k < options.size(); ++k) {
                    const unsigned next = used + options[k].slots;
                    if (next >= WIDTH) break;  // options are in order of slots
                    const uint64_t total = best[index][used] + options[k].bits;
                    if (total < best[index + 1][next]) {
                        best[index + 1][next] = total;
                        pick[index + 1][next] = k;
                    }
                }
            }
        }
        unsigned used = 0;
        for (unsigned u = 1; u < WIDTH; ++u) {
            if (best[16][u] < best[16][used]) used = u;
        }
        if (best[16][used] >= bits) return false;
        bits = best[16][used];
        for (unsigned index = 16; index-- > 0;) {
            const Option& option = indices_[index].options[pick[index + 1][used]];
            lengths[index] = option.lengths;
            used -= option.slots;
        }
        return true;
    }

private:
    struct Option {
        uint16_t slots;
        uint64_t bits;
        IndexLengths lengths;
    };
    struct IndexOptions {
        bool valid = false;
        IndexLengths around{};
        std::vector<Option> options;  // one per number of values taken, in that order
    };

    void findOptions(unsigned index, const IndexLengths& current) {
        constexpr uint64_t NONE = std::numeric_limits<uint64_t>::max();
        std::array<Option, NEMESIS_CODE_SLOTS + 1> cheapest;
        for (Option& option : cheapest) option.bits = NONE;
        const IndexRuns& runs = runs_[index];
        const auto consider = [&](const IndexLengths& candidate) {
            const unsigned slots = indexSlots(candidate);
            if (slots > NEMESIS_CODE_SLOTS) return;
            const uint64_t b = indexBits(runs, candidate);
            if (b < cheapest[slots].bits) cheapest[slots] = Option{static_cast<uint16_t>(slots), b, candidate};
        };
        consider(current);
        // Codes for an index with no pixels never pay, nor pieces longer than its runs.
        const unsigned pieces = runs.any ? std::min(8u, runs.longest) : 0;
        for (unsigned a = 0; a < pieces; ++a) {
            for (uint8_t la = 0; la <= 8; ++la) {
                if (la == current[a]) continue;
                IndexLengths one = current;
                one[a] = la;
                consider(one);
                for (unsigned b = a + 1; b < pieces; ++b) {
                    for (uint8_t lb = 0; lb <= 8; ++lb) {
                        if (lb == current[b]) continue;
                        IndexLengths two = one;
                        two[b] = lb;
                        consider(two);
                    }
                }
            }
        }
        IndexOptions& kept = indices_[index];
        kept.valid = true;
        kept.around = current;
        kept.options.clear();
        for (const Option& option : cheapest) {
            if (option.bits != NONE) kept.options.push_back(option);
        }
    }

    const Runs& runs_;
    std::vector<IndexOptions> indices_;
};

Lengths searchLengths(const Runs& runs) {
    // Start from runs cut greedily into pieces of 8 and less.
    Counts greedy{};
    for (unsigned index = 0; index < 16; ++index) {
        const IndexRuns& r = runs[index];
        greedy[index][7] += r.bulkPieces[8];
        for (uint32_t length = 1; length <= EXACT; ++length) {
            const uint64_t times = r.runsLeft[8][length];
            greedy[index][7] += times * (length / 8);
            if (length % 8 != 0) greedy[index][length % 8 - 1] += times;
        }
    }
    Lengths lengths = fitLengths(greedy);
    uint64_t bits = totalBits(runs, lengths);
    Neighbourhood neighbourhood(runs);
    // Every round saves bits, so the search ends; the cap only bounds the time it may take
    // (a handful of rounds is usual).
    for (int round = 0; round < MAX_ROUNDS; ++round) {
        const Lengths fitted = fitLengths(symbolCounts(runs, lengths));
        const uint64_t fittedBits = totalBits(runs, fitted);
        if (fittedBits < bits) {
            lengths = fitted;
            bits = fittedBits;
            continue;
        }
        if (!neighbourhood.improve(lengths, bits)) break;
    }
    return lengths;
}

std::vector<uint8_t> compressWith(std::span<const uint8_t> data, bool xorMode) {
    const Runs runs = collectRuns(data);
    const Lengths lengths = searchLengths(runs);

    // Codes in order of length from lookup value 0: each block of 2^(8 - L) values then
    // starts on a multiple of its size, and all stay below 252.
    struct Code {
        uint8_t index;
        uint8_t copies;
        uint8_t length;
    };
    std::vector<Code> codes;
    for (unsigned index = 0; index < 16; ++index) {
        for (unsigned copies = 1; copies <= 8; ++copies) {
            const uint8_t length = lengths[index][copies - 1];
            if (length != 0) codes.push_back(Code{static_cast<uint8_t>(index), static_cast<uint8_t>(copies), length});
        }
    }
    std::stable_sort(codes.begin(), codes.end(), [](const Code& a, const Code& b) { return a.length < b.length; });
    std::array<std::array<uint8_t, 8>, 16> value{};
    unsigned slot = 0;
    for (const Code& code : codes) {
        value[code.index][code.copies - 1] = static_cast<uint8_t>(slot >> (8 - code.length));
        slot += slotsOf(code.length);
    }

    // The table lists each index's codes by copies.
    std::vector<NemesisCode> table;
    for (unsigned index = 0; index < 16; ++index) {
        for (unsigned copies = 1; copies <= 8; ++copies) {
            const uint8_t length = lengths[index][copies - 1];
            if (length == 0) continue;
            const auto repeatAndIndex = static_cast<uint8_t>(((copies - 1) << 4) | index);
            table.push_back(NemesisCode{repeatAndIndex, length, value[index][copies - 1]});
        }
    }
    std::vector<uint8_t> out;
    putHeaderAndCodeTable(out, data.size() / 32, xorMode, table);

    std::vector<IndexSplit> splits;
    for (unsigned index = 0; index < 16; ++index) splits.emplace_back(lengths[index]);
    // Every piece takes at most the 13 bits of the inline form, and there are no more
    // pieces than pixels.
    NemesisBitWriter writer(out, data.size() * 2 * NEMESIS_INLINE_BITS);
    forEachRun(data, [&](unsigned index, uint32_t length) {
        splits[index].pieces(length, [&](unsigned copies, uint64_t times) {
            const uint8_t codeLength = lengths[index][copies - 1];
            for (uint64_t t = 0; t < times; ++t) {
                if (codeLength != 0) {
                    writer.put(value[index][copies - 1], codeLength);
                } else {
                    writer.put(nemesisInlineCode(copies - 1, index), NEMESIS_INLINE_BITS);
                }
            }
        });
    });
    writer.finish();
    return out;
}

}  // namespace

std::vector<uint8_t> nemesisCompressBest(std::span<const uint8_t> tiles) {
    return smallerOfPlainAndXor(tiles, compressWith);
}
