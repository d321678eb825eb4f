#pragma once

#include "platform/Host.h"

#include <cstdint>
#include <system_error>
#include <wx/file.h>
#include <wx/string.h>

namespace qv {

// The read and write permission bits (0666 at most) that an input grants its owner, its group
// and others, which its output may not exceed. All of them where the system has no such bits
// (on Windows an output takes its folder's permissions, as every new file does).
struct FileAccess {
    std::uint32_t readWriteBits = 0666;
};

// Opens the file at `path` (a native path) for reading into `file`, only when it is a regular
// file once links are followed (on Windows: a disk file, opened so that others may still read,
// write or delete it), and tells what access the file grants. Nothing blocks on the way: a FIFO
// or device that has taken the place of a listed file, or a device name such as NUL or CON, is
// refused, not waited on or read for ever. False, with the reason in `error` (a system error,
// FileError::IsFolder or FileError::NotAFile), when the file cannot be opened or is no regular
// file; nothing is logged.
bool openRegularFile(const wxString& path, wxFile& file, FileAccess& access,
                     std::error_code& error);

} // namespace qv
