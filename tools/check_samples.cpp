// Checks the codecs and the assembly reader and writer against real game files from the
// public disassemblies, kept outside the project (they are never copied into it):
//   check_samples SAMPLES_FOLDER
// Every NAME.kos, NAME.kosm and nemesis/NAME.bin must decode to NAME.decompressed (made by an
// independent program), our Kosinski streams must be no longer than the games' own, best
// Nemesis must come out at least 1.5% smaller in total than the default, and every assembly
// file must write back unchanged (the S2 ones also equal to their binary files). Prints the
// figures; exits 1 when anything does not check out, 2 when the folder cannot be read.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "common/bytes.h"
#include "common/file_reader.h"
#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "compression/nemesis_best.h"
#include "formats/asm_source.h"

namespace {

namespace fs = std::filesystem;

// Shared by every check below; main turns any nonzero count into exit status 1.
int failures = 0;

// Returns void so that a check can write `return fail(...)` to abandon its remaining work while
// the problem is still counted.
void fail(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    ++failures;
}

struct Sample {
    std::string name;
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> decompressed;
};

// The compressed files of a folder with the given extensions, sorted, each with its
// decompressed bytes.
std::vector<Sample> samples(const fs::path& folder, std::initializer_list<std::string> extensions) {
    // Only files whose companion NAME.decompressed can be read become samples; the others are
    // skipped without a failure. The error_code overload makes a missing subfolder yield an empty
    // list instead of throwing.
    std::vector<Sample> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& path = entry.path();
        if (std::find(extensions.begin(), extensions.end(), path.extension().string()) == extensions.end()) continue;
        const auto compressed = readFile(path.string());
        const auto decompressed = readFile(path.string() + ".decompressed");
        if (compressed && decompressed) found.push_back({path.filename().string(), *compressed, *decompressed});
    }
    // Directory order is unspecified, so sorting by name keeps the output and the failure order
    // the same from run to run.
    std::sort(found.begin(), found.end(), [](const Sample& a, const Sample& b) { return a.name < b.name; });
    return found;
}

void checkKosinski(const fs::path& folder) {
    // Kosinski samples come from the kosinski folder (both kinds) and from the s3k folder (moduled
    // only). The extension kept in the name later picks the codec.
    std::vector<Sample> files = samples(folder / "kosinski", {".kos", ".kosm"});
    for (Sample& s : samples(folder / "s3k", {".kosm"})) files.push_back(std::move(s));
    // No samples at all counts as a single failure rather than a silent pass.
    if (files.empty()) return fail("no Kosinski samples in " + folder.string());
    size_t theirs = 0, ours = 0;
    for (const Sample& s : files) {
        const bool moduled = s.name.ends_with(".kosm");
        // Receives how many bytes the decoder read, which is the game's stream without the file's
        // trailing padding; the length comparison and the "theirs" total use it.
        size_t consumed = 0;
        const auto decoded = moduled ? kosinskiModuledDecompress(s.compressed, 0, &consumed)
                                     : kosinskiDecompress(s.compressed, 0, KOSINSKI_MAX_OUTPUT, &consumed);
        // An unreadable game stream ends the whole Kosinski check. Other mismatches are counted
        // and the loop goes on to the next file.
        if (!decoded) return fail(s.name + ": " + decoded.reason());
        if (*decoded != s.decompressed) fail(s.name + ": decodes to other bytes");

        const std::vector<uint8_t> packed = moduled ? kosinskiModuledCompress(s.decompressed)
                                                    : kosinskiCompress(s.decompressed);
        const auto back = moduled ? kosinskiModuledDecompress(packed) : kosinskiDecompress(packed);
        if (!back || *back != s.decompressed) fail(s.name + ": our stream does not decode back");
        // Ours is the shortest stream, so no longer than the game's (whose files are also padded
        // after the stream); a moduled stream of ours may add one even-length pad.
        if (packed.size() > consumed + (moduled ? consumed % 2 : 0)) fail(s.name + ": our stream is longer");
        // Worked example of the limit above: a moduled stream of 101 bytes allows ours up to 102
        // bytes, while one of 100 bytes allows exactly 100.
        theirs += consumed;
        ours += packed.size();
    }
    std::printf("kosinski: %zu files, streams %zu bytes in the files, %zu bytes ours\n", files.size(), theirs, ours);
}

void checkNemesis(const fs::path& folder) {
    const std::vector<Sample> files = samples(folder / "nemesis", {".bin"});
    if (files.empty()) return fail("no Nemesis samples in " + folder.string());
    size_t defaultTotal = 0, bestTotal = 0;
    for (const Sample& s : files) {
        const auto tiles = nemesisDecompress(s.compressed);
        if (!tiles) return fail(s.name + ": " + tiles.reason());
        if (*tiles != s.decompressed) fail(s.name + ": decodes to other bytes");
        const std::vector<uint8_t> best = nemesisCompressBest(s.decompressed);
        const auto bestTiles = nemesisDecompress(best);
        if (!bestTiles || *bestTiles != s.decompressed) fail(s.name + ": the best stream does not decode back");
        // The default stream is measured only and is never decoded back.
        defaultTotal += nemesisCompress(s.decompressed).size();
        bestTotal += best.size();
    }
    std::printf("nemesis: %zu files, default %zu bytes, best %zu bytes\n", files.size(), defaultTotal, bestTotal);
    // Integer form of the 1.5% rule. With a default total of 10000, a best total of 9850 passes
    // and 9851 fails.
    if (bestTotal * 1000 > defaultTotal * 985) fail("best Nemesis is less than 1.5% smaller than the default");
}

