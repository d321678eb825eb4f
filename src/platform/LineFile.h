#pragma once

#include "platform/OpenFolder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <wx/string.h>

namespace qv {

// A file the command writes a record into, a line at a time: each line reaches the file with
// one write, so a run that is stopped leaves every line it wrote.
class LineFile {
public:
    LineFile() = default;
    LineFile(const LineFile&) = delete;
    LineFile& operator=(const LineFile&) = delete;
    ~LineFile();

    // Creates the file `entry` names in its open folder: a new file, readable and writable by
    // its owner alone (Linux), which replaces one there on Linux (on Windows the one there is
    // emptied). A symlink there is replaced, not followed; a folder (FileError::IsFolder) and
    // anything else that is no file (FileError::NotAFile: a pipe, a device) are refused, as is
    // what the system refuses. A file there is replaced only when it is empty or begins with
    // `recordStart`, as an earlier record does: anything else there (a script the user named by
    // mistake) is kept, and refused (FileError::NotARecord).
    bool create(const FolderEntry& entry, std::string_view recordStart, std::error_code& error);
    // Appends `line` and a line feed; when that fails, the part written is taken back, so the
    // file ends with the last whole line.
    bool writeLine(const std::string& line, std::error_code& error);

private:
    // A descriptor on Linux, a HANDLE on Windows; -1 while none is open.
    std::intptr_t handle_ = -1;
};

} // namespace qv
