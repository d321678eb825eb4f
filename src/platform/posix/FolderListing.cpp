#include "platform/FolderListing.h"

#include "platform/WindowsPath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <utility>

namespace qv {

namespace {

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

FolderListing::FolderListing(const wxString& folder) {
    folder_ = OpenFolder::open(folder, error_);
    if (!folder_) {
        failure_ =
            error_ == std::errc::no_such_file_or_directory || error_ == std::errc::not_a_directory
                ? ListingFailure::NoSuchFolder
                : ListingFailure::CannotList;
        return;
    }
    list();
}

// Read with readdir directly: the library's listing looks every entry up once more to tell
// folders from files. The entry's type from the folder itself spares that look-up for plain
// files and folders; links and file systems that do not give the type are looked up, relative
// to the open folder.
void FolderListing::list() {
    const int folderFd = static_cast<int>(folder_->handle());
    // The directory stream takes a descriptor of its own; the folder keeps its one.
    const int streamFd = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    const std::unique_ptr<DIR, DirectoryCloser> directory(streamFd >= 0 ? ::fdopendir(streamFd)
                                                                        : nullptr);
    if (!directory) {
        failure_ = ListingFailure::CannotList;
        error_.assign(errno, std::system_category());
        if (streamFd >= 0) {
            ::close(streamFd);
        }
        return;
    }
    ::rewinddir(directory.get());
    errno = 0;
    while (const dirent* entry = ::readdir(directory.get())) {
        // Hidden entries, "." and ".." included.
        if (entry->d_name[0] == '.') {
            continue;
        }
        const unsigned char type = entry->d_type;
        bool isFile = type == DT_REG;
        bool isFolder = type == DT_DIR;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat info {};
            isFile = ::fstatat(folderFd, entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
            // A link to a folder is not followed: it could lead back up the tree.
            isFolder = type == DT_UNKNOWN &&
                       ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(info.st_mode);
        }
        if (isFile) {
            fileNames_.emplace_back(entry->d_name, *wxConvFileName);
        } else if (isFolder) {
            subfolders_.push_back(wxString(entry->d_name, *wxConvFileName));
        }
        errno = 0;
    }
    if (errno != 0) {
        failure_ = ListingFailure::CannotList;
        error_.assign(errno, std::system_category());
        fileNames_.clear();
        subfolders_.clear();
    }
}

wxArrayString FolderListing::matchingFiles(const wxString& mask) const {
    wxArrayString matching;
    if (!hasWildcard(mask) && !mask.empty()) {
        // A name given whole, perhaps one of thousands a shell expanded: looked up, not searched.
        if (namesByCapitals_.empty() && !fileNames_.empty()) {
            namesByCapitals_.reserve(fileNames_.size());
            for (std::size_t i = 0; i < fileNames_.size(); ++i) {
                namesByCapitals_.emplace_back(fileNames_[i].Upper(), i);
            }
            std::sort(namesByCapitals_.begin(), namesByCapitals_.end());
        }
        const wxString capitals = mask.Upper();
        auto found = std::lower_bound(
            namesByCapitals_.begin(), namesByCapitals_.end(), capitals,
            [](const auto& entry, const wxString& key) { return entry.first < key; });
        for (; found != namesByCapitals_.end() && found->first == capitals; ++found) {
            matching.push_back(folder_->prefix() + fileNames_[found->second]);
        }
        return matching;
    }
    const WindowsMask pattern(mask);
    for (const wxString& name : fileNames_) {
        if (pattern.matches(name)) {
            matching.push_back(folder_->prefix() + name);
        }
    }
    return matching;
}

} // namespace qv
