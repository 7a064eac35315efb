// Timing whole processes for the reader benchmarks: the reader process started as the
// application starts it (OMP_THREAD_LIMIT=1, the file's path on standard input) and a
// command-line tool to compare it with, each timed from spawn to exit with its peak
// resident memory (spawned, not forked, so the figure is the child's own).
// HM_BENCH_READER names another reader to measure (an older build).
#pragma once

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace hushmark::bench {

inline std::filesystem::path reader()
{
    const char* chosen = std::getenv("HM_BENCH_READER");
    return chosen && *chosen ? std::filesystem::path(chosen) : std::filesystem::path(HM_READER_BINARY);
}

struct ProcessRun {
    double milliseconds = 0;
    double peakRssMb = 0;
    bool ok = false;
};

// Runs `argv` with `input` on standard input and standard output discarded.
inline ProcessRun runProcess(const std::vector<std::string>& argv, const std::string& input)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        if (!std::string(*variable).starts_with("OMP_THREAD_LIMIT=")) environment.emplace_back(*variable);
    environment.emplace_back("OMP_THREAD_LIMIT=1");
    std::vector<char*> envp, args;
    for (std::string& variable : environment) envp.push_back(variable.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = argv;
    for (std::string& argument : arguments) args.push_back(argument.data());
    args.push_back(nullptr);

    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[0]);
    if (spawned != 0) {
        ::close(pipe[1]);
        return {};
    }
    [[maybe_unused]] const ssize_t written = ::write(pipe[1], input.data(), input.size());
    ::close(pipe[1]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(end - start).count(), double(usage.ru_maxrss) / 1024,
            WIFEXITED(status) && WEXITSTATUS(status) == 0};
}

inline double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace hushmark::bench
