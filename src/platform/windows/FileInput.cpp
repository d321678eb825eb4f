#include "platform/FileInput.h"

#include "platform/windows/SystemPath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace qv {

// Links and junctions are never followed here, whatever `links` says.
bool openRegularFile(const FolderEntry& entry, Links, wxFile& file, FileAccess& access,
                     std::error_code& error) {
    // Windows has no permission bits to pass on: an output takes its folder's permissions.
    access = FileAccess{};
    const std::wstring path = pathForSystem(entry.folder->prefix() + entry.name);
    // Shared like any reader that does not mind others working on the file. A link is opened
    // itself, not followed: its output could not take its target's permissions, so whoever
    // may write to the folder could publish any file the user can read.
    const HANDLE handle = CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD failure = GetLastError();
        // A folder cannot be opened this way; the system says only that access is denied.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = FileError::IsFolder;
        } else {
            error.assign(static_cast<int>(failure), std::system_category());
        }
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // A device name (CON, NUL, COM1) opens a device in any folder: only disk files are read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        error = FileError::NotAFile;
    } else if (!GetFileInformationByHandle(handle, &information)) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
    } else if ((information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        error = FileError::Link;
    } else if (const int fd =
                   _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
               fd >= 0) {
        file.Attach(fd);
        error.clear();
        return true;
    } else {
        // The C runtime's own reason: its table of descriptors is full, or the system's error
        // as the runtime maps it.
        error.assign(errno, std::generic_category());
    }
    CloseHandle(handle);
    return false;
}

long long readFileAt(wxFile& file, std::uint64_t offset, char* buffer, std::size_t size,
                     std::error_code& error) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()));
    std::size_t done = 0;
    while (done < size) {
        // A read at an offset: the file's own position is left alone.
        OVERLAPPED at{};
        const std::uint64_t from = offset + done;
        at.Offset = static_cast<DWORD>(from & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD read = 0;
        if (!ReadFile(handle, buffer + done, ask, &read, &at)) {
            const DWORD reason = GetLastError();
            if (reason == ERROR_HANDLE_EOF) {
                break;
            }
            error = {static_cast<int>(reason), std::system_category()};
            return -1;
        }
        if (read == 0) {
            break;
        }
        done += read;
    }
    return static_cast<long long>(done);
}

long long openFileSize(wxFile& file) {
    LARGE_INTEGER size{};
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(file.fd()));
    return GetFileSizeEx(handle, &size) ? static_cast<long long>(size.QuadPart) : -1;
}

} // namespace qv
