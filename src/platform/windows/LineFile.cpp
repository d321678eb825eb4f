#include "platform/LineFile.h"

#include "platform/Host.h"
#include "platform/windows/SystemPath.h"

#include <string>
#include <windows.h>

namespace qv {

namespace {

HANDLE systemHandle(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Whether the file at `path` is empty or begins with `start`; the reason when it cannot be
// read, or it holds something else.
std::error_code whyNotARecord(const std::wstring& path, std::string_view start) {
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
    std::string head(start.size(), '\0');
    std::size_t done = 0;
    std::error_code error;
    while (done < head.size()) {
        DWORD read = 0;
        if (!ReadFile(handle, head.data() + done, static_cast<DWORD>(head.size() - done), &read,
                      nullptr)) {
            error.assign(static_cast<int>(GetLastError()), std::system_category());
            break;
        }
        if (read == 0) {
            break;
        }
        done += read;
    }
    CloseHandle(handle);
    // A file shorter than the start is a record only when it is empty.
    if (!error && done > 0 && (done < head.size() || head != start)) {
        error = FileError::NotARecord;
    }
    return error;
}

} // namespace

LineFile::~LineFile() {
    if (handle_ != -1) {
        CloseHandle(systemHandle(handle_));
    }
}

bool LineFile::create(const FolderEntry& entry, std::string_view recordStart,
                      std::error_code& error) {
    // The folder is held open, so its path keeps naming it.
    const std::wstring path = pathForSystem(entry.folder->prefix() + entry.name);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error = FileError::IsFolder;
            return false;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            if (!DeleteFileW(path.c_str())) {
                error.assign(static_cast<int>(GetLastError()), std::system_category());
                return false;
            }
        } else if (error = whyNotARecord(path, recordStart); error) {
            return false;
        }
    }
    const HANDLE handle =
        CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error.assign(static_cast<int>(GetLastError()), std::system_category());
        return false;
    }
    // CON, NUL and their kin open as devices.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        error = FileError::NotAFile;
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

bool LineFile::writeLine(const std::string& line, std::error_code& error) {
    const std::string text = line + '\n';
    LARGE_INTEGER start{};
    const LARGE_INTEGER here{};
    const HANDLE handle = systemHandle(handle_);
    const bool knowStart = SetFilePointerEx(handle, here, &start, FILE_CURRENT);
    std::size_t done = 0;
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                       nullptr)) {
            error.assign(static_cast<int>(GetLastError()), std::system_category());
            // A line cut short is no line a reader can take: the file ends with the last whole
            // one.
            if (knowStart && SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) {
                SetEndOfFile(handle);
            }
            return false;
        }
        done += written;
    }
    return true;
}

} // namespace qv
