#pragma once

#include "platform/FileInput.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <wx/string.h>

namespace qv {

// Takes the next piece of a file's new content; false when it could not be written.
using ContentWriter = std::function<bool(const char* data, std::size_t length)>;

// The file of the output that a run replaced last, kept under a hidden name so that the next
// output the run replaces can take it over. Freeing a file's blocks can cost far more than
// writing them (on ext4 with online discard, milliseconds a file), so a run that replaces
// thousands of outputs frees one file instead of each of them. The file it still keeps is
// removed when it goes.
class ReplacedFiles {
public:
    ReplacedFiles() = default;
    ReplacedFiles(const ReplacedFiles&) = delete;
    ReplacedFiles& operator=(const ReplacedFiles&) = delete;
    ~ReplacedFiles();

    // The kept file's native path; empty when there is none.
    std::string keptPath;
};

// Makes the bytes that `produce` hands to the writer it is given the whole content of the file
// at `path`, without ever exposing a partial file: they go to a new hidden file in the same
// folder, which is renamed over `path` only once it is completely written and closed. `produce`
// returns false when it could not hand over all of them. Returns false, with the reason in
// `error`, leaving any existing file at `path` exactly as it was and no temporary file behind,
// when anything fails, and when `path` names a read-only file (FileError::ReadOnly), a folder
// (FileError::IsFolder) or something else that is neither a file nor a symlink
// (FileError::NotAFile).
// The file never grants its group or others a read or write permission, or its owner a read
// permission, that `inputAccess` withholds: on Linux a new file gets 0666 less the umask, a
// replaced file keeps its mode, each without those bits. A replaced file also keeps its owner
// and group where the process may give them (root may; for others the file becomes theirs, as
// with any editor). A symlink at `path` is replaced, not followed. On Windows the read-only
// attribute refuses, a replaced file keeps its attributes, and a new one takes its folder's
// permissions, as every new file does.
// With `replaced`, a file that is replaced goes there instead of being freed, and the new
// content goes into the file kept there when nobody but this process can see it; at most one
// hidden file is left in the folder until `replaced` goes (Linux; Windows frees it).
bool replaceFileContents(const wxString& path,
                         const std::function<bool(const ContentWriter& write)>& produce,
                         const FileAccess& inputAccess, std::error_code& error,
                         ReplacedFiles* replaced = nullptr);

// Whether replaceFileContents could put a new file at `path`, found without writing anything:
// false, with the reason in `error`, for a read-only file, a folder or another entry it refuses,
// and on Linux for a folder the process may not create files in (or a read-only file system).
// A dry run tells what a real run would do; a write can still fail for want of space.
bool canReplaceFile(const wxString& path, std::error_code& error);

// What tells one file from another on the system, whatever path names it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// What will tell a file that is not there yet from every other: its folder's identity and its
// name as the file system compares names (letter case ignored on Windows). Two paths will name
// the same new file exactly when their keys are equal.
struct NewFileKey {
    FileIdentity folder;
    wxString name;

    friend bool operator<(const NewFileKey& a, const NewFileKey& b) {
        return a.folder != b.folder ? a.folder < b.folder : a.name < b.name;
    }
};

// The key of the file `path` would name; none when its folder cannot be looked up.
std::optional<NewFileKey> newFileKey(const wxString& path);

// The identity of the entry at `path` itself (a symlink is not followed); none when there is
// nothing there or it cannot be looked up. Two paths name the same file exactly when their
// identities are equal, however the file system compares names (letter case, for instance).
std::optional<FileIdentity> fileIdentity(const wxString& path);

} // namespace qv
