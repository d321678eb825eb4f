#pragma once

#include <cstddef>
#include <functional>
#include <wx/string.h>

namespace qv {

// Takes the next piece of a file's new content; false when it could not be written.
using ContentWriter = std::function<bool(const char* data, std::size_t length)>;

// Makes the bytes that `produce` hands to the writer it is given the whole content of the file
// at `path`, without ever exposing a partial file: they go to a new hidden file in the same
// folder, which is renamed over `path` only once it is completely written and closed, and
// synced when it replaces something. `produce` returns false when it could not hand over all of
// them. Returns false, leaving any existing file at `path` exactly as it was and no temporary
// file behind, when anything fails, and when `path` names a read-only file or something other
// than a file or a symlink. On Linux a new file gets 0666 less the umask, a replaced file keeps
// its mode, and a symlink at `path` is replaced, not followed; on Windows the read-only
// attribute refuses, and a replaced file keeps its attributes.
bool replaceFileContents(const wxString& path,
                         const std::function<bool(const ContentWriter& write)>& produce);

} // namespace qv