void checkAssembly(const fs::path& folder) {
    // Each entry is a path, a kind and the version passed to parseAsm. The version is set per
    // file, not per folder: the s3k DPLC file is read with 2.
    const std::vector<std::tuple<const char*, AsmKind, int>> files = {
        {"s1/Chopper.asm", AsmKind::Mappings, 1},         {"s1/Sonic.asm", AsmKind::Mappings, 1},
        {"s1/Sonic - Dynamic Gfx Script.asm", AsmKind::Dplc, 1},
        {"s2/obj26.asm", AsmKind::Mappings, 2},           {"s2/Sonic.asm", AsmKind::Mappings, 2},
        {"s2/Sonic_dplc.asm", AsmKind::Dplc, 2},          {"s3k/Map - Sonic.asm", AsmKind::Mappings, 3},
        {"s3k/Map - Orbinaut.asm", AsmKind::Mappings, 3}, {"s3k/DPLC - Sonic.asm", AsmKind::Dplc, 2},
    };
    int tables = 0;
    for (const auto& [name, kind, version] : files) {
        const auto bytes = readFile((folder / name).string());
        if (!bytes) return fail(bytes.reason());
        const std::string text(bytes->begin(), bytes->end());
        // With an empty label the parse only serves to list the file's tables; each table is then
        // loaded again by its own label.
        const auto first = parseAsm(text, kind, version, {});
        if (!first) return fail(std::string(name) + ": " + first.reason());
        for (const std::string& table : first->tableLabels) {
            const auto load = parseAsm(text, kind, version, table);
            if (!load || load->records.empty()) return fail(std::string(name) + " " + table + ": does not load");
            std::vector<AsmFrameOut> frames;
            // Frame labels and records are paired by index.
            for (size_t i = 0; i < load->records.size(); ++i) frames.push_back({load->frameLabels[i], load->records[i]});
            // The output is compared against the whole file text, so writing back a single table
            // must reproduce every line of the file.
            if (writeAsm(&load->source, load->tableLabel, frames, kind, version, load->form) != text) {
                fail(std::string(name) + " " + table + ": does not write back unchanged");
            }
            // Counts every table that reached the comparison, whether or not it matched.
            ++tables;
        }
    }
    const std::vector<std::tuple<const char*, const char*, AsmKind>> pairs = {
        {"s2/obj26.asm", "s2/obj26.bin", AsmKind::Mappings},
        {"s2/Sonic.asm", "s2/Sonic.bin", AsmKind::Mappings},
        {"s2/Sonic_dplc.asm", "s2/Sonic_dplc.bin", AsmKind::Dplc},
    };
    for (const auto& [source, binary, kind] : pairs) {
        const auto text = readFile((folder / source).string());
        const auto file = readFile((folder / binary).string());
        if (!text || !file) return fail(!text ? text.reason() : file.reason());
        const auto load = parseAsm(std::string(text->begin(), text->end()), kind, 2, {});
        if (!load) return fail(std::string(source) + ": " + load.reason());
        const std::vector<uint8_t>& bytes = *file;
        // The binary must open with a table of big-endian 16-bit offsets, one per record, whose
        // first entry equals the table's own size. For example, 3 records need a first word of 6.
        // A mismatch skips only this pair.
        if (bytes.size() < 2 * load->records.size() || readBE16(bytes, 0) != 2 * load->records.size()) {
            fail(std::string(binary) + ": another table than the source's");
            continue;
        }
        for (size_t i = 0; i < load->records.size(); ++i) {
            // Entry i gives the offset of frame i in the file. The bounds test comes first so that
            // std::equal never reads past the end of the file.
            const size_t at = readBE16(bytes, static_cast<int64_t>(2 * i));
            const auto& record = load->records[i];
            if (at + record.size() > bytes.size() ||
                !std::equal(record.begin(), record.end(), bytes.begin() + static_cast<long>(at))) {
                fail(std::string(source) + ": frame " + std::to_string(i) + " differs from " + binary);
            }
        }
    }
    std::printf("assembly: %zu files, %d tables written back unchanged, %zu compared with their binaries\n",
                files.size(), tables, pairs.size());
}

}  // namespace

int main(int argc, char** argv) {
    // Status 2 is reserved for a bad command line or an unreadable folder; it is never mixed with
    // sample failures.
    if (argc != 2) {
        std::fprintf(stderr, "use: check_samples SAMPLES_FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    if (!fs::is_directory(folder)) {
        std::fprintf(stderr, "check_samples: %s is not a folder\n", argv[1]);
        return 2;
    }
    // All three checks run even after an earlier one fails, so a single run reports every problem.
    checkKosinski(folder);
    checkNemesis(folder);
    checkAssembly(folder);
    if (failures == 0) std::printf("every sample checks out\n");
    // Exits 0 only when no check recorded a failure.
    return failures == 0 ? 0 : 1;
}
