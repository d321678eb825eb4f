#pragma once

namespace qv {

// Ctrl-C and its kin (SIGINT, SIGTERM and SIGHUP on Linux, and SIGPIPE and SIGXFSZ, which a
// closed reader of the output and a file-size limit send; Ctrl-C and Ctrl-Break on Windows) do
// not end the process where it stands: they are noted, the output being written is abandoned at
// its next piece (its old file kept, its temporary file gone), and the run stops before the next
// file. A second SIGINT, SIGTERM or SIGHUP on Linux ends the process at once, as usual; a signal
// that the process was started ignoring stays ignored.
void catchInterrupts();

// Whether an interrupt has come since catchInterrupts.
bool interruptRequested();

// The exit status of an interrupted run: 128 + SIGINT on Linux, as shells report it; 1 on
// Windows, where a program ended by Ctrl-C exits with a failure of its own.
int interruptedExitStatus();

} // namespace qv
