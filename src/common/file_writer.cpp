#include "common/file_writer.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/posix_file.h"

namespace {

constexpr int MAX_LINK_DEPTH = 40;

struct Target {
    std::string path;       // the name to write, symlinks of the last component followed
    bool exists = false;
    struct stat info {};
    bool special = false;   // under /dev or /proc: written where it stands, never renamed over
};

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool isSpecialPath(const std::string& path) { return startsWith(path, "/dev/") || startsWith(path, "/proc/"); }

std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows the chain of symlinks that the name itself is, so a link keeps pointing at the
// file we update. Links under /dev and /proc are left to the kernel: /dev/stdout leads to
// names such as "pipe:[1234]" that are no path.
Result<Target> resolveTarget(const std::string& fileName) {
    Target target;
    target.path = fileName;
    for (int depth = 0;; ++depth) {
        target.special = target.special || isSpecialPath(target.path);
        struct stat link {};
        if (::lstat(target.path.c_str(), &link) != 0) {
            if (errno == ENOENT) return target;  // a new file (perhaps a dangling link's target)
            return fail(fileName + ": " + errorText(errno));
        }
        if (!S_ISLNK(link.st_mode) || target.special) break;
        if (depth == MAX_LINK_DEPTH) return fail(fileName + ": too many levels of symbolic links");
        std::array<char, 4096> text{};
        const ssize_t length = ::readlink(target.path.c_str(), text.data(), text.size() - 1);
        if (length < 0) return fail(fileName + ": " + errorText(errno));
        const std::string linked(text.data(), static_cast<size_t>(length));
        target.path = linked.front() == '/' ? linked : folderOf(target.path) + "/" + linked;
    }
    if (::stat(target.path.c_str(), &target.info) != 0) {
        if (errno == ENOENT) return target;
        return fail(fileName + ": " + errorText(errno));
    }
    target.exists = true;
    return target;
}

// Permission bits decide, also for root: a 0444 file is read-only to everybody here, as
// other editors treat it.
bool writableByUser(const Target& target) {
    if (::geteuid() == 0) return (target.info.st_mode & 0222) != 0;
    return ::access(target.path.c_str(), W_OK) == 0;
}

mode_t creationMode() {
    static const mode_t mode = [] {
        const mode_t mask = ::umask(022);
        ::umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

bool writeAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Removes temporary files of runs that were killed: a live save holds a lock on its file.
void sweepStaleTemporaries(int folder) {
    const int listing = ::dup(folder);
    if (listing < 0) return;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(listing), ::closedir);
    if (!dir) {
        ::close(listing);
        return;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (!startsWith(name, TEMPORARY_FILE_PREFIX)) continue;
        UniqueFd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // in use by a running save
        ::unlinkat(folder, name.c_str(), 0);
    }
}

std::string randomSuffix() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 generator{std::random_device{}()};
    std::string text;
    for (int i = 0; i < 8; ++i) text.push_back(letters[generator() % (sizeof letters - 1)]);
    return text;
}

struct Temporary {
    UniqueFd fd;
    std::string name;
};

// Creates and locks a fresh temporary file in the folder. The name is unpredictable and the
// file is created exclusively without following links, so nothing planted in the folder is
// ever written through.
Result<Temporary> createTemporary(int folder, const std::string& folderName, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        Temporary temporary{UniqueFd{}, std::string(TEMPORARY_FILE_PREFIX) + randomSuffix()};
        temporary.fd.reset(::openat(folder, temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    0600));
        if (!temporary.fd) {
            if (errno == EEXIST) continue;
            error = errno;
            return fail("cannot write in folder " + folderName + ": " + errorText(errno));
        }
        ::flock(temporary.fd.get(), LOCK_EX);
        // A sweep by another save may have removed the file between creation and lock.
        struct stat mine {}, named {};
        if (::fstat(temporary.fd.get(), &mine) == 0 &&
            ::fstatat(folder, temporary.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            return temporary;
        }
    }
    error = EEXIST;
    return fail("cannot write in folder " + folderName + ": no free temporary name");
}

// Writes over the file where it stands: devices, FIFOs, /dev/stdout-like names, files with
// other hard links and files in folders we cannot write. Regular files are truncated to the
// new length; devices and FIFOs just receive the bytes.
Result<WriteOutcome> writeInPlace(const std::string& fileName, const Target& target, std::span<const uint8_t> bytes,
                                  std::string note) {
    // Text already printed to standard output goes out before bytes written to it directly.
    std::fflush(nullptr);
    const bool fifo = target.exists && S_ISFIFO(target.info.st_mode);
    const bool regular = target.exists && S_ISREG(target.info.st_mode) && !target.special;
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0) | (regular ? O_NOFOLLOW : 0);
    UniqueFd fd(::open(target.path.c_str(), flags));
    if (!fd) {
        if (fifo && errno == ENXIO) return fail(fileName + ": no program reads from this fifo");
        return fail(fileName + ": " + errorText(errno));
    }
    if (fifo) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
    bool ok = writeAll(fd.get(), bytes);
    if (ok && regular) ok = ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.get()) == 0;
    const int error = errno;
    if (!fd.close() || !ok) return fail(fileName + ": " + errorText(ok ? errno : error));
    return WriteOutcome{std::move(note)};
}

