#include "platform/FolderListing.h"

#include <sys/stat.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace qv {

namespace {

bool isRegularFile(const wxString& path) {
    struct stat info {};
    return stat(path.fn_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

wxArrayString listMatchingFiles(const wxString& folder, const wxString& mask) {
    const wxString separator(wxFileName::GetPathSeparator());
    wxString prefix = folder;
    if (prefix.EndsWith(separator)) {
        prefix.RemoveLast();
    }
    prefix += separator;

    wxArrayString listed;
    // The empty folder part of "/x*" is the root.
    const wxString listedFolder = folder.empty() ? separator : folder;
    if (!wxDir::Exists(listedFolder)) {
        // The library lists a missing folder silently; say why nothing was found.
        wxLogError("Cannot enumerate files in directory '%s': no such folder.", listedFolder);
        return listed;
    }
    wxArrayString found;
    wxDir::GetAllFiles(listedFolder, &found, mask.empty() ? wxString("*") : mask, wxDIR_FILES);
    for (const wxString& path : found) {
        const wxString name = path.AfterLast(wxFileName::GetPathSeparator());
        wxString listedPath = prefix + name;
        if (isRegularFile(listedPath)) {
            listed.Add(listedPath);
        }
    }
    return listed;
}

} // namespace qv
