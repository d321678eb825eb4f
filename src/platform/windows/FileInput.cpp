#include "platform/FileInput.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace qv {

bool openRegularFile(const wxString& path, wxFile& file, FileAccess& access,
                     std::error_code& error) {
    // Windows has no permission bits to pass on: an output takes its folder's permissions.
    access = FileAccess{};
    // Shared like any reader that does not mind others working on the file.
    const HANDLE handle = CreateFileW(path.wc_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        // A folder cannot be opened this way; the system says only that access is denied.
        const DWORD attributes = GetFileAttributesW(path.wc_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = FileError::IsFolder;
        } else {
            error.assign(static_cast<int>(failure), std::system_category());
        }
        return false;
    }
    // A device name (CON, NUL, COM1) opens a device in any folder: only disk files are read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        error = FileError::NotAFile;
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = std::make_error_code(std::errc::too_many_files_open);
        return false;
    }
    file.Attach(fd);
    error.clear();
    return true;
}

} // namespace qv
