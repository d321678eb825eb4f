#include "platform/EmulatedDrives.h"

#include "platform/WindowsPath.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace qv {

namespace {

wxChar upperDriveLetter(wxUniChar c) {
    return static_cast<wxChar>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : static_cast<int>(c));
}

// A file name as the library hands it to the system: bytes on Linux, UTF-16 on Windows.
[[maybe_unused]] std::filesystem::path fileSystemPath(const char* name) {
    return name;
}
[[maybe_unused]] std::filesystem::path fileSystemPath(const wchar_t* name) {
    return name;
}

struct AbsolutePath {
    wxChar drive = 0; // 0: none the emulation can resolve (a UNC path)
    std::vector<wxString> names;

    wxString windowsForm() const {
        wxString text = driveRoot(driveNumber(drive));
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) {
                text += '\\';
            }
            text += names[i];
        }
        return text;
    }
};

// Makes a Windows path absolute against the emulated current folder, lexically.
AbsolutePath makeAbsolute(const wxString& path, const wxString& currentFolder, const Host& host) {
    AbsolutePath result;
    if (path.length() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        return result; // UNC: no share is reachable here
    }
    if (hasDrive(path)) {
        result.drive = upperDriveLetter(path[0]);
        if (path.length() < 3 || !isSeparator(path[2])) {
            // "X:name" is relative to that drive's own current folder.
            wxString base = host.driveCurrentFolder(driveNumber(result.drive));
            appendPathNames(base, 2, result.names);
        }
        appendPathNames(path, 2, result.names);
        return result;
    }
    result.drive = upperDriveLetter(currentFolder[0]);
    if (path.empty() || !isSeparator(path[0])) {
        appendPathNames(currentFolder, 2, result.names);
    }
    appendPathNames(path, 0, result.names);
    return result;
}

} // namespace

EmulatedDrives::EmulatedDrives(std::vector<DriveMapping> drives, const wxString& currentFolder,
                               unsigned ansiCodePage)
    : drives_(std::move(drives)), currentFolder_(currentFolder), ansiCodePage_(ansiCodePage) {
    for (auto& mapping : drives_) {
        mapping.letter = upperDriveLetter(mapping.letter);
    }
    if (hasDrive(currentFolder_)) {
        currentFolder_ = makeAbsolute(currentFolder_, currentFolder_, *this).windowsForm();
    }
}

PathKind EmulatedDrives::pathKind(const wxString& windowsPath) const {
    if (windowsPath.empty()) {
        return PathKind::Nothing;
    }
    AbsolutePath absolute = makeAbsolute(windowsPath, currentFolder_, *this);
    const DriveMapping* mapping = nullptr;
    for (const auto& candidate : drives_) {
        if (candidate.letter == absolute.drive) {
            mapping = &candidate;
        }
    }
    if (mapping == nullptr) {
        return PathKind::Nothing;
    }
    wxString hostPath = mapping->hostFolder;
    for (const auto& name : absolute.names) {
        if (!hostPath.EndsWith("/")) {
            hostPath += '/';
        }
        hostPath += name;
    }
    std::error_code error;
    const auto status = std::filesystem::status(fileSystemPath(hostPath.fn_str()), error);
    if (!std::filesystem::exists(status)) {
        return PathKind::Nothing;
    }
    return std::filesystem::is_directory(status) ? PathKind::Folder : PathKind::File;
}

int EmulatedDrives::currentDrive() const {
    return driveNumber(currentFolder_[0]);
}

wxString EmulatedDrives::driveCurrentFolder(int drive) const {
    if (drive < 1 || drive > 26) {
        return wxString();
    }
    if (drive == currentDrive()) {
        return currentFolder_;
    }
    return driveRoot(drive);
}

wxString EmulatedDrives::currentFolder() const {
    return currentFolder_;
}

bool EmulatedDrives::enterFolder(const wxString& windowsPath) {
    if (pathKind(windowsPath) != PathKind::Folder) {
        return false;
    }
    currentFolder_ = makeAbsolute(windowsPath, currentFolder_, *this).windowsForm();
    return true;
}

unsigned EmulatedDrives::ansiCodePage() const {
    return ansiCodePage_;
}

} // namespace qv
