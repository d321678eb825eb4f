#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <system_error>
#include <wx/string.h>

namespace qv {

// What tells one file from another on the system, whatever path names it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// A folder held open while its files are read and written. Its files are reached through it,
// never by looking the folder's path up again: a folder renamed, or replaced by a link, after it
// was listed cannot send a read or a write anywhere else.
// Linux: an open descriptor; files are opened and renamed relative to it. Windows: a handle
// that does not let the folder be renamed or deleted while it is held, so its path keeps naming
// it; files are reached by that path (the Windows API has no calls relative to a folder).
class OpenFolder {
public:
    // Opens the folder at `path`, a native path; an empty path is the root (of the current drive
    // on Windows). A link the user named is followed. Null, with the reason in `error`, when it
    // cannot be opened.
    static std::shared_ptr<const OpenFolder> open(const wxString& path, std::error_code& error);

    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    ~OpenFolder();

    // Opens the subfolder `name`, never through a link (Windows: a junction or any other
    // reparse point): one that has become a link since it was listed is refused.
    std::shared_ptr<const OpenFolder> openSubfolder(const wxString& name,
                                                    std::error_code& error) const;

    // The path it was opened by, as named; a listed name is appended to `prefix()`.
    const wxString& path() const { return path_; }
    // The path and the native separator.
    const wxString& prefix() const { return prefix_; }
    const FileIdentity& identity() const { return identity_; }
    // The system's handle: a descriptor on Linux, a HANDLE on Windows.
    std::intptr_t handle() const { return handle_; }

private:
    OpenFolder(const wxString& path, std::intptr_t handle, const FileIdentity& identity);
    // Takes `handle` over (closing it on failure) and learns the folder's identity from it.
    static std::shared_ptr<const OpenFolder> adopt(const wxString& path, std::intptr_t handle,
                                                   std::error_code& error);

    wxString path_;
    wxString prefix_;
    std::intptr_t handle_;
    FileIdentity identity_;
};

// A file as a run reaches it: its folder, held open, and its name there; `path` names it in
// the lines the user reads.
struct FolderEntry {
    std::shared_ptr<const OpenFolder> folder;
    wxString name;
    wxString path;
};

// The entry that `path` (a native path) names, its folder opened (a link to it followed);
// false, with the reason in `error`, when the folder cannot be opened. For callers that start
// from a path rather than a listing.
bool entryAt(const wxString& path, FolderEntry& entry, std::error_code& error);

} // namespace qv
