#pragma once

#include "platform/OpenFolder.h"

#include <memory>
#include <system_error>
#include <wx/arrstr.h>
#include <wx/string.h>

namespace qv {

// Why a folder could not be listed.
enum class ListingFailure {
    None,
    NoSuchFolder, // nothing there, or no folder
    CannotList,   // a folder, but reading it failed (the reason is in error())
};

// The entries of one folder that a run looks at: its files and its subfolders, each named as the
// folder, the native separator and the name. The folder is opened once and held (OpenFolder): the
// files listed are reached through it, and its subfolders are read when the listing is made.
// Linux: the file names are read then too, and any number of masks are matched against them, so
// that thousands of file names given one by one cost one reading of the folder, not one each.
// Hidden entries (names starting with ".") are left out; files are the entries that are regular
// files once links are followed, subfolders those that are folders themselves, not links to
// one. Names are matched as Windows matches them: letter case ignored (as the user's character
// set folds it), and "*.*" or "x.*" also match names without an extension.
// Windows: the system is asked for the files of each mask (a name given whole is looked up, not
// searched), and the names it finds are matched by the same rules as on Linux, since it also
// matches a mask against a name's short form; entries with the hidden or the system attribute
// are left out, and folders reached through a junction or a link.
class FolderListing {
public:
    // Opens and lists `folder`; an empty folder is the root (of the current drive on Windows).
    explicit FolderListing(const wxString& folder);
    // Lists a folder already open, a subfolder of a listed one.
    explicit FolderListing(std::shared_ptr<const OpenFolder> folder);
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;
    ~FolderListing();

    ListingFailure failure() const { return failure_; }
    // CannotList: the reason the system gave.
    const std::error_code& error() const { return error_; }
    // The listed folder, held open; null when it could not be listed.
    const std::shared_ptr<const OpenFolder>& folder() const { return folder_; }

    // The files whose names match the wildcard `mask`, in the order the system returns them;
    // an empty mask matches every name. None, with the reason in `error`, when the folder
    // cannot be listed for the mask (Windows, which lists it per mask).
    wxArrayString matchingFiles(const wxString& mask, std::error_code& error) const;
    // The subfolders' names, in the order the system returns them.
    const wxArrayString& subfolders() const { return subfolders_; }

private:
    // What the system's form keeps of the folder's files: their names on Linux, nothing on
    // Windows.
    struct FileNames;

    // Reads the open folder's entries.
    void list();

    std::shared_ptr<const OpenFolder> folder_;
    ListingFailure failure_ = ListingFailure::None;
    std::error_code error_;
    wxArrayString subfolders_;
    std::unique_ptr<FileNames> fileNames_;
};

} // namespace qv
