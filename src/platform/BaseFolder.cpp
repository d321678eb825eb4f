#include "platform/BaseFolder.h"

#include "platform/WindowsPath.h"

#include <vector>

namespace qv {

namespace {

// "X:\a\..\b\.\c" is "X:\b\c": the drive's root, then the names, ".." never above the root. The
// root keeps its backslash; no other folder ends in one.
wxString resolvedWithDrive(const wxString& path) {
    std::vector<wxString> names;
    appendPathNames(path, 2, names);
    wxString resolved = driveRoot(driveNumber(path[0]));
    for (std::size_t i = 0; i < names.size(); ++i) {
        resolved += (i == 0 ? "" : "\\") + names[i];
    }
    return resolved;
}

} // namespace

BaseFolderHost::BaseFolderHost(Host& system, const wxString& baseFolder)
    : system_(system), currentFolder_(resolvedWithDrive(baseFolder)) {}

bool BaseFolderHost::isAbsoluteWithDrive(const wxString& folder) {
    return hasDrive(folder) && folder.length() >= 3 && isSeparator(folder[2]);
}

wxString BaseFolderHost::absolute(const wxString& path) const {
    if (path.length() >= 2 && isSeparator(path[0]) && isSeparator(path[1])) {
        return path;
    }
    if (hasDrive(path)) {
        if (isAbsoluteWithDrive(path)) {
            return resolvedWithDrive(path);
        }
        return resolvedWithDrive(driveCurrentFolder(driveNumber(path[0])) + "\\" + path.Mid(2));
    }
    if (!path.empty() && isSeparator(path[0])) {
        return resolvedWithDrive(currentFolder_.Left(2) + path);
    }
    return resolvedWithDrive(currentFolder_ + "\\" + path);
}

PathKind BaseFolderHost::pathKind(const wxString& windowsPath) const {
    return windowsPath.empty() ? PathKind::Nothing : system_.pathKind(absolute(windowsPath));
}

int BaseFolderHost::currentDrive() const {
    return driveNumber(currentFolder_[0]);
}

wxString BaseFolderHost::driveCurrentFolder(int drive) const {
    return drive == currentDrive() ? currentFolder_ : system_.driveCurrentFolder(drive);
}

wxString BaseFolderHost::currentFolder() const {
    return currentFolder_;
}

bool BaseFolderHost::enterFolder(const wxString& windowsPath) {
    const wxString path = absolute(windowsPath);
    if (system_.pathKind(path) != PathKind::Folder) {
        return false;
    }
    currentFolder_ = path;
    return true;
}

unsigned BaseFolderHost::ansiCodePage() const {
    return system_.ansiCodePage();
}

} // namespace qv
