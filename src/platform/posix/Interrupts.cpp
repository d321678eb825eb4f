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
    struct sigaction action {};
    action.sa_handler = noteInterrupt;
    sigemptyset(&action.sa_mask);
    // The handler goes with the first signal: a second one ends the process.
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    for (const int signalNumber : {SIGINT, SIGTERM}) {
        // A signal the caller ignores (a job a shell started in the background does not take
        // the terminal's Ctrl-C) stays ignored.
        struct sigaction previous {};
        if (sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN) {
            sigaction(signalNumber, &action, nullptr);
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
