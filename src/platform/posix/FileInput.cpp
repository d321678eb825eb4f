#include "platform/FileInput.h"

#include "platform/Interrupts.h"
#include "platform/posix/AccessAcl.h"
#include "platform/posix/SystemError.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace qv {

namespace {

// Opening never waits: a lease another program holds makes the open fail at once, where it would
// wait for the holder to give the file up (up to the kernel's lease-break time).
constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// The reason for a read, or an open (`opening`), that failed with `number`.
std::error_code readingError(int number, bool opening) {
    if (number == EINTR) {
        return std::make_error_code(std::errc::interrupted);
    }
    return opening && number == EWOULDBLOCK ? make_error_code(FileError::Busy)
                                            : systemError(number);
}

// openat, started again after a signal that asks nothing of the run; -1 with EINTR after an
// interrupt.
int openNow(int at, const char* name, int flags) {
    for (;;) {
        const int fd = ::openat(at, name, flags);
        if (fd >= 0 || errno != EINTR || interruptRequested()) {
            return fd;
        }
    }
}

// Opens for reading the regular file that `pathFd` (an O_PATH descriptor) stands for. Through
// /proc the very file is opened again, not its name; without /proc the name is opened, and must
// still be the same file.
int reopenForReading(int pathFd, int folderFd, const char* name, const struct stat& expected) {
    const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
    int fd = openNow(AT_FDCWD, self.c_str(), kReadFlags);
    if (fd >= 0 || errno != ENOENT) {
        return fd;
    }
    fd = openNow(folderFd, name, kReadFlags);
    struct stat opened {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != expected.st_dev ||
                    opened.st_ino != expected.st_ino)) {
        // The listed file is no longer there under its name.
        ::close(fd);
        errno = ENOENT;
        return -1;
    }
    return fd;
}

// The file the symbolic link `linkFd` (opened itself, O_PATH | O_NOFOLLOW) leads to, opened as
// a path, with what it is in `info`, when the link may be followed: its owner owns the file or
// is root, and the file is on no file system of the kernel's own (/proc, /sys), whose files can
// wait for ever to be read. What the link says is read from that very link, so the owner checked
// is the one of the link followed. -1, with the reason in `error`, when it may not be.
int openLinkTarget(int linkFd, int folderFd, const struct stat& link, struct stat& info,
                   std::error_code& error) {
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlinkat(linkFd, "", target.data(), target.size());
    if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
        error = systemError(length < 0 ? errno : ENAMETOOLONG);
        return -1;
    }
    target.resize(static_cast<std::size_t>(length));
    const int fd = ::openat(folderFd, target.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
        error = systemError(errno);
        return -1;
    }
    struct statfs system {};
    if (::fstat(fd, &info) != 0 || ::fstatfs(fd, &system) != 0) {
        error = systemError(errno);
    } else if (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC) {
        error = FileError::LinkIntoSystem;
    } else if (link.st_uid != 0 && link.st_uid != info.st_uid) {
        error = FileError::LinkToOthersFile;
    }
    if (error) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The access ACL of the open file `fd` into `acl`, empty when it has none or its file system
// keeps none; false, with the reason in `error`, when it cannot be read: what the output may
// grant is then not known.
bool readAccessAcl(int fd, std::string& acl, std::error_code& error) {
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, kAccessAclAttribute, nullptr, 0);
        if (size >= 0) {
            acl.resize(static_cast<std::size_t>(size));
            const ssize_t read = ::fgetxattr(fd, kAccessAclAttribute, acl.data(), acl.size());
            if (read >= 0) {
                acl.resize(static_cast<std::size_t>(read));
                return true;
            }
        }
        // ERANGE: it grew in between.
        if (errno != ERANGE) {
            acl.clear();
            if (errno == ENODATA || errno == ENOTSUP) {
                return true;
            }
            error = systemError(errno);
            return false;
        }
    }
}

// A path descriptor of what `name` leads to in the folder `folderFd`, with what it is in `info`:
// it opens nothing, so what the name leads to is looked at before it is opened, a symbolic link
// first of all. -1, with the reason in `error`, when it is no regular file that may be read
// (a link is followed only as `links` allows).
int openRegularPath(int folderFd, const char* name, Links links, struct stat& info,
                    std::error_code& error) {
    int pathFd = ::openat(folderFd, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (pathFd < 0) {
        error = systemError(errno);
        return -1;
    }
    error.clear();
    if (::fstat(pathFd, &info) != 0) {
        error = systemError(errno);
    } else if (S_ISLNK(info.st_mode)) {
        if (links == Links::NotFollowed) {
            error = FileError::SymbolicLink;
        } else {
            const struct stat link = info;
            const int targetFd = openLinkTarget(pathFd, folderFd, link, info, error);
            ::close(pathFd);
            pathFd = targetFd;
        }
    }
    if (!error && !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? FileError::IsFolder : FileError::NotAFile;
    }
    if (error && pathFd >= 0) {
        ::close(pathFd);
        pathFd = -1;
    }
    return pathFd;
}

} // namespace

bool openRegularFile(const FolderEntry& entry, Links links, wxFile& file, FileAccess& access,
                     std::error_code& error) {
    const wxCharBuffer name = entry.name.fn_str();
    if (name.length() == 0) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    const int folderFd = static_cast<int>(entry.folder->handle());
    struct stat info {};
    const int pathFd = openRegularPath(folderFd, name.data(), links, info, error);
    if (pathFd < 0) {
        return false;
    }
    int fd = reopenForReading(pathFd, folderFd, name.data(), info);
    if (fd < 0) {
        error = readingError(errno, true);
    }
    ::close(pathFd);
    std::string acl;
    if (fd >= 0 && !readAccessAcl(fd, acl, error)) {
        ::close(fd);
        fd = -1;
    }
    if (fd < 0) {
        return false;
    }
    // The file opened, not the link that led to it, says who owns its content and who may read
    // it.
    access.readWriteBits = static_cast<std::uint32_t>(info.st_mode & 0666);
    access.hasOwner = true;
    access.ownerId = info.st_uid;
    access.groupId = info.st_gid;
    access.accessAcl = std::move(acl);
    file.Attach(fd);
    return true;
}

long long readFileAt(wxFile& file, std::uint64_t offset, char* buffer, std::size_t size,
                     std::error_code& error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t read =
            ::pread(file.fd(), buffer + done, size - done, static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR && !interruptRequested()) {
            continue;
        }
        if (read < 0) {
            error = readingError(errno, false);
            return -1;
        }
        if (read == 0) {
            break;
        }
        done += static_cast<std::size_t>(read);
    }
    return static_cast<long long>(done);
}

long long openFileSize(wxFile& file) {
    struct stat info {};
    return ::fstat(file.fd(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

} // namespace qv
