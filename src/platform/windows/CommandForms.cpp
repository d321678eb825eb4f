#include "platform/CommandForms.h"

#include "platform/BaseFolder.h"
#include "platform/Host.h"
#include "platform/WindowsPath.h"

#include <windows.h>

namespace qv {

// No Windows name holds a double quote.
wxString quotedForShell(const wxString& text) {
    return "\"" + text + "\"";
}

MaskParts splitFileMask(const wxString& fileMask, const Host& host) {
    MaskParts parts;
    const std::size_t split = fileMask.find_last_of(L"\\/");
    if (split != wxString::npos) {
        parts.hasFolder = true;
        parts.folder = fileMask.Left(split);
        parts.mask = fileMask.Mid(split + 1);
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
    const DWORD attributes = GetFileAttributesW(path.wc_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
           (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

wxString howToUnhide(const wxString& path) {
    return "clear its hidden and system attributes (attrib -h -s " + quotedForShell(path) +
           ") to convert it";
}

} // namespace qv
