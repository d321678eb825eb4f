#include "platform/Interrupts.h"

#include <atomic>
#include <windows.h>

namespace qv {

namespace {

// The system calls the handler on a thread of its own.
std::atomic<bool> interrupted{false};

BOOL WINAPI noteInterrupt(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        interrupted.store(true);
        return TRUE;
    }
    // Closing the console or logging off: the system ends the process anyway.
    return FALSE;
}

} // namespace

void catchInterrupts() {
    SetConsoleCtrlHandler(noteInterrupt, TRUE);
}

bool interruptRequested() {
    return interrupted.load(std::memory_order_relaxed);
}

int interruptedExitStatus() {
    return 1;
}

} // namespace qv
