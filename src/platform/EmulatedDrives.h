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

// The Windows view of files and folders, emulated over host folders: each drive is a host
// folder, the current folder is the emulation's own and the process's working folder is never
// changed. The Linux host is one (drive Z: over "/"); the tests of either system build hosts of
// their own from it.
class EmulatedDrives : public Host {
public:
    // `currentFolder` is an absolute Windows path on one of `drives`, taken as it is written:
    // "." and ".." are resolved and repeated separators folded, without looking at the host.
    EmulatedDrives(std::vector<DriveMapping> drives, const wxString& currentFolder,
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

} // namespace qv
