#pragma once
// Runs a program of the build as a whole process and collects its exit
// status, standard output and standard error.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quorvale::testing {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// How the child's standard output is connected.
struct OutputTarget {
    std::optional<std::string> file;   // open this file for writing instead of a pipe
    bool closeAfterFirstRead = false;  // read once from the pipe, then close it
    // A pseudo-terminal in raw mode, so that the bytes arrive as written (no
    // LF turned into CR LF).
    bool terminal = false;
};

inline void readAvailable(int& descriptor, std::string& into) {
    char buffer[4096];
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got > 0) {
        into.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
        ::close(descriptor);
        descriptor = -1;
    }
}

// `afterFirstRead`, when given, is called once, when the first output has
// been read from the pipe. Standard input is this process's own unless
// `input` names a file to read it from.
inline Outcome runProgram(const std::string& program, const std::vector<std::string>& arguments,
                          const OutputTarget& target = {}, const std::function<void()>& afterFirstRead = {},
                          const std::optional<std::string>& input = std::nullopt) {
    int outPipe[2];
    int errPipe[2];
    EXPECT_EQ(::pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(errPipe, O_CLOEXEC), 0);
    if (target.terminal) {
        // The terminal's two ends stand in for the pipe's.
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        EXPECT_EQ(::openpty(&outPipe[0], &outPipe[1], nullptr, nullptr, nullptr), 0);
        termios mode{};
        ::tcgetattr(outPipe[1], &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(outPipe[1], TCSANOW, &mode);
        ::fcntl(outPipe[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(outPipe[1], F_SETFD, FD_CLOEXEC);
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (target.file) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, target.file->c_str(), O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
    if (input) {
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input->c_str(), O_RDONLY, 0);
    }

    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);

    // A cache folder of the run's own unless the test chose one: no run reads
    // what another left, none writes into the home folder.
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    std::string ownCache;
    if (std::getenv("XDG_CACHE_HOME") == nullptr) {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/quorvale-cache.XXXXXX";
        ownCache = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        environment.push_back("XDG_CACHE_HOME=" + ownCache);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    struct RemovedAtEnd {
        const std::string& folder;
        ~RemovedAtEnd() {
            if (!folder.empty()) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        }
    } removed{ownCache};

    pid_t child = -1;
    const int spawned = ::posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    Outcome outcome;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return outcome;
    }

    int outRead = outPipe[0];
    int errRead = errPipe[0];
    bool calledAfterFirstRead = false;
    if (target.closeAfterFirstRead) {
        readAvailable(outRead, outcome.out);
        if (outRead >= 0) {
            ::close(outRead);
            outRead = -1;
        }
    }
    while (outRead >= 0 || errRead >= 0) {
        pollfd watched[2] = {{outRead, POLLIN, 0}, {errRead, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            continue;
        }
        if (outRead >= 0 && watched[0].revents != 0) {
            readAvailable(outRead, outcome.out);
            if (afterFirstRead && !calledAfterFirstRead) {
                calledAfterFirstRead = true;
                afterFirstRead();
            }
        }
        if (errRead >= 0 && watched[1].revents != 0) {
            readAvailable(errRead, outcome.err);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return outcome;
}

}  // namespace quorvale::testing
