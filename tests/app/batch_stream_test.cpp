// Batch mode as a stream: lines run as they arrive, memory stays flat on long input,
// over-long lines are refused, and failures of any kind give exit status 1.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <thread>
#include <tuple>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(__SANITIZE_ADDRESS__)
// Address-sanitized builds use much more resident memory, so the peak-memory checks below run only
// when this is false.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The program running with pipes on its standard input and output.
class Child {
public:
    // If a pipe cannot be made, no process starts and the descriptors stay -1.
    explicit Child(const std::vector<std::string>& arguments, const fs::path& folder) {
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        pid_ = ::fork();
        // In the child, the pipe ends become standard input and output and standard error goes to
        // /dev/null, so tests see only standard output.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            // The child must close its copy of in[1]; otherwise its standard input would never
            // reach end of file after the parent closes the write end.
            for (int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
            // Relative file names in commands resolve inside folder; a failed chdir or execv ends
            // the child with status 127.
            if (::chdir(folder.c_str()) != 0) ::_exit(127);
            // argv[0] is the binary's own path.
            std::vector<char*> argv{const_cast<char*>(SPRITEFOLD_BINARY)};
            for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(SPRITEFOLD_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        // The parent keeps only the input's write end and the output's read end; closing out[1]
        // above lets reads see end of file once the program exits.
        input_ = in[1];
        output_ = out[0];
    }
    // Closing input first lets a running program see end of file; a child never waited for is
    // killed and reaped, so a failed assertion leaves no process behind.
    ~Child() {
        closeInput();
        if (output_ >= 0) ::close(output_);
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            // Loops because a pipe write may take only part of the text; EINTR retries, while any
            // other failure or a zero-byte write returns false.
            const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Whatever output arrives within the timeout (at least one read's worth when any does).
    std::string readSome(int timeoutMs) {
        pollfd ready{output_, POLLIN, 0};
        // A timeout or poll error gives an empty string; one read returns at most 64 KiB, not
        // necessarily everything pending.
        if (::poll(&ready, 1, timeoutMs) <= 0) return {};
        char buffer[65536];
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    // Reads until the end of the output, keeping at most the last `keep` bytes.
    std::string drain(size_t keep) {
        std::string tail;
        char buffer[65536];
        ssize_t n;
        while ((n = ::read(output_, buffer, sizeof buffer)) > 0) {
            tail.append(buffer, static_cast<size_t>(n));
            // Trimming only once the tail passes twice keep makes each erase drop at least keep
            // bytes; e.g. keep 10 with 25 bytes held cuts to the last 10, and keep 0 discards
            // everything read.
            if (tail.size() > 2 * keep) tail.erase(0, tail.size() - keep);
        }
        return tail;
    }
    // Exit status and peak resident memory in KiB.
    std::pair<int, long> wait() {
        int status = 0;
        rusage usage{};
        ::wait4(pid_, &status, 0, &usage);
        waited_ = true;
        // ru_maxrss is in KiB on Linux; a program ended by a signal gives status -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool waited_ = false;
};

class BatchStream : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "spritefold-stream-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs to the end with the given input; returns status and all output.
    std::pair<int, std::string> run(const std::vector<std::string>& arguments, const std::string& input = "") {
        Child child(arguments, dir);
        // All input is written before any output is read, so run suits only input and output small
        // enough for the pipe buffers; the large tests read on a thread instead.
        child.write(input);
        child.closeInput();
        // 1 GiB keeps the whole output in practice.
        std::string out = child.drain(1u << 30);
        return {child.wait().first, out};
    }

    fs::path dir;
};

// Each command's output is framed by an echo of its line between ==> and <== and by blank lines.
const std::string kVersionOutput = "\n==> version <==\n\nthe spritefold.\nversion 3.05.\ncobalt edition.\n\n";

TEST_F(BatchStream, LinesRunAsTheyArriveAndMemoryStaysFlat) {
    Child child({"--batch", "-"}, dir);
    ASSERT_TRUE(child.write("version\n"));
    // The first line's output comes while the input is still open.
    std::string first;
    // Up to 100 polls of 100 ms, so the first output must arrive within about 10 seconds while
    // standard input is still open; it cannot if lines wait for end of input.
    for (int i = 0; i < 100 && first.size() < kVersionOutput.size(); ++i) first += child.readSome(100);
    EXPECT_EQ(first, kVersionOutput);

    // 100,000 more lines, read concurrently so neither pipe fills up.
    std::string tail;
    // The reader keeps between one and two copies' worth of the last output, so the test's own
    // memory stays small too.
    std::thread reader([&] { tail = child.drain(kVersionOutput.size()); });
    std::string block;
    for (int i = 0; i < 1000; ++i) block += "version\n";
    // 100 blocks of 1000 lines give 100,000 more commands, about 800 KB of input.
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(child.write(block));
    child.closeInput();
    reader.join();
    const auto [status, peakKiB] = child.wait();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(tail.substr(tail.size() - kVersionOutput.size()), kVersionOutput);
    if (!kSanitized) {
        // 32 * 1024 KiB is 32 MiB.
        EXPECT_LT(peakKiB, 32 * 1024) << "peak resident memory in KiB";
    }
}

TEST_F(BatchStream, AnOverlongLineIsRefusedByNumberAndTheRunGoesOn) {
    // 8 + 65536 = 65544 bytes, past the 64 KiB line limit.
    const std::string longLine = "version " + std::string(64 * 1024, 'x');
    const std::string input = "version\n" + longLine + "\nversion\n";
    auto [status, out] = run({"--batch", "-"}, input);
    EXPECT_EQ(status, 1);
    // The refused line adds nothing to standard output, and the line after it still runs.
    EXPECT_EQ(out, kVersionOutput + kVersionOutput);

    // A line of exactly 64 KiB (here with a carriage return after it) still runs.
    const std::string fits = "// " + std::string(64 * 1024 - 3, 'c');
    std::tie(status, out) = run({"--batch", "-"}, fits + "\r\nversion\n");
    EXPECT_EQ(status, 0);
    // Only the tail is compared because the long comment line's echo comes first.
    EXPECT_EQ(out.substr(out.size() - kVersionOutput.size()), kVersionOutput);

    std::tie(status, out) = run({"--stop-on-error", "--batch", "-"}, input);
    EXPECT_EQ(status, 1);
    // With --stop-on-error nothing runs after the refused line.
    EXPECT_EQ(out, kVersionOutput);
}

TEST_F(BatchStream, EndlessInputWithoutLineFeedsIsReadInFlatMemory) {
    // 8 MiB of zero bytes: one enormous line, refused without being kept.
    Child child({"--batch", "-"}, dir);
    // drain(0) throws away all output, but it must still be read so the program never blocks on a
    // full pipe.
    std::thread reader([&] { child.drain(0); });
    // Eight 1 MiB writes of NUL bytes with no line feed make a single 8 MiB line.
    const std::string zeros(1u << 20, '\0');
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(child.write(zeros));
    child.closeInput();
    reader.join();
    const auto [status, peakKiB] = child.wait();
    EXPECT_EQ(status, 1);
    if (!kSanitized) {
        EXPECT_LT(peakKiB, 32 * 1024);
    }
}

TEST_F(BatchStream, FailedSavesAndRefusedInputFailTheRun) {
    // nowhere does not exist in the fresh temporary folder, so the save fails.
    auto [status, out] = run({"-c", "create_mappings_s1", "-c", "save_mappings_s1 nowhere/x.smp", "-c", "version"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("cannot write in folder nowhere"), std::string::npos);
    EXPECT_NE(out.find("cobalt edition."), std::string::npos);  // later lines still run

    std::tie(status, out) = run({"--stop-on-error", "-c", "load_mappings_s2 missing.smp", "-c", "version"});
    EXPECT_EQ(status, 1);
    // The error goes to standard output inside the command's frame, and version never runs.
    EXPECT_EQ(out, "\n==> load_mappings_s2 missing.smp <==\n\nerror:\nmissing.smp: no such file or directory.\n\n");

    std::tie(status, out) = run({"-c", "create_mappings_s3", "-c", "save_mappings ok.smp"});
    // The save succeeds, so no earlier failure carries over and the status is 0.
    EXPECT_EQ(status, 0);
}

TEST_F(BatchStream, WithStrictAWarningFailsTheRun) {
    // Converting S1 mappings whose piece reaches past S1's x byte: a lossy save, with a warning.
    const std::vector<std::string> lines = {"-c", "create_mappings_s3", "-c", "edit", "-c", "save_mappings_s1 out.smp"};
    // Without --strict the warning alone leaves status 0.
    auto [status, out] = run(lines);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("warning:\nconverting into sonic 1 mappings\nformat!\n\n"), std::string::npos);
    std::vector<std::string> strict = lines;
    strict.insert(strict.begin(), "--strict");
    std::tie(status, out) = run(strict);
    EXPECT_EQ(status, 1);
    strict.push_back("-c");
    strict.push_back("version");
    // Options go in front of the -c pairs; version comes last to show whether the run went on.
    strict.insert(strict.begin(), "--stop-on-error");
    std::tie(status, out) = run(strict);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.find("cobalt edition."), std::string::npos);  // the run ended at the warning
}

TEST_F(BatchStream, AFullStandardOutputFailsTheRun) {
    for (const char* arguments : {" -c version", " --version"}) {
        // /dev/full fails every write, so both the command path and the --version path must report
        // the lost output by exiting 1.
        const std::string command = std::string(SPRITEFOLD_BINARY) + arguments + " >/dev/full 2>/dev/null";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1) << arguments;
    }
}

TEST_F(BatchStream, AScreenshotCanGoToStandardOutput) {
    auto [status, out] = run({"-c", "screenshot /dev/stdout"});
    EXPECT_EQ(status, 0);
    const std::string echo = "\n==> screenshot /dev/stdout <==\n\n";
    ASSERT_EQ(out.rfind(echo, 0), 0u);
    // A 54-byte header plus 256 four-byte palette entries is 1078 bytes, then 320 x 240 one-byte
    // pixels: 77,878 bytes in all.
    const size_t bitmapSize = 1078 + 320 * 240;
    ASSERT_GE(out.size(), echo.size() + bitmapSize);
    EXPECT_EQ(out.substr(echo.size(), 2), "BM");
    // The success message must follow the bitmap directly, so the bitmap is exactly bitmapSize
    // bytes long.
    EXPECT_EQ(out.substr(echo.size() + bitmapSize), "\nscreenshot successfully saved into /dev/stdout.\n\n");
}

}  // namespace
