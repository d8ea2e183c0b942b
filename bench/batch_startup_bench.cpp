// What one batch process costs, the way build scripts run the program once per file:
// start the built `spritefold`, let it run, wait for its end. The counters are the child's
// own CPU time (user and system, from wait4), the time the iteration reports is the wall
// time from start to end. `-c version` starts the editor and runs one console line;
// `--version` prints and exits before the editor starts, the floor under any batch run.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace {

double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + time.tv_usec / 1e6; }

void runProgram(benchmark::State& state, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), SPRITEFOLD_BINARY);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    double user = 0;
    double system = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the program could not be started");
            break;
        }
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        user += seconds(usage.ru_utime);
        system += seconds(usage.ru_stime);
    }
    posix_spawn_file_actions_destroy(&actions);

    // Milliseconds of the child's CPU per process.
    const auto perProcess = [&state](double total) {
        return benchmark::Counter(total * 1e3 / static_cast<double>(state.iterations() ? state.iterations() : 1));
    };
    state.counters["cpu_ms"] = perProcess(user + system);
    state.counters["user_ms"] = perProcess(user);
    state.counters["sys_ms"] = perProcess(system);
}

void BM_BatchVersionCommand(benchmark::State& state) { runProgram(state, {"-c", "version"}); }
BENCHMARK(BM_BatchVersionCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_VersionOption(benchmark::State& state) { runProgram(state, {"--version"}); }
BENCHMARK(BM_VersionOption)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
