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
    wxDir::GetAllFiles(listedFolder, &listed, mask.empty() ? wxString("*") : mask, wxDIR_FILES);
    // Filtered in place, so that a folder of many thousand files has its paths in memory once.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < listed.size(); ++i) {
        wxString listedPath = prefix + listed[i].AfterLast(wxFileName::GetPathSeparator());
        if (isRegularFile(listedPath)) {
            listed[kept++].swap(listedPath);
        }
    }
    if (kept < listed.size()) {
        listed.RemoveAt(kept, listed.size() - kept);
    }
    return listed;
}

} // namespace qv
