#pragma once

#include <wx/string.h>

namespace qv {

class Host;

// How a user of this system names files on the command line.

// `text` quoted as the user's shell reads it back: "text" for cmd on Windows, 'text' for a
// POSIX shell (a ' inside written as '\'').
wxString quotedForShell(const wxString& text);

// The files of `folder` (ending in its separator) as the user's shell reads them back: the
// folder itself on Linux, "folder\*.*" on Windows, where a quote after a backslash would be
// read as part of the name.
wxString quotedFolderForShell(const wxString& folder);

// A file mask split into the folder it names and the name part that may hold wildcards.
struct MaskParts {
    // None given: the current folder is meant. An empty folder is the root (of the current
    // drive on Windows), as in "/x*".
    bool hasFolder = false;
    wxString folder;
    wxString mask;
    // The mask is a drive and nothing else ("D:"), the current folder of that drive.
    bool driveOnly = false;
};

// Linux: split at the last "/". Windows: split at the last "\" or "/"; "D:name", without a
// separator, is `name` in the current folder of drive D, which `folder` then names in full,
// and a folder from the root ("\name") gets the current drive ("C:\name").
MaskParts splitFileMask(const wxString& fileMask, const Host& host);

// The folder the command line names as the base of a script's relative folders, in its Windows
// form: an absolute Windows path with a drive as written ("C:\Jobs"), and on Linux also an
// absolute native path as the drive table maps it ("/srv/jobs" is "Z:\srv\jobs"). Empty when
// it is neither.
wxString baseFolderOf(const wxString& argument);

// Whether the listing leaves the file at `path` out because it is hidden: a name starting with
// "." on Linux, the hidden or the system attribute on Windows. False for anything but a file.
bool isHiddenFile(const wxString& path);

// What makes the hidden file at `path` one a run converts, said to the user.
wxString howToUnhide(const wxString& path);

} // namespace qv
