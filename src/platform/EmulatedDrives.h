#pragma once

#include "platform/Host.h"

#include <vector>
#include <wx/string.h>

namespace qv {

// A drive letter and the host folder that stands for its root.
struct DriveMapping {
    wxChar letter;       // 'A' to 'Z'
    wxString hostFolder; // absolute host path, e.g. "/" or "/tmp/drive-c"
};

// The Windows view of a Linux machine: drives are host folders, the current folder is emulated
// and the process's own working folder is never changed. Portable: the tests of either system
// build hosts of their own from it.
class LinuxHost : public Host {
public:
    // Drive Z: over "/", the current folder the Windows view of the process's working folder,
    // and the ANSI code page taken from the locale environment.
    LinuxHost();
    // A host of one's own: `currentFolder` is a Windows path on one of `drives`.
    LinuxHost(std::vector<DriveMapping> drives, const wxString& currentFolder,
              unsigned ansiCodePage);

    PathKind pathKind(const wxString& windowsPath) const override;
    int currentDrive() const override;
    wxString driveCurrentFolder(int drive) const override;
    wxString currentFolder() const override;
    bool enterFolder(const wxString& windowsPath) override;
    unsigned ansiCodePage() const override;

private:
    std::vector<DriveMapping> drives_;
    wxString currentFolder_;
    unsigned ansiCodePage_;
};

// The Windows ANSI code page for a POSIX locale name such as "ru_RU.UTF-8"; 1252 when the
// language has no entry.
unsigned ansiCodePageForLocale(const wxString& localeName);
// The ANSI code page of the first set of LC_ALL, LC_CTYPE and LANG; 1252 when none is set.
unsigned ansiCodePageFromEnvironment();

} // namespace qv
