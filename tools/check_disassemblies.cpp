// Loads every sprite mappings and DPLC source of the public disassemblies as the assembly load
// commands do, and checks them against what else the trees say (run by hand: the trees are
// never part of the project):
//   check_disassemblies DISASSEMBLIES_FOLDER [SAMPLES_FOLDER]
// The sources: s1disasm/_maps/*.asm but MapMacros.asm (a file of dplcHeader blocks holds cues),
// s2disasm/mappings/sprite/*.asm and spriteDPLC/*.asm, skdisasm's "Map - *.asm" and
// "DPLC - *.asm". Versions: S1 1, S2 2, S3K 3; S3K mappings whose counts are bytes (the Slots
// stage keeps S1's layout) in 1, S3K cues the loader finds written for version 2 (the
// players', read by their own routine) in 2. A table naming a label its file lacks is loaded
// with the file of its folder that defines it, as "with" does.
// Every table of every file must load and write back identical when unedited. Its frames are
// checked against:
//   - the binary loader reading the bytes that the text of an unedited save builds (its own
//     rule for where the table ends; frames past the text's last entry are not compared);
//   - the addresses disassemblers put in labels: Map_obj26_00D8 stands $D8 after its table,
//     and word_185F68 $1A after word_185F4E;
//   - with SAMPLES_FOLDER, the S2 binaries beside their sources (s2/obj26.bin, Sonic.bin,
//     Sonic_dplc.bin).
// Prints the figures; exits 1 when anything does not check out, 2 when a folder cannot be read.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/file_reader.h"
#include "formats/asm_source.h"
#include "formats/dplc_layout.h"
#include "formats/mappings_layout.h"

