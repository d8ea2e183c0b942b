/*
 * Reads a file the user names, in full, after checking on the opened descriptor that it is a
 * regular file no larger than a limit. Each refusal becomes a message that starts with the file
 * name. describeSize renders sizes for those messages.
 */
#include "common/file_reader.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/posix_file.h"

namespace {

const char* kindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a fifo";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

std::string describeSize(uint64_t bytes) {
    // Sizes round down: 1,572,864 bytes (1.5 MiB) reads "1 MiB", and 1023 bytes stays in bytes.
    if (bytes >= (uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= (uint64_t{1} << 10)) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

Result<std::vector<uint8_t>> readFile(const std::string& fileName, uint64_t limit) {
    if (fileName.empty()) return fail("no file name given");
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
    UniqueFd fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd) return fail(fileName + ": " + errorText(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(fileName + ": " + errorText(errno));
    // Tested on the descriptor, not the name, so the kind checked belongs to the file actually
    // read.
    if (!S_ISREG(info.st_mode)) return fail(fileName + ": is " + kindName(info.st_mode) + ", not a file");
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size > limit) {
        return fail(fileName + " is " + describeSize(size) + "; files over " + describeSize(limit) + " are not read");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
        // A read interrupted by a signal is retried rather than reported as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(fileName + ": " + errorText(errno));
        if (n == 0) break;  // the file shrank while we read it: keep what was there
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}
