#pragma once

#include "platform/Host.h"

#include <system_error>
#include <wx/file.h>
#include <wx/string.h>

namespace qv {

// Opens the file at `path` (a native path) for reading into `file`, only when it is a regular
// file once links are followed (on Windows: a disk file, opened so that others may still read,
// write or delete it). Nothing blocks on the way: a FIFO or device that has taken the place of a
// listed file, or a device name such as NUL or CON, is refused, not waited on or read for ever.
// False, with the reason in `error` (a system error, FileError::IsFolder or FileError::NotAFile),
// when the file cannot be opened or is no regular file; nothing is logged.
bool openRegularFile(const wxString& path, wxFile& file, std::error_code& error);

} // namespace qv
