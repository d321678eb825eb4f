#include "platform/FolderListing.h"

#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace qv {

namespace {

bool isRegularFile(const wxString& path) {
    struct stat info {};
    return stat(path.fn_str(), &info) == 0 && S_ISREG(info.st_mode);
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

// Read with readdir directly: the library's listing looks every entry up once more to tell
// folders from files, and the regular-file test below has to look it up anyway.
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
    const std::unique_ptr<DIR, DirectoryCloser> directory(::opendir(listedFolder.fn_str()));
    if (!directory) {
        if (errno == ENOENT || errno == ENOTDIR) {
            wxLogError("Cannot enumerate files in directory '%s': no such folder.", listedFolder);
        } else {
            wxLogSysError("Cannot enumerate files '%s'", listedFolder);
        }
        return listed;
    }
    const wxString pattern = mask.empty() ? wxString("*") : mask;
    while (const dirent* entry = ::readdir(directory.get())) {
        // Hidden entries, "." and ".." included.
        if (entry->d_name[0] == '.') {
            continue;
        }
        const wxString name(entry->d_name, *wxConvFileName);
        if (!wxMatchWild(pattern, name, false)) {
            continue;
        }
        wxString path = prefix + name;
        if (isRegularFile(path)) {
            listed.push_back(std::move(path));
        }
    }
    return listed;
}

} // namespace qv
