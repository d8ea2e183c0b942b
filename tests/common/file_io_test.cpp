// The file reader and writer against what may stand at a name: symlinks planted or kept,
// permissions, FIFOs, long names, full disks and runs killed in the middle of a save.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/file_reader.h"
#include "common/file_writer.h"

namespace fs = std::filesystem;

namespace {

// Each test gets its own directory, made by mkdtemp under the system temp folder. TearDown first
// adds the owner's permission bits back, so a folder that a test left read-only (0555) can still
// be removed.
class FileIo : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "spritefold-io-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(dir, ignored);
    }

    std::string at(const std::string& name) const { return (dir / name).string(); }
    static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::vector<uint8_t> bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
    // The names are sorted so the comparisons do not depend on directory order.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits. A failed stat leaves the zeroed struct, so the result is 0.
    static mode_t modeOf(const std::string& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 07777;
    }

    fs::path dir;
};

// A new file gets an empty note, and no temporary name is left beside it.
TEST_F(FileIo, ANewFileIsWrittenWholeWithNothingElseLeft) {
    const auto written = writeFile(at("out.smp"), bytes("mappings"));
    ASSERT_TRUE(written) << written.reason();
    EXPECT_EQ(written->note, "");
    EXPECT_EQ(contents(at("out.smp")), "mappings");
    EXPECT_EQ(entries(), std::vector<std::string>{"out.smp"});
}

// Every planted link points at victim. The write must not follow any of them: victim keeps its
// text, and a planted name is still a symlink afterwards.
TEST_F(FileIo, PlantedSymlinksAtTemporaryNamesAreNeverWrittenThrough) {
    put(at("victim"), "precious");
    put(at("out.smp"), "old");
    // The name an older writer used, and names in our own temporary pattern.
    fs::create_symlink(at("victim"), at("out.smp.sftmp" + std::to_string(::getpid())));
    for (const char* name : {".sftmp-aaaaaaaa", ".sftmp-00000000", ".sftmp-"}) fs::create_symlink(at("victim"), at(name));
    ASSERT_TRUE(writeFile(at("out.smp"), bytes("new")));
    EXPECT_EQ(contents(at("victim")), "precious");
    EXPECT_EQ(contents(at("out.smp")), "new");
    EXPECT_TRUE(fs::is_symlink(at(".sftmp-aaaaaaaa")));
}

// Writing through a two-link chain updates the real file, and both links stay symlinks with no
// extra entries left.
TEST_F(FileIo, ASymlinkIsKeptAndItsTargetUpdated) {
    fs::create_directory(dir / "real");
    put(at("real/file.smp"), "old");
    fs::create_symlink("real/file.smp", at("link.smp"));
    fs::create_symlink("link.smp", at("link2.smp"));  // a chain of two
    ASSERT_TRUE(writeFile(at("link2.smp"), bytes("new contents")));
    EXPECT_TRUE(fs::is_symlink(at("link.smp")));
    EXPECT_TRUE(fs::is_symlink(at("link2.smp")));
    EXPECT_EQ(contents(at("real/file.smp")), "new contents");
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.smp", "link2.smp", "real"}));
}

