/*
 * Gives each test a new, empty temporary directory as its working directory and removes it
 * afterwards. It also has helpers that write and read whole binary files by name. The destructor
 * first switches back to the directory saved by the constructor and only then deletes the scratch
 * tree, so the process never stays inside a removed directory. Relative names passed to writeBytes
 * and readBytes resolve inside the scratch directory only while one of these objects is alive.
 */
#pragma once
// A fresh temporary directory that is the working directory while the object lives, so
// that tests which write files never touch anything but their own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace scratch {

class ScratchDirectory {
public:
    ScratchDirectory() {
        previous_ = std::filesystem::current_path();
        // mkdtemp replaces the trailing XXXXXX in place, so the string must be writable and end
        // with those six characters; on success it then holds the created directory's name.
        std::string pattern = (std::filesystem::temp_directory_path() / "spritefold-test-XXXXXX").string();
        // ADD_FAILURE records a non-fatal failure, so construction goes on with the pattern as it
        // stands.
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a temporary directory";
        path_ = pattern;
        std::filesystem::current_path(path_);
    }
    ~ScratchDirectory() {
        // The error_code overloads keep the destructor from throwing; failures to restore or
        // remove are dropped.
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    // Copies are deleted because two objects would each restore the old directory and remove the
    // same tree.
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Names of everything in the directory, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        // directory_iterator gives entries in no set order, hence the sort; only the top level is
        // listed.
        for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

inline void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> readBytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    // istreambuf_iterator reads raw bytes without skipping whitespace; a file that cannot be
    // opened yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace scratch
