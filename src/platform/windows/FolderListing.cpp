#include "platform/FolderListing.h"

#include <utility>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace qv {

// The system matches the wildcards (letter case ignored, as Windows compares names) and the
// library leaves out folders and the entries with the hidden or the system attribute.
wxArrayString listMatchingFiles(const wxString& folder, const wxString& mask) {
    wxArrayString listed;
    // The empty folder part of "\x*" is the root of the current drive.
    const wxString listedFolder = folder.empty() ? wxString("\\") : folder;
    // The library says nothing of a folder that is not there.
    if (!wxDirExists(listedFolder)) {
        wxLogError("Cannot enumerate files in directory '%s': no such folder.", listedFolder);
        return listed;
    }
    const wxString pattern = mask.empty() ? wxString("*.*") : mask;
    wxDir::GetAllFiles(listedFolder, &listed, pattern, wxDIR_FILES);
    // The library takes "x.*" for names with a dot only; Windows also matches "x" itself.
    if (pattern.EndsWith(".*")) {
        wxArrayString withoutExtension;
        wxDir::GetAllFiles(listedFolder, &withoutExtension, pattern.Left(pattern.length() - 2),
                           wxDIR_FILES);
        for (wxString& path : withoutExtension) {
            if (!wxFileName(path).GetFullName().Contains(".")) {
                listed.push_back(std::move(path));
            }
        }
    }
    return listed;
}

} // namespace qv
