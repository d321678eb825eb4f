#include "platform/FileOutput.h"

#include "platform/Interrupts.h"

#include <string>
#include <windows.h>
#include <wx/filename.h>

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

std::error_code systemError(DWORD number) {
    return {static_cast<int>(number), std::system_category()};
}

// Whether what is at `path` may be replaced by a new file. `target` is the path as the system
// takes it; `attributes` are those of the file there, INVALID_FILE_ATTRIBUTES when there is
// none. The read-only attribute is checked here: moving over such a file fails on Windows, but
// not under every emulation of it.
bool mayTakeOutput(const wxString& path, std::wstring& target, DWORD& attributes,
                   std::error_code& error) {
    error.clear();
    if (path.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    target = path.ToStdWstring();
    attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (const DWORD failure = GetLastError(); failure != ERROR_FILE_NOT_FOUND) {
            error = systemError(failure);
            return false;
        }
        return true;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        error = FileError::IsFolder;
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error = FileError::ReadOnly;
        return false;
    }
    return true;
}

} // namespace

// Windows frees a replaced file as the move replaces it: nothing is ever kept.
ReplacedFiles::~ReplacedFiles() = default;

bool replaceFileContents(const wxString& path,
                         const std::function<bool(const ContentWriter& write)>& produce,
                         const FileAccess&, std::error_code& error, ReplacedFiles*) {
    std::wstring target;
    DWORD oldAttributes = INVALID_FILE_ATTRIBUTES;
    if (!mayTakeOutput(path, target, oldAttributes, error)) {
        return false;
    }
    const bool replacing = oldAttributes != INVALID_FILE_ATTRIBUTES;

    std::wstring temporaryPath;
    const HANDLE file = createTemporary(target, temporaryPath);
    if (file == INVALID_HANDLE_VALUE) {
        error = systemError(GetLastError());
        return false;
    }
    // No flush before the move: the output can always be made again from its input, and the
    // move alone already keeps the old output whole when the run fails. Waiting for the disk
    // for each file would take most of the time of a batch.
    DWORD writeFailure = 0;
    const ContentWriter write = [file, &writeFailure](const char* data, std::size_t length) {
        // An interrupted run abandons the output it is writing.
        if (interruptRequested()) {
            writeFailure = ERROR_OPERATION_ABORTED;
            return false;
        }
        if (writeAll(file, data, length)) {
            return true;
        }
        writeFailure = GetLastError();
        return false;
    };
    bool written = produce(write);
    if (!written) {
        error = systemError(writeFailure != 0 ? writeFailure : ERROR_WRITE_FAULT);
    }
    if (!CloseHandle(file) && written) {
        error = systemError(GetLastError());
        written = false;
    }
    // A replaced output keeps its attributes, a new one gets none; neither stays hidden.
    const DWORD attributes = replacing ? oldAttributes : FILE_ATTRIBUTE_NORMAL;
    if (written) {
        if (SetFileAttributesW(temporaryPath.c_str(), attributes) &&
            MoveFileExW(temporaryPath.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        error = systemError(GetLastError());
    }
    DeleteFileW(temporaryPath.c_str());
    return false;
}

// The folder's permissions are not looked at: only writing a file tells whether they allow it.
bool canReplaceFile(const wxString& path, std::error_code& error) {
    std::wstring target;
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    return mayTakeOutput(path, target, attributes, error);
}

std::optional<FileIdentity> fileIdentity(const wxString& path) {
    // No access asked: only the identity is read. A folder opens with the backup flag; a link
    // is looked at itself, not followed.
    const HANDLE handle = CreateFileW(
        path.wc_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    const bool known = GetFileInformationByHandle(handle, &information);
    CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    return FileIdentity{information.dwVolumeSerialNumber,
                        (std::uint64_t{information.nFileIndexHigh} << 32) |
                            information.nFileIndexLow};
}

// Windows takes names that differ only in letter case for one.
std::optional<NewFileKey> newFileKey(const wxString& path) {
    const wxFileName name(path);
    const wxString folder = name.GetPath(wxPATH_GET_VOLUME | wxPATH_GET_SEPARATOR);
    const std::optional<FileIdentity> folderIdentity =
        fileIdentity(folder.empty() ? wxString(".") : folder);
    if (!folderIdentity) {
        return std::nullopt;
    }
    return NewFileKey{*folderIdentity, name.GetFullName().Upper()};
}

} // namespace qv
