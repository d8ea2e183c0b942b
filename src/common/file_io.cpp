/*
 * Reads a regular file whole, under MAX_READ_FILE_SIZE, and writes a file by way of a temporary
 * beside it that is flushed, synced and renamed over the target only when every step succeeded.
 */
#include "common/file_io.h"

#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;
}  // namespace

std::optional<std::vector<uint8_t>> readWholeFile(const std::string& fileName) {
    FilePtr file(std::fopen(fileName.c_str(), "rb"));
    if (!file) return std::nullopt;
    struct stat info {};
    // Checking the open handle rather than the name tests the very file that will be read, so a
    // folder or device is refused first.
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<uint64_t>(info.st_size) > MAX_READ_FILE_SIZE) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    const size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.get());
    bytes.resize(got);  // a file that shrank while we read it gives what was there
    return bytes;
}

bool writeFileAtomically(const std::string& fileName, std::span<const uint8_t> bytes) {
    if (fileName.empty()) return false;
    // The process id keeps two running instances apart: x.smp written by process 42 goes first to
    // x.smp.sftmp42.
    const std::string temporary = fileName + ".sftmp" + std::to_string(::getpid());
    std::FILE* raw = std::fopen(temporary.c_str(), "wb");
    if (raw == nullptr) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
    // Each step still runs after an earlier one failed, and ok stays false once any step fails.
    ok = (std::fflush(raw) == 0) && ok;
    ok = (::fsync(fileno(raw)) == 0) && ok;
    ok = (std::fclose(raw) == 0) && ok;
    if (ok && std::rename(temporary.c_str(), fileName.c_str()) == 0) return true;
    std::remove(temporary.c_str());
    return false;
}
