#include "platform/OpenFolder.h"

#include "platform/windows/SystemPath.h"

#include <utility>
#include <windows.h>
#include <wx/filename.h>

namespace qv {

namespace {

// Without FILE_SHARE_DELETE nobody renames or deletes the folder while the handle is held, so
// its path keeps naming the folder that was listed.
HANDLE openFolderHandle(const wxString& path, DWORD flags) {
    return CreateFileW(pathForSystem(path).c_str(), FILE_LIST_DIRECTORY,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

std::error_code lastError() {
    return {static_cast<int>(GetLastError()), std::system_category()};
}

} // namespace

std::shared_ptr<const OpenFolder> OpenFolder::adopt(std::shared_ptr<const FolderPlace> place,
                                                    std::intptr_t handle, std::error_code& error) {
    const auto folder = reinterpret_cast<HANDLE>(handle);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(folder, &information)) {
        error = lastError();
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        error = std::make_error_code(std::errc::not_a_directory);
    } else {
        error.clear();
        return std::shared_ptr<const OpenFolder>(
            new OpenFolder(std::move(place), handle,
                           FileIdentity{information.dwVolumeSerialNumber,
                                        (std::uint64_t{information.nFileIndexHigh} << 32) |
                                            information.nFileIndexLow}));
    }
    CloseHandle(folder);
    return nullptr;
}

OpenFolder::~OpenFolder() {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

std::shared_ptr<const OpenFolder> OpenFolder::open(const wxString& path, std::error_code& error) {
    const HANDLE folder =
        openFolderHandle(path.empty() ? wxString(wxFileName::GetPathSeparator()) : path, 0);
    if (folder == INVALID_HANDLE_VALUE) {
        error = lastError();
        return nullptr;
    }
    return adopt(std::make_shared<const FolderPlace>(path), reinterpret_cast<std::intptr_t>(folder),
                 error);
}

std::shared_ptr<const OpenFolder> OpenFolder::openSubfolder(const wxString& name,
                                                            std::error_code& error) const {
    // The reparse point itself is opened, never followed: a junction that took the subfolder's
    // name is refused.
    const HANDLE folder = openFolderHandle(prefix() + name, FILE_FLAG_OPEN_REPARSE_POINT);
    if (folder == INVALID_HANDLE_VALUE) {
        error = lastError();
        return nullptr;
    }
    return adopt(std::make_shared<const FolderPlace>(place_, name),
                 reinterpret_cast<std::intptr_t>(folder), error);
}

std::shared_ptr<const OpenFolder> OpenFolder::outputSubfolder(const wxString& name, bool make,
                                                              std::error_code& error) const {
    if (make && !name.empty() &&
        !CreateDirectoryW(pathForSystem(prefix() + name).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
        error = lastError();
        return nullptr;
    }
    return openSubfolder(name, error);
}

} // namespace qv
