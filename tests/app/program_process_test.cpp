// The real program as a process: a batch run maps no window library, and with no arguments
// the program hands over to the window program beside its own file and to no other.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A child process with its standard input, output and error on pipes.
class Process {
public:
    // Runs `program` with `arguments` in `folder` (the current one when empty), with PATH
    // set to `path` when that is not empty.
    Process(const std::string& program, const std::vector<std::string>& arguments, const fs::path& folder = {},
            const std::string& path = {}) {
        int in[2], out[2], err[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            if (!path.empty()) ::setenv("PATH", path.c_str(), 1);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        input_ = in[1];
        output_ = out[0];
        errors_ = err[0];
    }
    ~Process() {
        closeInput();
        if (output_ >= 0) ::close(output_);
        if (errors_ >= 0) ::close(errors_);
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }

    void write(const std::string& text) {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(input_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<size_t>(n);
        }
    }
    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }

    // Standard output read so far, read on until it holds `wanted`, the output ends or ten
    // seconds pass without a byte.
    std::string readUntil(const std::string& wanted) {
        while (out_.find(wanted) == std::string::npos && readSome(output_, out_)) {
        }
        return out_;
    }

    // Closes the input and waits for the end; the exit status, or -1 when the process did
    // not exit normally or was still running with its output open after ten idle seconds
    // (it is killed then, so a program that hangs fails the test instead of stopping it).
    int wait() {
        closeInput();
        while (readSome(output_, out_)) {
        }
        while (readSome(errors_, err_)) {
        }
        if (output_ >= 0 || errors_ >= 0) ::kill(pid_, SIGKILL);
        int raw = 0;
        if (::waitpid(pid_, &raw, 0) != pid_) return -1;
        waited_ = true;
        return WIFEXITED(raw) && output_ < 0 && errors_ < 0 ? WEXITSTATUS(raw) : -1;
    }
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    // Appends what the pipe has within ten seconds. False when nothing came: at the end of
    // the output (the pipe is closed then and fd set to -1) or on the timeout.
    static bool readSome(int& fd, std::string& into) {
        if (fd < 0) return false;
        pollfd ready{fd, POLLIN, 0};
        int polled;
        while ((polled = ::poll(&ready, 1, 10000)) < 0 && errno == EINTR) {
        }
        if (polled <= 0) return false;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
        }
        if (n <= 0) {
            ::close(fd);
            fd = -1;
            return false;
        }
        into.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    bool waited_ = false;
    std::string out_;
    std::string err_;
};

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A shell script that says who it is and how many arguments it got, and exits with 7.
void writeScript(const fs::path& file, const std::string& name) {
    std::ofstream(file) << "#!/bin/sh\nprintf '" << name << " %s %s\\n' \"$0\" \"$#\"\nexit 7\n";
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

class ProgramProcess : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = fs::temp_directory_path() / ("spritefold_process_" + std::to_string(::getpid()) + "_" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A copy of the program in dir/bin, where no real window program stands beside it.
    fs::path copyProgram() {
        fs::create_directories(dir / "bin");
        const fs::path copy = dir / "bin" / "spritefold";
        fs::copy_file(SPRITEFOLD_BINARY, copy);
        return copy;
    }
};

TEST_F(ProgramProcess, BatchRunMapsNoWindowLibrary) {
    Process run(SPRITEFOLD_BINARY, {"--batch", "-"});
    ASSERT_GT(run.pid(), 0);
    run.write("version\n");
    // With the line's output back the editor has started; the run now waits for more input.
    ASSERT_NE(run.readUntil("cobalt edition.\n").find("cobalt edition.\n"), std::string::npos) << run.out();
    const std::string maps = readText("/proc/" + std::to_string(run.pid()) + "/maps");
    EXPECT_EQ(run.wait(), 0) << run.err();

    // The mappings were read while the program ran: its own file and the C library are there.
    EXPECT_NE(maps.find(fs::canonical(SPRITEFOLD_BINARY).string()), std::string::npos) << maps;
    EXPECT_NE(maps.find("/libc.so"), std::string::npos) << maps;
    // Every mapped file of SDL or of the window and sound systems it loads.
    std::string windowLibraries;
    std::istringstream lines(maps);
    for (std::string line; std::getline(lines, line);) {
        for (const char* library : {"libSDL2", "libX11", "libxcb", "libwayland", "libpulse", "libasound", "libdecor"}) {
            if (line.find(library) != std::string::npos) windowLibraries += line + "\n";
        }
    }
    EXPECT_EQ(windowLibraries, "");
}

// Decoys stand in the working folder, on PATH and beside a symlink to the program; only the
// one beside the program's own file may run, with no arguments, and its status is ours.
TEST_F(ProgramProcess, NoArgumentsRunOnlyTheWindowProgramBesideTheProgramsFile) {
    const fs::path program = copyProgram();
    writeScript(dir / "bin" / "spritefold-window", "beside");
    fs::create_directories(dir / "link");
    fs::create_symlink(program, dir / "link" / "spritefold");
    writeScript(dir / "link" / "spritefold-window", "link");
    fs::create_directories(dir / "work");
    writeScript(dir / "work" / "spritefold-window", "work");
    fs::create_directories(dir / "path");
    writeScript(dir / "path" / "spritefold-window", "path");

    const char* systemPath = std::getenv("PATH");
    Process run((dir / "link" / "spritefold").string(), {}, dir / "work",
                (dir / "path").string() + ":" + (systemPath ? systemPath : "/usr/bin:/bin"));
    const int status = run.wait();
#ifdef SPRITEFOLD_HAVE_WINDOW
    EXPECT_EQ(status, 7) << run.err();
    EXPECT_EQ(run.out(), "beside " + (dir / "bin" / "spritefold-window").string() + " 0\n");
    EXPECT_EQ(run.err(), "");
#else
    EXPECT_EQ(status, 2);
    EXPECT_EQ(run.out(), "");
    EXPECT_EQ(run.err(), "spritefold: this build has no window platform; use --batch or -c.\n");
#endif
}

TEST_F(ProgramProcess, MissingWindowProgramIsReported) {
    const fs::path program = copyProgram();
    Process run(program.string(), {}, dir);
    EXPECT_EQ(run.wait(), 2);
    EXPECT_EQ(run.out(), "");
#ifdef SPRITEFOLD_HAVE_WINDOW
    EXPECT_EQ(run.err(), "spritefold: cannot start the window program '" + (dir / "bin" / "spritefold-window").string() +
                             "': No such file or directory\n");
#else
    EXPECT_EQ(run.err(), "spritefold: this build has no window platform; use --batch or -c.\n");
#endif
}

}  // namespace