// A 0600 file keeps 0600 after being rewritten. A 0444 file is refused with "is read-only", and
// its contents and mode stay unchanged.
TEST_F(FileIo, PermissionBitsAreKeptAndReadOnlyFilesRefused) {
    put(at("private.smp"), "old");
    fs::permissions(at("private.smp"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(writeFile(at("private.smp"), bytes("new")));
    EXPECT_EQ(modeOf(at("private.smp")), 0600u);

    put(at("locked.smp"), "old");
    fs::permissions(at("locked.smp"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto refused = writeFile(at("locked.smp"), bytes("new"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.reason(), at("locked.smp") + " is read-only");
    EXPECT_EQ(contents(at("locked.smp")), "old");
    EXPECT_EQ(modeOf(at("locked.smp")), 0444u);
}

// With a second hard link the file is written in place and the note says so. A shorter write
// truncates, so b then shows only "x".
TEST_F(FileIo, HardLinksStayJoined) {
    put(at("a.smp"), "old");
    fs::create_hard_link(at("a.smp"), at("b.smp"));
    const auto written = writeFile(at("a.smp"), bytes("new, longer"));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->note, at("a.smp") + " has other hard links; it was written in place to keep them.");
    EXPECT_EQ(contents(at("b.smp")), "new, longer");
    ASSERT_TRUE(writeFile(at("a.smp"), bytes("x")));  // shorter: truncated
    EXPECT_EQ(contents(at("b.smp")), "x");
}

TEST_F(FileIo, FoldersAndMissingFoldersAreRefusedByName) {
    fs::create_directory(dir / "folder");
    const auto folder = writeFile(at("folder"), bytes("x"));
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.reason(), at("folder") + " is a folder");
    const auto missing = writeFile(at("nowhere/x.smp"), bytes("x"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.reason(), "cannot write in folder " + at("nowhere") + ": no such file or directory");
    // An empty path also fails.
    EXPECT_FALSE(writeFile("", bytes("x")));
}

TEST_F(FileIo, AFifoTargetIsWrittenWhereItStands) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    // Nobody reads yet: refused at once instead of waiting.
    const auto unread = writeFile(at("pipe"), bytes("x"));
    ASSERT_FALSE(unread);
    EXPECT_EQ(unread.reason(), at("pipe") + ": no program reads from this fifo");

    // Opening the read end with O_NONBLOCK succeeds even with no writer, so the test does not hang
    // here.
    const int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // A writer of our own keeps the reader from seeing the end before the save opens the FIFO.
    const int keepOpen = ::open(at("pipe").c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(keepOpen, 0);
    std::string received;
    // The drain thread switches the reader back to blocking and reads until end of file. End of
    // file comes only after both keepOpen and writeFile's own descriptor are closed.
    std::thread drain([&] {
        ::fcntl(reader, F_SETFL, 0);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(reader, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<size_t>(n));
    });
    // 100000 bytes cannot fit in the pipe at once, so writeFile must keep writing while drain
    // reads.
    const std::string payload(100000, 'p');  // more than a pipe buffer holds
    const auto written = writeFile(at("pipe"), bytes(payload));
    ::close(keepOpen);
    drain.join();
    ::close(reader);
    ASSERT_TRUE(written) << written.reason();
    EXPECT_EQ(received, payload);
    // The FIFO must still be a FIFO, not replaced by a regular file.
    EXPECT_EQ(fs::status(at("pipe")).type(), fs::file_type::fifo);
}

// readFile names three cases apart: a FIFO, a folder and a missing name.
TEST_F(FileIo, AFifoIsNotReadAndDoesNotBlock) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    const auto read = readFile(at("pipe"));  // would wait for a writer forever if opened plainly
    ASSERT_FALSE(read);
    EXPECT_EQ(read.reason(), at("pipe") + ": is a fifo, not a file");
    fs::create_directory(dir / "folder");
    EXPECT_EQ(readFile(at("folder")).reason(), at("folder") + ": is a folder, not a file");
    EXPECT_EQ(readFile(at("none")).reason(), at("none") + ": no such file or directory");
}

TEST_F(FileIo, TheSizeLimitIsNamed) {
    put(at("big.bin"), std::string(3000, 'b'));
    const auto refused = readFile(at("big.bin"), 2048);
    ASSERT_FALSE(refused);
    // The reason gives sizes in whole KiB, so 3000 bytes reads as 2 KiB. A limit equal to the size
    // (3000) is accepted.
    EXPECT_EQ(refused.reason(), at("big.bin") + " is 2 KiB; files over 2 KiB are not read");
    const auto accepted = readFile(at("big.bin"), 3000);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->size(), 3000u);
}

TEST_F(FileIo, ANameOf255BytesSaves) {
    // 255 bytes is a full-length name, so a temporary name made by adding to it could not be
    // created.
    const std::string name(255, 'n');
    ASSERT_TRUE(writeFile(at(name), bytes("long"))) << "temporary names must stay short";
    EXPECT_EQ(contents(at(name)), "long");
    EXPECT_EQ(entries(), std::vector<std::string>{name});
}

TEST_F(FileIo, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
    put(at("old.smp"), "old");
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // SIGXFSZ is ignored so that going past the size limit gives writeFile an error instead of
    // ending the process. A current limit of 0 makes any write that grows a file fail.
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = previous;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
    const auto written = writeFile(at("old.smp"), bytes("new"));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, handler);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.reason(), at("old.smp") + ": file too large");
    EXPECT_EQ(contents(at("old.smp")), "old");
    EXPECT_EQ(entries(), std::vector<std::string>{"old.smp"});
}

TEST_F(FileIo, ARunKilledWhileSavingLeavesTheTargetWholeAndTheNextSaveSweeps) {
    put(at("art.tlp"), "the good old file");
    // 256 MiB keeps the child writing long enough to be seen.
    const std::vector<uint8_t> large(256u << 20, 0x5A);  // long enough to be caught writing
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        writeFile(at("art.tlp"), large);
        ::_exit(0);
    }
    // Wait until the child's temporary file has data in it, then kill it mid-write.
    bool caught = false;
    // Polls up to 20000 times, about 100 µs apart, for a TEMPORARY_FILE_PREFIX name that already
    // has data.
    for (int i = 0; i < 20000 && !caught; ++i) {
        for (const auto& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            std::error_code ignored;
            if (name.rfind(TEMPORARY_FILE_PREFIX, 0) == 0 && fs::file_size(entry.path(), ignored) > 0) caught = true;
        }
        if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(caught) << "the child finished before it could be killed";
    ASSERT_TRUE(WIFSIGNALED(status));

    EXPECT_EQ(contents(at("art.tlp")), "the good old file");
    // The killed run's temporary file is the second entry. A later save of a different file in the
    // same folder must remove it.
    EXPECT_EQ(entries().size(), 2u) << "the killed run's temporary file is still there";
    ASSERT_TRUE(writeFile(at("other.smp"), bytes("next save")));
    EXPECT_EQ(entries(), (std::vector<std::string>{"art.tlp", "other.smp"}));
}

// A file the user may write in a folder the user may not: written in place, with a note.
// Root passes every folder permission, so as root the check runs in a child as "nobody".
TEST_F(FileIo, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    put(at("file.smp"), "old");
    const bool root = ::geteuid() == 0;
    if (root) {
        // As root, ownership of the folder and file goes to the account the child switches to, so
        // the child's checks use ordinary permissions.
        ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(at("file.smp").c_str(), 65534, 65534), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit codes: 3 means dropping privileges failed, 1 means the write was refused, 2 means
        // it was written without the expected note, and 0 means success.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
        ::chmod(dir.c_str(), 0555);
        const auto written = writeFile(at("file.smp"), bytes("new"));
        const bool noted = written && written->note == "the folder is read-only; " + at("file.smp") + " was written in place.";
        ::_exit(written ? (noted ? 0 : 2) : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(contents(at("file.smp")), "new");
    EXPECT_EQ(entries(), std::vector<std::string>{"file.smp"});
}

}  // namespace
