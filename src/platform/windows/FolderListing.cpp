#include "platform/FolderListing.h"

#include <wx/dir.h>
#include <wx/filefn.h>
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
    wxDir::GetAllFiles(listedFolder, &listed, mask.empty() ? wxString("*.*") : mask, wxDIR_FILES);
    return listed;
}

} // namespace qv
