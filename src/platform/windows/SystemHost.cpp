#include "platform/Host.h"
#include "platform/WindowsPath.h"
#include "platform/windows/SystemPath.h"

#include <string>
#include <windows.h>

namespace qv {

namespace {

// The path without a trailing backslash, except at a drive root ("C:\"), as Windows gives
// current folders.
wxString withoutTrailingSeparator(wxString path) {
    while (path.length() > 3 && isSeparator(path.Last())) {
        path.RemoveLast();
    }
    return path;
}

// The real drives, folders and code page. The current folder is the process's when the host is
// made; entering a folder changes only the host's own, never the process's, so that nothing
// else in the process sees a folder that was entered for a moment.
class WindowsHost : public Host {
public:
    WindowsHost() : ansiCodePage_(GetACP()) {
        const DWORD needed = GetCurrentDirectoryW(0, nullptr);
        std::wstring buffer(needed, L'\0');
        const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
        buffer.resize(length < needed ? length : 0);
        currentFolder_ = withoutTrailingSeparator(buffer);
    }

    PathKind pathKind(const wxString& windowsPath) const override {
        if (windowsPath.empty()) {
            return PathKind::Nothing;
        }
        const wxString path = absolute(windowsPath);
        const DWORD attributes = path.empty() ? INVALID_FILE_ATTRIBUTES
                                              : GetFileAttributesW(pathForSystem(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            return PathKind::Nothing;
        }
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
    }

    // 0 when the current folder is on a network share.
    int currentDrive() const override {
        return hasDrive(currentFolder_) ? driveNumber(currentFolder_[0]) : 0;
    }

    // As the C runtime keeps them: the "=X:" variable of the environment, or the drive's root
    // when there is none.
    wxString driveCurrentFolder(int drive) const override {
        if (drive < 1 || drive > 26) {
            return wxString();
        }
        if (drive == currentDrive()) {
            return currentFolder_;
        }
        const wchar_t name[] = {L'=', static_cast<wchar_t>(L'A' + drive - 1), L':', L'\0'};
        // A folder of any length: the size is asked first.
        const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
        if (needed == 0) {
            return driveRoot(drive);
        }
        std::wstring value(needed, L'\0');
        const DWORD length = GetEnvironmentVariableW(name, value.data(), needed);
        if (length == 0 || length >= needed) {
            return driveRoot(drive);
        }
        value.resize(length);
        return wxString(value);
    }

    wxString currentFolder() const override { return currentFolder_; }

    bool enterFolder(const wxString& windowsPath) override {
        if (pathKind(windowsPath) != PathKind::Folder) {
            return false;
        }
        currentFolder_ = withoutTrailingSeparator(absolute(windowsPath));
        return true;
    }

    unsigned ansiCodePage() const override { return ansiCodePage_; }

private:
    // The path made absolute against the host's current folder, or a drive's own current
    // folder for "X:name"; the system then resolves "." and "..".
    wxString absolute(const wxString& path) const {
        if (path.length() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
            return fullPath(path);
        }
        if (hasDrive(path)) {
            if (path.length() >= 3 && isSeparator(path[2])) {
                return fullPath(path);
            }
            return fullPath(driveCurrentFolder(driveNumber(path[0])) + "\\" + path.Mid(2));
        }
        if (!path.empty() && isSeparator(path[0])) {
            return fullPath(rootOfCurrentFolder() + path);
        }
        return fullPath(currentFolder_ + "\\" + path);
    }

    // "C:" for a folder on a drive, "\\server\share" for one on a network share.
    wxString rootOfCurrentFolder() const {
        if (hasDrive(currentFolder_)) {
            return currentFolder_.Left(2);
        }
        std::size_t separators = 0;
        for (std::size_t i = 0; i < currentFolder_.length(); ++i) {
            if (isSeparator(currentFolder_[i]) && ++separators == 4) {
                return currentFolder_.Left(i);
            }
        }
        return currentFolder_;
    }

    wxString currentFolder_;
    unsigned ansiCodePage_;
};

} // namespace

std::unique_ptr<Host> makeSystemHost() {
    return std::make_unique<WindowsHost>();
}

} // namespace qv
