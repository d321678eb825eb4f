#pragma once

#include <cstddef>
#include <cstdio>
#include <system_error>
#include <wx/file.h>

namespace qv {

// Standard input read as a file, and bytes written to standard output as they are.

// Opens into `file` an unnamed file for reading and writing, gone once it is closed, also when
// the process is killed (Linux: O_TMPFILE in $TMPDIR or /tmp, else tmpfile(); Windows: a file of
// the temporary folder the system deletes when it is closed). False, with the reason in `error`.
bool openScratchFile(wxFile& file, std::error_code& error);

// Opens into `file` a regular file that holds what standard input gives from where it stands,
// which the reader may read at any offset and more than once: standard input itself when it is a
// regular file read from its start (Linux), else a scratch file it is copied into, a piece at a
// time, whatever its size. An interrupt ends the copying (std::errc::interrupted). False, with
// the reason in `error`.
bool openStandardInput(wxFile& file, std::error_code& error);

// Writes `size` bytes to `out`, after what `out` holds, exactly as they are (on Windows no CR is
// added before a LF, also on a console). False, with the reason in `error`, when they could not
// all be written.
bool writeRawBytes(std::FILE* out, const char* data, std::size_t size, std::error_code& error);

} // namespace qv
