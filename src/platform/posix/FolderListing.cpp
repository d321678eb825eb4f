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

// Names are matched as Windows matches them: letter case ignored, and a mask ending in ".*"
// also matches the name without that ending, so "*.*" matches every name, one without a dot too.
class WindowsMask {
public:
    explicit WindowsMask(const wxString& mask)
        : mask_(mask.empty() ? wxString("*") : mask.Upper()) {
        if (mask_.EndsWith(".*")) {
            withoutAnyExtension_ = mask_.Left(mask_.length() - 2);
        }
    }

    bool matches(const wxString& name) const {
        const wxString upper = name.Upper();
        return wxMatchWild(mask_, upper, false) ||
               (!withoutAnyExtension_.empty() && wxMatchWild(withoutAnyExtension_, upper, false));
    }

private:
    wxString mask_;
    wxString withoutAnyExtension_;
};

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
    const WindowsMask pattern(mask);
    while (const dirent* entry = ::readdir(directory.get())) {
        // Hidden entries, "." and ".." included.
        if (entry->d_name[0] == '.') {
            continue;
        }
        const wxString name(entry->d_name, *wxConvFileName);
        if (!pattern.matches(name)) {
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
