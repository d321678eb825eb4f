#include "platform/FolderListing.h"

#include "platform/WindowsPath.h"
#include "platform/windows/SystemPath.h"

#include <utility>
#include <windows.h>
#include <wx/filename.h>

namespace qv {

namespace {

bool isDotEntry(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

} // namespace

// The system matches each mask itself: no names are kept.
struct FolderListing::FileNames {};

FolderListing::FolderListing(std::shared_ptr<const OpenFolder> folder)
    : folder_(std::move(folder)) {
    list();
}

FolderListing::~FolderListing() = default;

FolderListing::FolderListing(const wxString& folder) {
    const wxString listedFolder =
        folder.empty() ? wxString(wxFileName::GetPathSeparator()) : folder;
    const DWORD attributes = GetFileAttributesW(pathForSystem(listedFolder).c_str());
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
// files are then asked of the system mask by mask (matchingFiles), so that it matches the names
// as it always does (a name given whole is looked up, not searched).
void FolderListing::list() {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(pathForSystem(folder_->prefix() + "*").c_str(), &entry);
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

namespace {

// Whether a failed search says only that the mask names no file: none matches it, or it is no
// name the system could hold. Anything else is a listing that failed.
bool namesNothing(DWORD failure) {
    return failure == ERROR_FILE_NOT_FOUND || failure == ERROR_NO_MORE_FILES ||
           failure == ERROR_PATH_NOT_FOUND || failure == ERROR_INVALID_NAME ||
           failure == ERROR_BAD_PATHNAME || failure == ERROR_FILENAME_EXCED_RANGE ||
           failure == ERROR_DIRECTORY;
}

} // namespace

// The system is asked for the files of the mask; the names it gives are matched once more, as the
// system also matches a mask against the short (8.3) form of a name ("*.htm" finding
// "page.html"). Folders and the entries with the hidden or the system attribute are left out.
wxArrayString FolderListing::matchingFiles(const wxString& mask, std::error_code& error) const {
    error.clear();
    wxArrayString listed;
    if (failure_ != ListingFailure::None) {
        return listed;
    }
    const WindowsMask pattern(mask);
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(
        pathForSystem(folder_->prefix() + (mask.empty() ? wxString("*") : mask)).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) {
        if (const DWORD failure = GetLastError(); !namesNothing(failure)) {
            error.assign(static_cast<int>(failure), std::system_category());
        }
        return listed;
    }
    do {
        constexpr DWORD kLeftOut =
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
        if ((entry.dwFileAttributes & kLeftOut) == 0 && pattern.matches(entry.cFileName)) {
            listed.push_back(folder_->prefix() + entry.cFileName);
        }
    } while (FindNextFileW(search, &entry));
    const DWORD failure = GetLastError();
    FindClose(search);
    if (failure != ERROR_NO_MORE_FILES) {
        error.assign(static_cast<int>(failure), std::system_category());
        listed.clear();
    }
    return listed;
}

} // namespace qv