namespace {

namespace fs = std::filesystem;

int failures = 0;

void failed(const std::string& what) {
    std::printf("FAILED: %s\n", what.c_str());
    ++failures;
}

struct Source {
    fs::path path;
    int game = 1;  // 1 S1, 2 S2, 3 S3K
    AsmKind kind = AsmKind::Mappings;
};

std::string textOf(const fs::path& path) {
    const auto bytes = readFile(path.string());
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

std::vector<fs::path> sorted(std::vector<fs::path> paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<Source> findSources(const fs::path& root) {
    std::vector<Source> sources;
    std::vector<fs::path> s1, s2maps, s2cues, s3;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root / "s1disasm" / "_maps", ec)) {
        if (entry.path().extension() == ".asm" && entry.path().filename() != "MapMacros.asm") s1.push_back(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(root / "s2disasm" / "mappings" / "sprite", ec)) {
        if (entry.path().extension() == ".asm") s2maps.push_back(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(root / "s2disasm" / "mappings" / "spriteDPLC", ec)) {
        if (entry.path().extension() == ".asm") s2cues.push_back(entry.path());
    }
    for (const auto& entry : fs::recursive_directory_iterator(root / "skdisasm", ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".asm" && (name.starts_with("Map - ") || name.starts_with("DPLC - "))) {
            s3.push_back(entry.path());
        }
    }
    for (const fs::path& path : sorted(s1)) {
        const bool cues = textOf(path).find("dplcHeader") != std::string::npos;
        sources.push_back({path, 1, cues ? AsmKind::Dplc : AsmKind::Mappings});
    }
    for (const fs::path& path : sorted(s2maps)) sources.push_back({path, 2, AsmKind::Mappings});
    for (const fs::path& path : sorted(s2cues)) sources.push_back({path, 2, AsmKind::Dplc});
    for (const fs::path& path : sorted(s3)) {
        const bool cues = path.filename().string().starts_with("DPLC - ");
        sources.push_back({path, 3, cues ? AsmKind::Dplc : AsmKind::Mappings});
    }
    return sources;
}

// S3K mappings in S1's layout: the first frame's count row is a byte row.
bool countsAreBytes(const std::string& text) {
    static const std::regex firstCount(R"((^|\n)[A-Za-z_.@][A-Za-z0-9_.@?]*:[ \t]*dc\.([bw])[ \t])");
    std::smatch match;
    return std::regex_search(text, match, firstCount) && match[2] == "b";
}

// The .asm file of a folder that defines a label at the start of one of its lines.
std::optional<fs::path> fileDefining(const fs::path& folder, const std::string& label, const fs::path& besides) {
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().extension() == ".asm" && entry.path() != besides) candidates.push_back(entry.path());
    }
    for (const fs::path& path : sorted(candidates)) {
        const std::string text = textOf(path);
        for (size_t at = 0; (at = text.find(label, at)) != std::string::npos; at += label.size()) {
            const bool lineStart = at == 0 || text[at - 1] == '\n';
            const size_t end = at + label.size();
            if (lineStart && end < text.size() && text[end] == ':') return path;
        }
    }
    return std::nullopt;
}

struct Figures {
    int sources = 0;
    int loaded = 0;
    int identical = 0;
    int tables = 0;
    int frames = 0;
    int warnings = 0;
    int warnedFiles = 0;
};

struct Evidence {
    int binaryFrames = 0;      // frames the binary loader read the same
    int binaryTables = 0;      // tables it read
    int binaryShorter = 0;     // tables it ends before the text's last entry
    int binaryRefused = 0;     // tables it refuses (the text lists where the table ends)
    int labels = 0;            // labels with an address in their names
    int labelsAgreeing = 0;    // those standing where their names say
    int sampleFrames = 0;      // frames the same as in the S2 binaries
};

std::vector<std::vector<uint8_t>> binaryRecords(const AsmLoad& load, AsmKind kind, int version,
                                                std::string* refusal) {
    const auto layout = static_cast<MappingFormat>(version);
    std::vector<std::vector<uint8_t>> records;
    if (kind == AsmKind::Mappings) {
        const auto parsed = parseMappings(load.bytes, load.tableOffset, layout);
        if (!parsed) {
            *refusal = parsed.reason();
            return records;
        }
        for (const auto& frame : parsed->frames) records.push_back(encodeRecord(frame, layout));
    } else {
        const auto parsed = parseDplc(load.bytes, load.tableOffset, layout);
        if (!parsed) {
            *refusal = parsed.reason();
            return records;
        }
        for (const auto& frame : parsed->frames) records.push_back(encodeDplcRecord(frame, layout));
    }
    return records;
}

// The records as their own layout reads them back (a count of 0 in DPLC version 3 reads one entry).
std::vector<uint8_t> normalised(const std::vector<uint8_t>& record, AsmKind kind, int version) {
    const auto layout = static_cast<MappingFormat>(version);
    if (kind == AsmKind::Mappings) {
        const auto frame = parseRecord(record, layout);
        return frame ? encodeRecord(*frame, layout) : record;
    }
    const auto frame = parseDplcRecord(record, layout);
    return frame ? encodeDplcRecord(*frame, layout) : record;
}

void checkBinaryLoader(const Source& source, const AsmLoad& load, int version, Evidence& evidence) {
    std::string refusal;
    const auto records = binaryRecords(load, source.kind, version, &refusal);
    if (!refusal.empty()) {
        std::printf("  %s %s: the binary loader refuses the built bytes: %s\n", source.path.filename().string().c_str(),
                    load.tableLabel.c_str(), refusal.c_str());
        ++evidence.binaryRefused;
        return;
    }
    ++evidence.binaryTables;
    if (records.size() < load.records.size()) ++evidence.binaryShorter;
    for (size_t i = 0; i < std::min(records.size(), load.records.size()); ++i) {
        if (records[i] == normalised(load.records[i], source.kind, version)) {
            ++evidence.binaryFrames;
        } else {
            failed(source.path.string() + " " + load.tableLabel + ": frame " + std::to_string(i) +
                   " reads otherwise through the binary loader");
        }
    }
}

// Labels that carry an address: Table_XXXX (from the table) and word_/byte_/Frame_XXXXXX (in
// the game's address space, whose start the most common difference tells).
void checkLabels(const Source& source, const AsmLoad& load, Evidence& evidence) {
    static const std::regex absolute(R"((word|byte|Frame|dword|unk|off)_([0-9A-F]{4,6}))");
    std::map<int64_t, int> bases;
    std::vector<std::pair<std::string, int64_t>> found;  // label, its place less the address its name gives
    for (const auto& [label, place] : load.labelPlaces) {
        std::smatch match;
        for (const std::string& table : load.tableLabels) {
            const std::string prefix = table + "_";
            if (label.size() == prefix.size() + 4 && label.starts_with(prefix) &&
                label.find_first_not_of("0123456789ABCDEF", prefix.size()) == std::string::npos) {
                const int64_t offset = std::stoll(label.substr(prefix.size()), nullptr, 16);
                int64_t tablePlace = -1;
                for (const auto& [other, at] : load.labelPlaces) {
                    if (other == table) tablePlace = at;
                }
                ++evidence.labels;
                if (place - tablePlace == offset) {
                    ++evidence.labelsAgreeing;
                } else {
                    std::printf("  label %s of %s stands at $%llX from its table\n", label.c_str(),
                                source.path.filename().string().c_str(), static_cast<unsigned long long>(place - tablePlace));
                }
            }
        }
        if (std::regex_match(label, match, absolute)) {
            const int64_t address = std::stoll(match[2].str(), nullptr, 16);
            found.emplace_back(label, place - address);
            ++bases[place - address];
        }
    }
    if (found.empty()) return;
    const auto most = std::max_element(bases.begin(), bases.end(), [](const auto& a, const auto& b) {
        return a.second < b.second;
    });
    // With no difference more common than another the names cannot tell which one is off.
    const bool tied = std::count_if(bases.begin(), bases.end(), [&](const auto& b) { return b.second == most->second; }) > 1;
    for (const auto& [label, difference] : found) {
        ++evidence.labels;
        if (difference == most->first) {
            ++evidence.labelsAgreeing;
        } else if (tied) {
            std::printf("  label %s of %s disagrees by $%llX with the other labels' names\n", label.c_str(),
                        source.path.filename().string().c_str(),
                        static_cast<unsigned long long>(difference - most->first));
        } else {
            std::printf("  label %s of %s stands $%llX from where its name says\n", label.c_str(),
                        source.path.filename().string().c_str(), static_cast<unsigned long long>(difference - most->first));
        }
    }
}

struct Loaded {
    std::optional<AsmLoad> load;
    int version = 0;
    std::vector<std::string> others;
    std::string refusal;
};

Loaded loadSource(const Source& source, const std::string& text, const std::string& table) {
    Loaded result;
    result.version = source.game;
    if (source.game == 3 && source.kind == AsmKind::Mappings && countsAreBytes(text)) result.version = 1;
    std::vector<std::string> otherTexts;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::vector<AsmOtherSource> others;
        for (size_t k = 0; k < result.others.size(); ++k) others.push_back({result.others[k], otherTexts[k]});
        AsmReadNotes notes;
        auto load = parseAsm(text, source.kind, result.version, table, others, &notes);
        if (load) {
            result.load = std::move(*load);
            return result;
        }
        result.refusal = load.reason();
        if (notes.writtenVersion != 0 && notes.writtenVersion != result.version) {
            result.version = notes.writtenVersion;
            continue;
        }
        if (!notes.labelElsewhere.empty()) {
            const auto other = fileDefining(source.path.parent_path(), notes.labelElsewhere, source.path);
            if (!other) return result;
            result.others.push_back(other->string());
            otherTexts.push_back(textOf(*other));
            continue;
        }
        return result;
    }
    return result;
}

