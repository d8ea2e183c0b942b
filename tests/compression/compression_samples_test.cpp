// The codecs on real game files, read at run time from the samples folder beside the
// project (or the folder named by SPRITEFOLD_SAMPLES); skipped when it is absent. Each
// NAME there has NAME.decompressed beside it, decoded by an independent program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

#include "compression/kosinski.h"
#include "compression/nemesis.h"
#include "compression/nemesis_best.h"

namespace {

namespace fs = std::filesystem;

fs::path samplesFolder() {
    if (const char* env = std::getenv("SPRITEFOLD_SAMPLES")) return env;
    return SPRITEFOLD_SAMPLES;
}

std::optional<std::vector<uint8_t>> readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The compressed files of a folder with the given extensions, sorted, each with its
// decompressed bytes.
struct Sample {
    std::string name;
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> decompressed;
};

std::vector<Sample> samples(const fs::path& folder, std::initializer_list<std::string> extensions) {
    std::vector<Sample> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& path = entry.path();
        if (std::find(extensions.begin(), extensions.end(), path.extension().string()) == extensions.end()) continue;
        const auto compressed = readBytes(path);
        const auto decompressed = readBytes(path.string() + ".decompressed");
        if (compressed && decompressed) found.push_back({path.filename().string(), *compressed, *decompressed});
    }
    std::sort(found.begin(), found.end(), [](const Sample& a, const Sample& b) { return a.name < b.name; });
    return found;
}

}  // namespace

TEST(CompressionSamples, KosinskiFilesDecodeAndOurStreamsAreNoLonger) {
    const fs::path folder = samplesFolder();
    if (!fs::is_directory(folder / "kosinski")) GTEST_SKIP() << "no samples folder at " << folder;
    std::vector<Sample> files = samples(folder / "kosinski", {".kos", ".kosm"});
    for (Sample& s : samples(folder / "s3k", {".kosm"})) files.push_back(std::move(s));
    ASSERT_FALSE(files.empty());
    size_t theirs = 0, ours = 0;
    for (const Sample& s : files) {
        SCOPED_TRACE(s.name);
        const bool moduled = s.name.ends_with(".kosm");
        size_t consumed = 0;
        const auto decoded = moduled ? kosinskiModuledDecompress(s.compressed, 0, &consumed)
                                     : kosinskiDecompress(s.compressed, 0, KOSINSKI_MAX_OUTPUT, &consumed);
        ASSERT_TRUE(decoded.ok()) << decoded.reason();
        EXPECT_EQ(*decoded, s.decompressed);
        EXPECT_LE(consumed, s.compressed.size());

        const std::vector<uint8_t> packed = moduled ? kosinskiModuledCompress(s.decompressed)
                                                    : kosinskiCompress(s.decompressed);
        const auto back = moduled ? kosinskiModuledDecompress(packed) : kosinskiDecompress(packed);
        ASSERT_TRUE(back.ok()) << back.reason();
        EXPECT_EQ(*back, s.decompressed);
        // Ours is the shortest stream, so no longer than the game's (whose files are also
        // padded after the stream); a moduled stream of ours may add one even-length pad.
        EXPECT_LE(packed.size(), consumed + (moduled ? consumed % 2 : 0));
        theirs += consumed;
        ours += packed.size();
    }
    std::cout << "kosinski samples: streams " << theirs << " bytes in the files, " << ours << " bytes ours\n";
}

TEST(CompressionSamples, NemesisBestIsAtLeastOneAndAHalfPercentSmaller) {
    const fs::path folder = samplesFolder() / "nemesis";
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no samples folder at " << folder;
    const std::vector<Sample> files = samples(folder, {".bin"});
    ASSERT_FALSE(files.empty());
    size_t defaultTotal = 0, bestTotal = 0;
    for (const Sample& s : files) {
        SCOPED_TRACE(s.name);
        const auto tiles = nemesisDecompress(s.compressed);
        ASSERT_TRUE(tiles) << tiles.reason();
        EXPECT_EQ(*tiles, s.decompressed);

        const std::vector<uint8_t> best = nemesisCompressBest(s.decompressed);
        const auto bestTiles = nemesisDecompress(best);
        ASSERT_TRUE(bestTiles) << bestTiles.reason();
        EXPECT_EQ(*bestTiles, s.decompressed);
        defaultTotal += nemesisCompress(s.decompressed).size();
        bestTotal += best.size();
    }
    std::cout << "nemesis samples: " << files.size() << " files, default " << defaultTotal << " bytes, best "
              << bestTotal << " bytes\n";
    EXPECT_LE(bestTotal * 1000, defaultTotal * 985);
}
