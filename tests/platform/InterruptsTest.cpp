// After the first interrupt, nothing that waits is started again: a read that waits for ever (a
// file system that does not answer) ends with it.
#include "platform/Interrupts.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qv::test {
namespace {

// Whether the process `pid` is waiting in the system call `number`.
bool waitsIn(pid_t pid, long number) {
    std::ifstream syscall("/proc/" + std::to_string(pid) + "/syscall");
    long current = -1;
    return static_cast<bool>(syscall >> current) && current == number;
}

TEST(Interrupts, FirstSignalEndsAReadThatWaits) {
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signalNumber);
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // A test that fails, and ends, leaves no reader waiting behind.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            catchInterrupts();
            char byte = 0;
            // Nothing is ever written: only the signal can end the read.
            const ssize_t read = ::read(fds[0], &byte, 1);
            ::_exit(read < 0 && errno == EINTR && interruptRequested() ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        bool waiting = false;
        for (int i = 0; i < 60000 && !waiting; ++i) {
            waiting = waitsIn(pid, SYS_read);
            if (!waiting) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_TRUE(waiting) << "the child never waited in its read";
        ::kill(pid, signalNumber);
        int status = 0;
        bool ended = false;
        for (int i = 0; i < 60000 && !ended; ++i) {
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
            if (!ended) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
        EXPECT_TRUE(ended) << "the read was started again after the signal";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ::close(fds[0]);
        ::close(fds[1]);
    }
}

} // namespace
} // namespace qv::test
