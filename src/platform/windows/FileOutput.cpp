#include "platform/FileOutput.h"

#include <string>
#include <windows.h>

namespace qv {

namespace {

bool writeAll(HANDLE file, const char* data, std::size_t left) {
    constexpr std::size_t kMostBytes = std::size_t{1} << 30;
    while (left > 0) {
        DWORD written = 0;
        const auto count = static_cast<DWORD>(left < kMostBytes ? left : kMostBytes);
        // A write that makes no progress would loop for ever.
        if (!WriteFile(file, data, count, &written, nullptr) || written == 0) {
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Creates a new hidden file next to `path`; the attribute keeps it out of folder listings
// while it exists. Never opens a file that is already there.
HANDLE createTemporary(const std::wstring& path, std::wstring& temporaryPath) {
    const std::size_t separator = path.find_last_of(L"\\/");
    const std::wstring folder =
        separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
    static const std::wstring stem = L".qvk-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = folder + stem + std::to_wstring(attempt) + L".tmp";
        const HANDLE file = CreateFileW(temporaryPath.c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            return file;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool replaceFileContents(const wxString& path,
                         const std::function<bool(const ContentWriter& write)>& produce) {
    if (path.empty()) {
        return false;
    }
    const std::wstring target = path.ToStdWstring();

    // The read-only attribute is checked here: moving over such a file fails on Windows, but
    // not under every emulation of it.
    const DWORD oldAttributes = GetFileAttributesW(target.c_str());
    const bool replacing = oldAttributes != INVALID_FILE_ATTRIBUTES;
    if (replacing) {
        if ((oldAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0) {
            return false;
        }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return false;
    }

    std::wstring temporaryPath;
    const HANDLE file = createTemporary(target, temporaryPath);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    // Flushing before a move over an existing output keeps a system crash from putting an
    // empty file in its place; a new output has nothing to lose.
    const ContentWriter write = [file](const char* data, std::size_t length) {
        return writeAll(file, data, length);
    };
    bool written = produce(write) && (!replacing || FlushFileBuffers(file));
    written = CloseHandle(file) && written;
    // A replaced output keeps its attributes, a new one gets none; neither stays hidden.
    const DWORD attributes = replacing ? oldAttributes : FILE_ATTRIBUTE_NORMAL;
    if (written && SetFileAttributesW(temporaryPath.c_str(), attributes) &&
        MoveFileExW(temporaryPath.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    DeleteFileW(temporaryPath.c_str());
    return false;
}

} // namespace qv
