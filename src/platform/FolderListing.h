#pragma once

#include "platform/OpenFolder.h"

#include <memory>
#include <system_error>
#include <utility>
#include <vector>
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
// files listed are reached through it. Linux reads the folder once, when the listing is made; any
// number of masks are then matched against it, so that thousands of file names given one by one
// cost one listing, not one each.
// Linux: hidden entries (names starting with ".") are left out; files are the entries that are
// regular files once links are followed, subfolders those that are folders themselves, not links
// to one. Names are matched as Windows matches them: letter case ignored (as the user's character
// set folds it), and "*.*" or "x.*" also match names without an extension.
// Windows: entries with the hidden or the system attribute are left out, and folders reached
// through a junction or a link; the system matches the names, letter case ignored, and a mask
// ending in ".*" also takes names without a dot.
class FolderListing {
public:
    // Opens and lists `folder`; an empty folder is the root (of the current drive on Windows).
    explicit FolderListing(const wxString& folder);
    // Lists a folder already open, a subfolder of a listed one.
    explicit FolderListing(std::shared_ptr<const OpenFolder> folder) : folder_(std::move(folder)) {
        list();
    }

    ListingFailure failure() const { return failure_; }
    // CannotList: the reason the system gave.
    const std::error_code& error() const { return error_; }
    // The listed folder, held open; null when it could not be listed.
    const std::shared_ptr<const OpenFolder>& folder() const { return folder_; }

    // The files whose names match the wildcard `mask`, in the order the system returns them;
    // an empty mask matches every name.
    wxArrayString matchingFiles(const wxString& mask) const;
    // The subfolders' names, in the order the system returns them.
    const wxArrayString& subfolders() const { return subfolders_; }

private:
    // Reads the open folder's entries.
    void list();

    std::shared_ptr<const OpenFolder> folder_;
    ListingFailure failure_ = ListingFailure::None;
    std::error_code error_;
    wxArrayString subfolders_;
    // The file names (Linux), and each name in capitals with its index, in order of the
    // capitals: made when the first mask without a wildcard comes.
    std::vector<wxString> fileNames_;
    mutable std::vector<std::pair<wxString, std::size_t>> namesByCapitals_;
};

} // namespace qv