// The text an unedited save writes.
std::string unedited(const AsmLoad& load, AsmKind kind, int version) {
    std::vector<AsmFrameOut> frames;
    for (size_t i = 0; i < load.records.size(); ++i) frames.push_back({load.frameLabels[i], load.records[i]});
    return writeAsm(&load.source, load.tableLabel, frames, kind, version, load.form);
}

// Writes the table back unedited, and checks the frames of the bytes that text builds.
bool checkTable(const Source& source, const Loaded& loaded, const std::string& text, Evidence& evidence) {
    const AsmLoad& load = *loaded.load;
    const std::string saved = unedited(load, source.kind, loaded.version);
    std::vector<AsmOtherSource> others;
    std::vector<std::string> otherTexts;
    for (const std::string& other : loaded.others) otherTexts.push_back(textOf(other));
    for (size_t k = 0; k < loaded.others.size(); ++k) others.push_back({loaded.others[k], otherTexts[k]});
    const auto again = parseAsm(saved, source.kind, loaded.version, load.tableLabel, others);
    if (!again || again->records != load.records) {
        failed(source.path.string() + " " + load.tableLabel + ": its unedited save reads otherwise");
    } else {
        checkBinaryLoader(source, *again, loaded.version, evidence);
    }
    return saved == text;
}

