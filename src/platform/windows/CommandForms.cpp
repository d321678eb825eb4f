#include "platform/CommandForms.h"

#include "platform/BaseFolder.h"
#include "platform/Host.h"
#include "platform/WindowsPath.h"
#include "platform/windows/SystemPath.h"

#include <windows.h>

namespace qv {

// No Windows name holds a double quote. Backslashes before the closing quote are doubled: a
// program reads \" as a quote inside the text, and \\" as one backslash and the closing quote.
wxString quotedForShell(const wxString& text) {
    std::size_t trailing = 0;
    while (trailing < text.length() && text[text.length() - 1 - trailing] == '\\') {
        ++trailing;
    }
    return "\"" + text + wxString(wxUniChar('\\'), trailing) + "\"";
}

// "*.*" finds every name, one without a dot too: the folder's files without a backslash before
// the closing quote.
wxString quotedFolderForShell(const wxString& folder) {
    return quotedForShell(folder + "*.*");
}

MaskParts splitFileMask(const wxString& fileMask, const Host& host) {
    MaskParts parts;
    const std::size_t split = fileMask.find_last_of(L"\\/");
    if (split != wxString::npos) {
        parts.hasFolder = true;
        parts.folder = fileMask.Left(split);
        parts.mask = fileMask.Mid(split + 1);
        // A folder from the current drive's root ("\Data", or the root itself) is shown with
        // its drive; a network path ("\\server\share") has none.
        const bool rootRelative =
            isSeparator(fileMask[0]) && (fileMask.length() < 2 || !isSeparator(fileMask[1]));
        if (rootRelative) {
            parts.folder = driveRoot(host.currentDrive()) + parts.folder.Mid(1);
        }
        return parts;
    }
    if (!hasDrive(fileMask)) {
        parts.mask = fileMask;
        return parts;
    }
    parts.hasFolder = true;
    parts.folder = host.driveCurrentFolder(driveNumber(fileMask[0]));
    parts.mask = fileMask.Mid(2);
    parts.driveOnly = parts.mask.empty();
    return parts;
}

wxString baseFolderOf(const wxString& argument) {
    return BaseFolderHost::isAbsoluteWithDrive(argument) ? argument : wxString();
}

bool isHiddenFile(const wxString& path) {
    const DWORD attributes = GetFileAttributesW(pathForSystem(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

wxString howToUnhide(const wxString& path) {
    return "clear its hidden and system attributes (attrib -h -s " + quotedForShell(path) +
           ") to convert it";
}

} // namespace qv
