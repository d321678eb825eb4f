#pragma once

#include <string>
#include <wx/string.h>

namespace qv {

// Makes `bytes` the whole content of the file at `path` without ever exposing a partial file:
// the bytes go to a new hidden file in the same folder, which is renamed over `path` only once
// it is completely written, synced and closed. Returns false, leaving any existing file at
// `path` exactly as it was and no temporary file behind, when anything fails, and when `path`
// names a read-only file or something other than a file or a symlink. A new file gets 0666 less
// the umask, a replaced file keeps its mode, and a symlink at `path` is replaced, not followed.
bool replaceFileContents(const wxString& path, const std::string& bytes);

} // namespace qv