void compareWithBinary(const fs::path& sources, const fs::path& samples, const char* asmPath, const char* binPath,
                       AsmKind kind, Evidence& evidence) {
    const std::string text = textOf(sources / asmPath);
    const auto binary = readFile((samples / binPath).string());
    if (text.empty() || !binary) return failed(std::string("cannot read ") + asmPath + " or " + binPath);
    const auto load = parseAsm(text, kind, 2, {});
    if (!load) return failed(std::string(asmPath) + ": " + load.reason());
    std::string refusal;
    AsmLoad fromBinary;
    fromBinary.bytes = *binary;
    const auto records = binaryRecords(fromBinary, kind, 2, &refusal);
    if (!refusal.empty()) return failed(std::string(binPath) + ": " + refusal);
    if (records.size() != load->records.size()) {
        return failed(std::string(binPath) + ": " + std::to_string(records.size()) + " frames, the source " +
                      std::to_string(load->records.size()));
    }
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i] == load->records[i]) {
            ++evidence.sampleFrames;
        } else {
            failed(std::string(asmPath) + ": frame " + std::to_string(i) + " differs from " + binPath);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "use: check_disassemblies DISASSEMBLIES_FOLDER [SAMPLES_FOLDER]\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const char* tree : {"s1disasm", "s2disasm", "skdisasm"}) {
        if (!fs::is_directory(root / tree)) {
            std::fprintf(stderr, "check_disassemblies: %s holds no %s\n", argv[1], tree);
            return 2;
        }
    }
    const std::vector<Source> sources = findSources(root);
    std::map<std::pair<int, AsmKind>, Figures> figures;
    Evidence evidence;
    std::vector<std::string> otherVersion, withOthers;
    for (const Source& source : sources) {
        Figures& f = figures[{source.game, source.kind}];
        ++f.sources;
        const std::string text = textOf(source.path);
        const Loaded first = loadSource(source, text, {});
        if (!first.load) {
            failed(source.path.string() + ": " + first.refusal);
            continue;
        }
        const std::string name = source.path.filename().string();
        if (first.version != source.game) otherVersion.push_back(name + " (version " + std::to_string(first.version) + ")");
        if (!first.others.empty()) {
            std::string with;
            for (const std::string& other : first.others) with += " " + fs::path(other).filename().string();
            withOthers.push_back(name + " with" + with);
        }
        std::set<std::string> warnings;  // of every table, each line once
        bool loaded = true, identical = true;
        for (const std::string& table : first.load->tableLabels) {
            const Loaded each = loadSource(source, text, table);
            if (!each.load) {
                // A table of cues kept in a mappings file (the S3K special-stage players) reads as cues.
                Source asCues = source;
                asCues.kind = AsmKind::Dplc;
                const Loaded cues = source.kind == AsmKind::Mappings ? loadSource(asCues, text, table) : Loaded{};
                if (!cues.load) {
                    failed(source.path.string() + " " + table + ": " + each.refusal);
                    loaded = false;
                    continue;
                }
                std::printf("  %s: %s read as version %d cues\n", name.c_str(), table.c_str(), cues.version);
                ++f.tables;
                f.frames += static_cast<int>(cues.load->records.size());
                warnings.insert(cues.load->warnings.begin(), cues.load->warnings.end());
                if (!checkTable(asCues, cues, text, evidence)) identical = false;
                continue;
            }
            ++f.tables;
            f.frames += static_cast<int>(each.load->records.size());
            warnings.insert(each.load->warnings.begin(), each.load->warnings.end());
            if (!checkTable(source, each, text, evidence)) identical = false;
        }
        if (!warnings.empty()) ++f.warnedFiles;
        f.warnings += static_cast<int>(warnings.size());
        checkLabels(source, *first.load, evidence);
        if (!identical) failed(source.path.string() + ": does not write back unchanged");
        f.loaded += loaded;
        f.identical += loaded && identical;
    }
    if (argc == 3) {
        const fs::path samples = argv[2];
        const fs::path s2 = root / "s2disasm" / "mappings";
        compareWithBinary(s2, samples, "sprite/obj26.asm", "s2/obj26.bin", AsmKind::Mappings, evidence);
        compareWithBinary(s2, samples, "sprite/Sonic.asm", "s2/Sonic.bin", AsmKind::Mappings, evidence);
        compareWithBinary(s2, samples, "spriteDPLC/Sonic.asm", "s2/Sonic_dplc.bin", AsmKind::Dplc, evidence);
    }

    const char* games[] = {"", "s1", "s2", "s3k"};
    for (const AsmKind kind : {AsmKind::Mappings, AsmKind::Dplc}) {
        Figures total;
        std::string parts;
        for (int game = 1; game <= 3; ++game) {
            const Figures& f = figures[{game, kind}];
            total.sources += f.sources;
            total.loaded += f.loaded;
            total.identical += f.identical;
            total.tables += f.tables;
            total.frames += f.frames;
            total.warnings += f.warnings;
            total.warnedFiles += f.warnedFiles;
            parts += std::string(game == 1 ? "" : ", ") + games[game] + " " + std::to_string(f.sources);
        }
        std::printf("%s sources: %d (%s); loaded %d, text-identical %d; %d tables, %d frames; %d warnings in %d files\n",
                    kind == AsmKind::Mappings ? "mapping" : "dplc", total.sources, parts.c_str(), total.loaded,
                    total.identical, total.tables, total.frames, total.warnings, total.warnedFiles);
    }
    std::printf("read in another version than their game's: %zu\n", otherVersion.size());
    for (const std::string& line : otherVersion) std::printf("  %s\n", line.c_str());
    std::printf("read with another file for their labels: %zu\n", withOthers.size());
    for (const std::string& line : withOthers) std::printf("  %s\n", line.c_str());
    std::printf("binary loader on the built bytes: %d tables, %d frames the same (%d tables it ends early, %d it "
                "refuses)\n",
                evidence.binaryTables, evidence.binaryFrames, evidence.binaryShorter, evidence.binaryRefused);
    std::printf("labels with an address in their names: %d, %d standing where their names say\n", evidence.labels,
                evidence.labelsAgreeing);
    if (argc == 3) std::printf("frames the same as in the S2 binaries: %d\n", evidence.sampleFrames);
    if (failures == 0) std::printf("every source checks out\n");
    return failures == 0 ? 0 : 1;
}
