#pragma once

#include "platform/Host.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <system_error>
#include <wx/string.h>

namespace qv {

// Takes the next piece of a file's new content; false when it could not be written.
using ContentWriter = std::function<bool(const char* data, std::size_t length)>;

// Makes the bytes that `produce` hands to the writer it is given the whole content of the file
// at `path`, without ever exposing a partial file: they go to a new hidden file in the same
// folder, which is renamed over `path` only once it is completely written and closed. `produce`
// returns false when it could not hand over all of them. Returns false, with the reason in
// `error`, leaving any existing file at `path` exactly as it was and no temporary file behind,
// when anything fails, and when `path` names a read-only file (FileError::ReadOnly), a folder
// (FileError::IsFolder) or something else that is neither a file nor a symlink
// (FileError::NotAFile).
// On Linux a new file gets 0666 less the umask; a replaced file keeps its mode, and its owner and
// group where the process may give them (root may; for others the file becomes theirs, as with
// any editor). A symlink at `path` is replaced, not followed. On Windows the read-only attribute
// refuses, and a replaced file keeps its attributes.
bool replaceFileContents(const wxString& path,
                         const std::function<bool(const ContentWriter& write)>& produce,
                         std::error_code& error);

// What tells one file from another on the system, whatever path names it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the entry at `path` itself (a symlink is not followed); none when there is
// nothing there or it cannot be looked up. Two paths name the same file exactly when their
// identities are equal, however the file system compares names (letter case, for instance).
std::optional<FileIdentity> fileIdentity(const wxString& path);

} // namespace qv
