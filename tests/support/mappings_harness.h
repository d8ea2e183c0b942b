#pragma once
// Shared test scaffolding: a console whose output is captured, a heap-allocated mappings
// model, the fifteen mappings commands registered as the editor registers them, and a
// temporary working directory per test.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_reader.h"
#include "common/file_writer.h"
#include "console/console.h"
#include "commands/mapping_commands.h"
#include "commands/mappings_file_commands.h"
#include "formats/mappings_layout.h"
#include "model/sprite_mappings.h"

namespace mappings_test {

// "00 0A ff" -> {0x00, 0x0A, 0xFF}; blanks are ignored.
inline std::vector<uint8_t> hexBytes(std::string_view hex) {
    std::vector<uint8_t> bytes;
    std::string digits;
    for (char c : hex) {
        if (c == ' ' || c == '\n') continue;
        digits += c;
        if (digits.size() == 2) {
            bytes.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
            digits.clear();
        }
    }
    return bytes;
}

inline std::string hexString(const std::vector<uint8_t>& bytes) {
    std::string text;
    char cell[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(cell, sizeof cell, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += cell;
    }
    return text;
}

// Everything a file can carry, one line per frame, so that models compare readably.
inline std::string describe(const SpriteMappings& mappings) {
    std::string text = "format " + std::to_string(static_cast<int>(mappings.format)) + ", " +
                       std::to_string(mappings.frameCount) + " frames, selected " +
                       std::to_string(mappings.currentFrame) + "/" + std::to_string(mappings.currentFragment) +
                       (mappings.loaded() ? ", loaded\n" : ", not loaded\n");
    for (int i = 0; i < MAX_FRAMES; ++i) {
        const MappingFrame& frame = mappings.frames[static_cast<size_t>(i)];
        if (!frame.inUse()) continue;
        text += std::to_string(i) + (frame.disabled ? " disabled:" : ":");
        for (int k = 0; k < frame.fragmentCount && k < MAX_FRAGMENTS; ++k) {
            const MappingFragment& f = frame.fragments[static_cast<size_t>(k)];
            char cell[64];
            std::snprintf(cell, sizeof cell, " (%d %02X %04X %d%s)", f.y, f.shape, f.pattern, f.x,
                          f.imageLink == IMAGE_LINK_BANK && !f.privateImage ? "" : " image");
            text += cell;
        }
        text += "\n";
    }
    return text;
}

// Frames of given fragment counts (0 = a disabled frame holding one defaultFragment); fragment k
// of frame i gets y = i, x = k and pattern = 0x100 * i + k so that moves are visible.
inline LoadedMappings numberedFrames(const std::vector<int>& counts, MappingFormat format) {
    LoadedMappings loaded;
    loaded.format = format;
    for (size_t i = 0; i < counts.size(); ++i) {
        StoredFrame& frame = loaded.frames.emplace_back();
        for (int k = 0; k < counts[i]; ++k) {
            StoredFragment& fragment = frame.fragments.emplace_back();
            fragment.fields.y = static_cast<int8_t>(i);
            fragment.fields.shape = 0x05;
            fragment.fields.pattern = static_cast<uint16_t>(0x100 * i + static_cast<size_t>(k));
            fragment.fields.x = static_cast<int16_t>(k);
        }
    }
    return loaded;
}

// The origin of a part saved into a file of that name (and nothing more known of it).
inline TableOrigin namedOrigin(const std::string& fileName) {
    TableOrigin origin;
    origin.fileName = fileName;
    return origin;
}

// Replaces whatever the document holds with the numbered frames (through close and load).
inline void fillMappings(SpriteObject& document, const std::vector<int>& counts, MappingFormat format) {
    if (document.mappings().loaded()) document.close();
    document.load(numberedFrames(counts, format));
}

// Read access to the document's model in the tests' own words.
struct ModelView {
    const SpriteObject* document;
    const SpriteMappings* operator->() const { return &document->mappings(); }
    const SpriteMappings& operator*() const { return document->mappings(); }
};

class MappingsHarness : public ::testing::Test {
protected:
    MappingsHarness() : console_(nullptr, nullptr), document(std::make_unique<SpriteObject>()), mappings{document.get()} {
        console_.setOutputListener([this](std::string_view text) { output_ += text; });
        auto& args = console_.commands();
        for (MappingFormat format : {MappingFormat::S1, MappingFormat::S2, MappingFormat::S3}) {
            const std::string n = std::to_string(static_cast<int>(format));
            args.registerCommand("create_mappings_s" + n, [this, format](CommandArgs&, Console& c) {
                createMappingsCommand(*document, format, c);
            });
            args.registerCommand("load_mappings_s" + n, [this, format](CommandArgs& a, Console& c) {
                loadMappingsCommand(*document, format, a, c);
            });
            args.registerCommand("save_mappings_s" + n, [this, format](CommandArgs& a, Console& c) {
                saveMappingsCommand(*document, format, a, c);
            });
        }
        args.registerCommand("save_mappings", [this](CommandArgs& a, Console& c) { saveMappingsInFormatCommand(*document, a, c); });
        args.registerCommand("delete_mappings", [this](CommandArgs&, Console& c) { deleteMappingsCommand(*document, c); });
        args.registerCommand("inc_frame", [this](CommandArgs&, Console& c) { incFrameCommand(*document, editMode, c); });
        args.registerCommand("dec_frame", [this](CommandArgs&, Console& c) { decFrameCommand(*document, editMode, c); });
        args.registerCommand("add_fragment", [this](CommandArgs&, Console& c) { addFragmentCommand(*document, editMode, c); });
        args.registerCommand("del_fragment", [this](CommandArgs&, Console& c) { delFragmentCommand(*document, editMode, c); });
    }

    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "spritefold-mappings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }

    void TearDown() override {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(directory_, ignored);
    }

    // Runs one console line and returns everything it printed.
    std::string run(std::string_view line) {
        output_.clear();
        console_.commands().execute(line);
        return output_;
    }

    // Files live in the test's own directory, which is also the working directory.
    static void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(::writeFile(name, bytes).ok()) << name;
    }
    static std::vector<uint8_t> fileBytes(const std::string& name) {
        auto bytes = readFile(name);
        return bytes ? *bytes : std::vector<uint8_t>{};
    }
    static bool fileExists(const std::string& name) { return std::filesystem::exists(name); }
    std::vector<std::string> directoryListing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(directory_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    Console console_;
    std::unique_ptr<SpriteObject> document;
    ModelView mappings;
    bool editMode = false;
    std::filesystem::path directory_;

private:
    std::filesystem::path previous_;
    std::string output_;
};

}  // namespace mappings_test
