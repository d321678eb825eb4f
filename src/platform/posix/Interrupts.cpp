#include "platform/Interrupts.h"

#include <atomic>
#include <csignal>

namespace qv {

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void noteInterrupt(int) {
    interrupted.store(true);
}

} // namespace

void catchInterrupts() {
    // The handler goes with the first SIGINT, SIGTERM or SIGHUP: a second one ends the process.
    // Nothing the first one cut short is started again, so that a read or an open that waits
    // (a file system that does not answer) ends with it; the lines the run writes are written
    // whole all the same (writeText).
    const struct {
        int number;
        int flags;
    } signals[] = {
        {SIGINT, static_cast<int>(SA_RESETHAND)},
        {SIGTERM, static_cast<int>(SA_RESETHAND)},
        {SIGHUP, static_cast<int>(SA_RESETHAND)},
        // A reader that went away (`| head -1`) and a file-size limit end the run too, but
        // stay caught: each further write then fails, with EPIPE or EFBIG, instead of ending
        // the process where it stands.
        {SIGPIPE, static_cast<int>(SA_RESTART)},
        {SIGXFSZ, static_cast<int>(SA_RESTART)},
    };
    for (const auto& caught : signals) {
        struct sigaction action {};
        action.sa_handler = noteInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = caught.flags;
        // A signal the caller ignores (a job a shell started in the background does not take
        // the terminal's Ctrl-C) stays ignored.
        struct sigaction previous {};
        if (sigaction(caught.number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(caught.number, &action, nullptr);
        }
    }
}

bool interruptRequested() {
    return interrupted.load(std::memory_order_relaxed);
}

int interruptedExitStatus() {
    return 128 + SIGINT;
}

} // namespace qv
