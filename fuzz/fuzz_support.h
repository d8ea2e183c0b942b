#pragma once
// Helpers shared by the fuzz targets that work on files: a private scratch folder per
// process (on tmpfs when there is one, since the writers fsync) and whole-file writes.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace fuzz {

// The folder for this process's files: "spritefold-fuzz-<pid>" on tmpfs when there is one.
// libFuzzer ends with _Exit, so no exit handler could remove it; instead every fuzzer
// removes, when it starts, the folders of processes that are gone.
inline const std::filesystem::path& scratchFolder() {
    static const std::filesystem::path folder = [] {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::path base;
        if (const char* env = std::getenv("SPRITEFOLD_FUZZ_TMP")) base = env;
        else if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";
        else base = fs::temp_directory_path(ec);
        const std::string prefix = "spritefold-fuzz-";
        for (const auto& entry : fs::directory_iterator(base, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(prefix, 0) != 0) continue;
            const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
                std::error_code ignored;
                fs::remove_all(entry.path(), ignored);
            }
        }
        const fs::path made = base / (prefix + std::to_string(::getpid()));
        fs::remove_all(made, ec);
        if (!fs::create_directory(made, ec)) {
            std::fprintf(stderr, "cannot create %s\n", made.c_str());
            std::abort();
        }
        return made;
    }();
    return folder;
}

// Removes the scratch folder (registered with atexit: libFuzzer exits normally at the end
// of a timed run; a crash leaves the folder to the next fuzzer's start-up sweep).
inline void removeScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchFolder(), ignored);
}

// Makes the scratch folder the working directory for one run, so that file names in
// commands land there, and goes back afterwards: libFuzzer reads its corpus folders and
// writes crash files relative to the folder it started in.
class InScratchFolder {
public:
    InScratchFolder() : home_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (home_ < 0 || ::chdir(scratchFolder().c_str()) != 0) std::abort();
    }
    ~InScratchFolder() {
        if (::fchdir(home_) != 0) std::abort();
        ::close(home_);
    }
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    int home_;
};

// Removes everything in the scratch folder, so that no run sees files of an earlier one.
inline void emptyScratchFolder() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), ec)) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

// Bytes held by the files in the scratch folder.
inline uint64_t scratchBytes() {
    uint64_t total = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), ec)) {
        std::error_code ignored;
        if (entry.is_regular_file(ignored)) total += entry.file_size(ignored);
    }
    return total;
}

inline void writeFile(const std::string& name, std::span<const uint8_t> bytes) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
}

}  // namespace fuzz