// The usual path: temporary file, flush, rename over the target.
Result<WriteOutcome> replaceAtomically(const std::string& fileName, const Target& target,
                                       std::span<const uint8_t> bytes) {
    const std::string folderName = folderOf(target.path);
    UniqueFd folder(::open(folderName.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return fail("cannot write in folder " + folderName + ": " + errorText(errno));
    sweepStaleTemporaries(folder.get());

    int createError = 0;
    Result<Temporary> temporary = createTemporary(folder.get(), folderName, createError);
    if (!temporary) {
        // A folder we may not write into, holding a file we may write: write the file itself.
        if (target.exists && (createError == EACCES || createError == EPERM)) {
            return writeInPlace(fileName, target, bytes,
                                "the folder is read-only; " + fileName + " was written in place.");
        }
        return fail(temporary.reason());
    }
    const int fd = temporary->fd.get();
    const mode_t mode = target.exists ? (target.info.st_mode & 07777) : creationMode();
    if (target.exists && (target.info.st_uid != ::geteuid() || target.info.st_gid != ::getegid())) {
        [[maybe_unused]] const int ignored = ::fchown(fd, target.info.st_uid, target.info.st_gid);  // root only
    }
    bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    int error = errno;
    // The lock goes with the descriptor only after the rename, so no sweep takes the file.
    if (ok && ::renameat(folder.get(), temporary->name.c_str(), folder.get(), baseOf(target.path).c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlinkat(folder.get(), temporary->name.c_str(), 0);
        return fail(fileName + ": " + errorText(error));
    }
    ::fsync(folder.get());  // the rename itself reaches the disk
    if (!temporary->fd.close()) return fail(fileName + ": " + errorText(errno));
    return WriteOutcome{};
}

}  // namespace

Result<WriteOutcome> writeFile(const std::string& fileName, std::span<const uint8_t> bytes) {
    if (fileName.empty()) return fail("no file name given");
    Result<Target> resolved = resolveTarget(fileName);
    if (!resolved) return fail(resolved.reason());
    const Target& target = *resolved;
    if (target.exists) {
        const mode_t kind = target.info.st_mode;
        if (S_ISDIR(kind)) return fail(fileName + " is a folder");
        if (S_ISBLK(kind)) return fail(fileName + " is a block device; it is not written");
        if (!S_ISREG(kind) || target.special) return writeInPlace(fileName, target, bytes, {});
        if (!writableByUser(target)) return fail(fileName + " is read-only");
        if (target.info.st_nlink > 1) {
            return writeInPlace(fileName, target, bytes,
                                fileName + " has other hard links; it was written in place to keep them.");
        }
    } else if (target.special) {
        return fail(fileName + ": no such file or device");
    }
    return replaceAtomically(fileName, target, bytes);
}
