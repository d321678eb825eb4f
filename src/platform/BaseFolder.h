#pragma once

#include "platform/Host.h"

#include <wx/string.h>

namespace qv {

// The system's Windows view with another current folder: the folder a script's relative folders
// are taken in (--base-folder). The folder need not exist here, since a script may be meant for
// another machine; whether a path names a file or a folder is still asked of the system, with
// the path made absolute against the base first. Entering a folder changes only this host's own
// current folder.
class BaseFolderHost : public Host {
public:
    // `baseFolder` is an absolute Windows path with a drive ("C:\Jobs"); "." and ".." are
    // resolved, without looking at the system.
    BaseFolderHost(Host& system, const wxString& baseFolder);

    PathKind pathKind(const wxString& windowsPath) const override;
    int currentDrive() const override;
    wxString driveCurrentFolder(int drive) const override;
    wxString currentFolder() const override;
    bool enterFolder(const wxString& windowsPath) override;
    unsigned ansiCodePage() const override;

    // Whether `folder` can be a base: a drive, a colon and a separator ("C:\", "C:/Jobs").
    static bool isAbsoluteWithDrive(const wxString& folder);

private:
    // The path made absolute against the current folder (a drive's own for "X:name"), "." and
    // ".." resolved; a network path as it is.
    wxString absolute(const wxString& path) const;

    Host& system_;
    wxString currentFolder_;
};

} // namespace qv
