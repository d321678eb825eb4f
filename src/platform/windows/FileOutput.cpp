#include "platform/FileOutput.h"

#include "platform/Interrupts.h"
#include "platform/TemporaryName.h"
#include "platform/windows/SystemPath.h"

#include <algorithm>
#include <string>
#include <vector>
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

// Sets whether the system deletes the file when its last handle is closed, also when the
// process is ended or killed.
bool deleteWhenClosed(HANDLE file, bool remove) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = remove ? TRUE : FALSE;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Creates a new hidden file in the folder `prefix` names, which the system deletes unless it is
// given the output's name: nothing is left behind, whatever ends the run. Never opens a file
// that is already there.
HANDLE createTemporary(const wxString& prefix) {
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        std::error_code error;
        const std::string name = randomTemporaryName(error);
        if (name.empty()) {
            SetLastError(static_cast<DWORD>(error.value()));
            return INVALID_HANDLE_VALUE;
        }
        const std::wstring path = pathForSystem(prefix + wxString::FromAscii(name.c_str()));
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            if (deleteWhenClosed(file, true)) {
                return file;
            }
            const DWORD failure = GetLastError();
            CloseHandle(file);
            DeleteFileW(path.c_str());
            SetLastError(failure);
            return INVALID_HANDLE_VALUE;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
            return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Gives the complete file `target`'s name, replacing the file there, with its attributes set
// (no longer hidden). The file is kept from deletion only now.
bool moveInto(HANDLE file, const std::wstring& target, DWORD attributes) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes;
    if (!SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) ||
        !deleteWhenClosed(file, false)) {
        return false;
    }
    // The rename record ends in the name, which runs past the structure's own field.
    std::vector<unsigned char> record(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(record.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), rename->FileName);
    if (SetFileInformationByHandle(file, FileRenameInfo, rename,
                                   static_cast<DWORD>(record.size())) != 0) {
        return true;
    }
    const DWORD failure = GetLastError();
    deleteWhenClosed(file, true);
    SetLastError(failure);
    return false;
}

std::error_code systemError(DWORD number) {
    return {static_cast<int>(number), std::system_category()};
}

// What is at an output's path: the attributes of the file there (INVALID_FILE_ATTRIBUTES when
// there is none), and why a new file may not take its place (no error when it may). The
// read-only attribute is looked at here: moving over such a file fails on Windows, but not under
// every emulation of it.
struct OutputPlace {
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    std::error_code refusal;
};

OutputPlace placeAt(const std::wstring& path) {
    OutputPlace place;
    place.attributes = GetFileAttributesW(path.c_str());
    if (place.attributes == INVALID_FILE_ATTRIBUTES) {
        if (const DWORD failure = GetLastError(); failure != ERROR_FILE_NOT_FOUND) {
            place.refusal = systemError(failure);
        }
    } else if ((place.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        place.refusal = FileError::IsFolder;
    } else if ((place.attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        place.refusal = FileError::ReadOnly;
    }
    return place;
}

std::wstring pathOf(const FolderEntry& entry) {
    return pathForSystem(entry.folder->prefix() + entry.name);
}

// Hands `produce` a writer to `file`, which begins again at its start when asked; the reason,
// when it could not hand over all of its content. An interrupted run abandons the output at its
// next piece. Nothing is written after a failure.
std::error_code writeContent(HANDLE file, const ContentProducer& produce) {
    std::error_code writeFailure;
    const ContentWriter write = [file, &writeFailure](const char* data, std::size_t length) {
        if (writeFailure) {
            return false;
        }
        if (interruptRequested()) {
            writeFailure = std::make_error_code(std::errc::interrupted);
            return false;
        }
        if (writeAll(file, data, length)) {
            return true;
        }
        writeFailure = systemError(GetLastError());
        return false;
    };
    const ContentRestart restart = [file, &writeFailure]() {
        LARGE_INTEGER start{};
        if (!writeFailure &&
            (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))) {
            writeFailure = systemError(GetLastError());
        }
        return !writeFailure;
    };
    if (!produce(write, restart)) {
        return writeFailure ? writeFailure : systemError(ERROR_WRITE_FAULT);
    }
    return {};
}

} // namespace

// No flush before the rename: the output can always be made again from its input, and the rename
// alone already keeps the old output whole when the run fails. Waiting for the disk for each file
// would take most of the time of a batch.
bool replaceFileContents(const FolderEntry& output, const ContentProducer& produce,
                         const FileAccess&, std::error_code& error) {
    if (output.name.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    const std::wstring target = pathOf(output);
    const OutputPlace place = placeAt(target);
    error = place.refusal;
    if (error) {
        return false;
    }
    const HANDLE file = createTemporary(output.folder->prefix());
    if (file == INVALID_HANDLE_VALUE) {
        error = systemError(GetLastError());
        return false;
    }
    error = writeContent(file, produce);
    // A replaced output keeps its attributes, a new one gets none; neither stays hidden.
    const DWORD attributes =
        place.attributes != INVALID_FILE_ATTRIBUTES ? place.attributes : FILE_ATTRIBUTE_NORMAL;
    if (!error && !moveInto(file, target, attributes)) {
        error = systemError(GetLastError());
    }
    if (!CloseHandle(file) && !error) {
        error = systemError(GetLastError());
    }
    return !error;
}

// The folder's permissions are not looked at: only writing a file tells whether they allow it.
bool canReplaceFile(const FolderEntry& output, const FileAccess&, std::error_code& error) {
    error = placeAt(pathOf(output)).refusal;
    return !error;
}

std::optional<FileIdentity> fileIdentity(const FolderEntry& entry) {
    // No access asked: only the identity is read. A folder opens with the backup flag; a link
    // is looked at itself, not followed.
    const HANDLE handle = CreateFileW(
        pathOf(entry).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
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
NewFileKey newFileKey(const FolderEntry& entry) {
    return NewFileKey{entry.folder->identity(), entry.name.Upper()};
}

} // namespace qv
