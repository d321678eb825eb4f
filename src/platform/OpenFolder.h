#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <system_error>
#include <utility>
#include <wx/string.h>

namespace qv {

// What tells one file from another on the system, whatever path names it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;

    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

// Where a folder is: its own name and the place of the folder it is in, so that the folders of
// a tree share the beginning of their paths. The paths of a tree N folders deep take memory in
// N, not in N squared; a path is put together when it is asked for.
class FolderPlace {
public:
    // A folder named by a path of its own, as the user gave it.
    explicit FolderPlace(const wxString& path) : name_(path) {}
    // The folder `name` in `parent`.
    FolderPlace(std::shared_ptr<const FolderPlace> parent, const wxString& name)
        : parent_(std::move(parent)), name_(name) {}
    FolderPlace(const FolderPlace&) = delete;
    FolderPlace& operator=(const FolderPlace&) = delete;
    ~FolderPlace();

    // The path: the parent's prefix and the name.
    wxString path() const;
    // The path and the native separator (only the separator for an empty path, the root);
    // forward slashes in a path of its own become backslashes on Windows.
    wxString prefix() const;

private:
    // Let go by the destructor without one destructor running inside another.
    mutable std::shared_ptr<const FolderPlace> parent_;
    wxString name_;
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
    // Opens the subfolder `name` to write outputs in, first making it when `make` and nothing
    // has that name (Linux: mode 0777 less the umask, the runner's own; Windows: with the
    // folder's inherited permissions). As openSubfolder, it never follows a link: a link that
    // has the name is refused with std::errc::too_many_symbolic_link_levels on both systems.
    std::shared_ptr<const OpenFolder> outputSubfolder(const wxString& name, bool make,
                                                      std::error_code& error) const;

    // The path it was opened by, as named; a listed name is appended to `prefix()`.
    wxString path() const { return place_->path(); }
    // The path and the native separator.
    wxString prefix() const { return place_->prefix(); }
    // Where it is, which outlives the open folder for those that only need its path.
    const std::shared_ptr<const FolderPlace>& place() const { return place_; }
    const FileIdentity& identity() const { return identity_; }
    // The system's handle: a descriptor on Linux, a HANDLE on Windows.
    std::intptr_t handle() const { return handle_; }

private:
    OpenFolder(std::shared_ptr<const FolderPlace> place, std::intptr_t handle,
               const FileIdentity& identity)
        : place_(std::move(place)), handle_(handle), identity_(identity) {}
    // Takes `handle` over (closing it on failure) and learns the folder's identity from it.
    static std::shared_ptr<const OpenFolder> adopt(std::shared_ptr<const FolderPlace> place,
                                                   std::intptr_t handle, std::error_code& error);

    std::shared_ptr<const FolderPlace> place_;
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
