#include "platform/FolderListing.h"

#include "platform/WindowsPath.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace qv {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

struct FolderListing::FileNames {
    std::vector<wxString> names;
    // Each name in capitals with its index, in order of the capitals: made when the first mask
    // without a wildcard comes.
    std::vector<std::pair<wxString, std::size_t>> byCapitals;
};

FolderListing::FolderListing(std::shared_ptr<const OpenFolder> folder)
    : folder_(std::move(folder)) {
    list();
}

FolderListing::~FolderListing() = default;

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
    fileNames_ = std::make_unique<FileNames>();
    std::vector<wxString>& fileNames = fileNames_->names;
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
            fileNames.emplace_back(entry->d_name, *wxConvFileName);
        } else if (isFolder) {
            subfolders_.push_back(wxString(entry->d_name, *wxConvFileName));
        }
        errno = 0;
    }
    if (errno != 0) {
        failure_ = ListingFailure::CannotList;
        error_.assign(errno, std::system_category());
        fileNames.clear();
        subfolders_.clear();
    }
}

wxArrayString FolderListing::matchingFiles(const wxString& mask, std::error_code& error) const {
    error.clear();
    wxArrayString matching;
    if (!fileNames_) {
        return matching;
    }
    const std::vector<wxString>& names = fileNames_->names;
    if (!hasWildcard(mask) && !mask.empty()) {
        // A name given whole, perhaps one of thousands a shell expanded: looked up, not searched.
        auto& byCapitals = fileNames_->byCapitals;
        if (byCapitals.empty() && !names.empty()) {
            byCapitals.reserve(names.size());
            for (std::size_t i = 0; i < names.size(); ++i) {
                byCapitals.emplace_back(names[i].Upper(), i);
            }
            std::sort(byCapitals.begin(), byCapitals.end());
        }
        const wxString capitals = mask.Upper();
        auto found = std::lower_bound(
            byCapitals.begin(), byCapitals.end(), capitals,
            [](const auto& entry, const wxString& key) { return entry.first < key; });
        for (; found != byCapitals.end() && found->first == capitals; ++found) {
            matching.push_back(folder_->prefix() + names[found->second]);
        }
        return matching;
    }
    const WindowsMask pattern(mask);
    for (const wxString& name : names) {
        if (pattern.matches(name)) {
            matching.push_back(folder_->prefix() + name);
        }
    }
    return matching;
}

} // namespace qv
