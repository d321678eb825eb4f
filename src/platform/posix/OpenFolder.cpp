#include "platform/OpenFolder.h"

#include "platform/Interrupts.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qv {

namespace {

// A run keeps open the folders from the top of its walk down to the one it converts in: a tree
// deeper than about a thousand folders needs more descriptors than the usual soft limit of 1024,
// and the hard limit is the user's to have.
bool raiseOpenFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) {
        return false;
    }
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

int openDirectory(int at, const char* path, int flags) {
    for (;;) {
        const int fd = ::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags);
        if (fd >= 0 || errno != EINTR || interruptRequested()) {
            if (fd < 0 && errno == EMFILE && raiseOpenFileLimit()) {
                continue;
            }
            return fd;
        }
    }
}

} // namespace

std::shared_ptr<const OpenFolder> OpenFolder::adopt(std::shared_ptr<const FolderPlace> place,
                                                    std::intptr_t handle, std::error_code& error) {
    const int fd = static_cast<int>(handle);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error.assign(errno, std::system_category());
        ::close(fd);
        return nullptr;
    }
    error.clear();
    return std::shared_ptr<const OpenFolder>(
        new OpenFolder(std::move(place), handle,
                       FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                    static_cast<std::uint64_t>(info.st_ino)}));
}

OpenFolder::~OpenFolder() {
    ::close(static_cast<int>(handle_));
}

std::shared_ptr<const OpenFolder> OpenFolder::open(const wxString& path, std::error_code& error) {
    const wxCharBuffer bytes = path.empty() ? wxCharBuffer("/") : path.fn_str();
    if (bytes.length() == 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    const int fd = openDirectory(AT_FDCWD, bytes.data(), 0);
    if (fd < 0) {
        error.assign(errno, std::system_category());
        return nullptr;
    }
    return adopt(std::make_shared<const FolderPlace>(path), fd, error);
}

std::shared_ptr<const OpenFolder> OpenFolder::openSubfolder(const wxString& name,
                                                            std::error_code& error) const {
    const wxCharBuffer bytes = name.fn_str();
    if (bytes.length() == 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    const int fd = openDirectory(static_cast<int>(handle_), bytes.data(), O_NOFOLLOW);
    if (fd < 0) {
        error.assign(errno, std::system_category());
        return nullptr;
    }
    return adopt(std::make_shared<const FolderPlace>(place_, name), fd, error);
}

std::shared_ptr<const OpenFolder> OpenFolder::outputSubfolder(const wxString& name, bool make,
                                                              std::error_code& error) const {
    const wxCharBuffer bytes = name.fn_str();
    if (make && bytes.length() != 0 &&
        ::mkdirat(static_cast<int>(handle_), bytes.data(), 0777) != 0 && errno != EEXIST) {
        error.assign(errno, std::system_category());
        return nullptr;
    }
    std::shared_ptr<const OpenFolder> folder = openSubfolder(name, error);
    // O_NOFOLLOW with O_DIRECTORY refuses a link as "no folder": it is told apart, as Windows
    // tells a reparse point apart.
    struct stat info {};
    if (!folder && error == std::errc::not_a_directory &&
        ::fstatat(static_cast<int>(handle_), bytes.data(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(info.st_mode)) {
        error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    return folder;
}

} // namespace qv
