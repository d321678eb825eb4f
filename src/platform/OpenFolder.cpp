#include "platform/OpenFolder.h"

#include <wx/filename.h>

namespace qv {

bool entryAt(const wxString& path, FolderEntry& entry, std::error_code& error) {
    const std::size_t split = path.find_last_of(wxFileName::GetPathSeparators());
    wxString folder = ".";
    wxString name = path;
    if (split != wxString::npos) {
        // "/x" is a name in the root, which an empty folder path names.
        folder = path.Left(split);
        name = path.Mid(split + 1);
    }
    entry.folder = OpenFolder::open(folder, error);
    if (!entry.folder) {
        return false;
    }
    entry.name = name;
    entry.path = path;
    return true;
}

} // namespace qv
