/*
 * Fits shell quoting, file masks, base folders and hidden files to POSIX rules, where "/" alone
 * splits a mask and a leading dot hides a file.
 */
#include "platform/CommandForms.h"

#include "platform/BaseFolder.h"
#include "platform/Host.h"
#include "platform/posix/SystemHost.h"

#include <wx/filefn.h>
#include <wx/filename.h>

namespace qv {

wxString quotedForShell(const wxString& text) {
    wxString quoted = text;
    // Nothing can be escaped inside single quotes, so each quote closes them, adds \' and reopens
    // them: it's becomes 'it'\''s'.
    quoted.Replace("'", "'\\''");
    return "'" + quoted + "'";
}

wxString quotedFolderForShell(const wxString& folder) {
    return quotedForShell(folder);
}

MaskParts splitFileMask(const wxString& fileMask, const Host&) {
    MaskParts parts;
    const int split = fileMask.Find('/', true);
    if (split == wxNOT_FOUND) {
        parts.mask = fileMask;
        return parts;
    }
    // "/x" leaves the folder empty, so hasFolder is what tells it from plain "x".
    parts.hasFolder = true;
    parts.folder = fileMask.Left(static_cast<std::size_t>(split));
    parts.mask = fileMask.Mid(static_cast<std::size_t>(split) + 1);
    return parts;
}

wxString baseFolderOf(const wxString& argument) {
    if (argument.StartsWith("/")) {
        return windowsViewOf(argument);
    }
    // Empty when the argument is absolute in neither form.
    return BaseFolderHost::isAbsoluteWithDrive(argument) ? argument : wxString();
}

bool isHiddenFile(const wxString& path) {
    return wxFileName(path).GetFullName().StartsWith(".") && wxFileExists(path);
}

wxString howToUnhide(const wxString&) {
    return "give it a name that does not begin with \".\" to convert it";
}

} // namespace qv
