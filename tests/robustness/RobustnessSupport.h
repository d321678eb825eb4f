#pragma once

#include "support/TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qv::test {

// Whether the tests are built with the address sanitizer, whose shadow memory does not fit a
// limited address space.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// What a folder holds as an older output before a run.
inline const std::string kOldOutput = "an older XML script, kept byte for byte\n";

// Every name in the folder, hidden ones included, sorted.
inline std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Waits until `done` holds, checking every millisecond; false when it still does not hold after
// a minute, far longer than any run of the tests takes.
inline bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        ::usleep(1000);
    }
    return true;
}

// Whether the started binary has ended; it is left to be reaped.
inline bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// A run of the binary that stalls after its first conversion. Its standard output is a pipe of
// one page that the test has filled: after listing and converting the first file, the binary
// blocks on its first result line until finish() reads the pipe. What the test does meanwhile
// happens, without any race, after the listing and before the second file's conversion.
class StalledRun {
public:
    StalledRun(const std::vector<std::string>& args, const std::string& folder) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("cannot create a pipe");
        }
        ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
        ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
        const char filler = '#';
        while (::write(fds[1], &filler, 1) == 1) {
            ++filled_;
        }
        ::fcntl(fds[1], F_SETFL, 0);
        const int errFd = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = startConverter(args, folder, RunOptions{}, fds[1], errFd);
        ::close(fds[1]);
        ::close(errFd);
        readFd_ = fds[0];
    }
    StalledRun(const StalledRun&) = delete;
    StalledRun& operator=(const StalledRun&) = delete;

    // A run the test did not finish (a failed assertion on the way) is killed.
    ~StalledRun() {
        if (pid_ > 0) {
            kill(SIGKILL);
        }
    }

    pid_t pid() const { return pid_; }

    // Goes away without reading, as `| head -1` does once it has its line; the exit code.
    int abandon() {
        ::close(readFd_);
        const int exitCode = waitConverter(pid_);
        pid_ = -1;
        return exitCode;
    }

    // Ends the stalled binary with `signalNumber` and waits for it.
    void kill(int signalNumber) {
        ::kill(pid_, signalNumber);
        ::close(readFd_);
        waitConverter(pid_);
        pid_ = -1;
    }

    // Lets the binary go on and collects what it printed after the filler.
    RunResult finish() {
        std::string all;
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(readFd_, buffer, sizeof buffer);
            if (got > 0) {
                all.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                break;
            }
        }
        ::close(readFd_);
        RunResult result;
        result.exitCode = waitConverter(pid_);
        pid_ = -1;
        result.out = all.substr(std::min(filled_, all.size()));
        result.err = readBytes(errPath_);
        return result;
    }

private:
    TempFolder capture_;
    std::string errPath_ = capture_.file("err");
    std::size_t filled_ = 0;
    pid_t pid_ = -1;
    int readFd_ = -1;
};

inline std::string convertedLine(const std::string& path) {
    return path + " was converted";
}

inline std::string failedLine(const std::string& path) {
    return path + " could NOT be converted";
}

inline mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
}

} // namespace qv::test
