#include "platform/FolderListing.h"

#include <utility>
#include <windows.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace qv {

namespace {

bool isDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

} // namespace

FolderListing::FolderListing(const wxString& folder) {
    const wxString listedFolder =
        folder.empty() ? wxString(wxFileName::GetPathSeparator()) : folder;
    const DWORD attributes = GetFileAttributesW(listedFolder.wc_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        failure_ = ListingFailure::NoSuchFolder;
        return;
    }
    folder_ = OpenFolder::open(folder, error_);
    if (!folder_) {
        failure_ = ListingFailure::CannotList;
        return;
    }
    list();
}

// The folder is read once for its subfolders and to learn whether it can be read at all; the
// files are then asked of the system mask by mask, so that it matches the names as it always
// does (a name given whole is looked up, not searched).
void FolderListing::list() {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((folder_->prefix() + "*").wc_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        // A drive's empty root holds not even "." and "..".
        if (const DWORD failure = GetLastError(); failure != ERROR_FILE_NOT_FOUND) {
            failure_ = ListingFailure::CannotList;
            error_.assign(static_cast<int>(failure), std::system_category());
        }
        return;
    }
    do {
        constexpr DWORD kLeftOut =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (entry.dwFileAttributes & kLeftOut) == 0 && !isDotEntry(entry.cFileName)) {
            subfolders_.push_back(wxString(entry.cFileName));
        }
    } while (FindNextFileW(search, &entry));
    const DWORD failure = GetLastError();
    FindClose(search);
    if (failure != ERROR_NO_MORE_FILES) {
        failure_ = ListingFailure::CannotList;
        error_.assign(static_cast<int>(failure), std::system_category());
        subfolders_.clear();
    }
}

// The library leaves out folders and the entries with the hidden or the system attribute.
wxArrayString FolderListing::matchingFiles(const wxString& mask) const {
    wxArrayString listed;
    if (failure_ != ListingFailure::None) {
        return listed;
    }
    // The folder was read a moment ago; what the library would say of it now is not news.
    const wxLogNull quiet;
    const wxString listedFolder = folder_->path().empty() ? folder_->prefix() : folder_->path();
    const wxString pattern = mask.empty() ? wxString("*.*") : mask;
    wxDir::GetAllFiles(listedFolder, &listed, pattern, wxDIR_FILES);
    // The library takes "x.*" for names with a dot only; Windows also matches "x" itself.
    if (pattern.EndsWith(".*")) {
        wxArrayString withoutExtension;
        wxDir::GetAllFiles(listedFolder, &withoutExtension, pattern.Left(pattern.length() - 2),
                           wxDIR_FILES);
        for (wxString& path : withoutExtension) {
            if (!wxFileName(path).GetFullName().Contains(".")) {
                listed.push_back(std::move(path));
            }
        }
    }
    return listed;
}

} // namespace qv
