#include "platform/FileInput.h"

#include "platform/posix/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// Opens for reading the regular file that `pathFd` (an O_PATH descriptor) stands for. Through
// /proc the very file is opened again, not its name; without /proc the name is opened, without
// waiting, and must still be the same file.
int reopenForReading(int pathFd, int folderFd, const char* name, const struct stat& expected) {
    const std::string self = "/proc/self/fd/" + std::to_string(pathFd);
    int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) {
        return fd;
    }
    fd = ::openat(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || opened.st_dev != expected.st_dev ||
                    opened.st_ino != expected.st_ino)) {
        ::close(fd);
        errno = EAGAIN;
        return -1;
    }
    return fd;
}

} // namespace

bool openRegularFile(const FolderEntry& entry, wxFile& file, FileAccess& access,
                     std::error_code& error) {
    const wxCharBuffer name = entry.name.fn_str();
    if (name.length() == 0) {
        error = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }
    const int folderFd = static_cast<int>(entry.folder->handle());
    // A path descriptor opens nothing: what the name leads to is looked at before it is opened.
    const int pathFd = ::openat(folderFd, name.data(), O_PATH | O_CLOEXEC);
    if (pathFd < 0) {
        error = systemError(errno);
        return false;
    }
    struct stat info {};
    int fd = -1;
    if (::fstat(pathFd, &info) != 0) {
        error = systemError(errno);
    } else if (S_ISDIR(info.st_mode)) {
        error = FileError::IsFolder;
    } else if (!S_ISREG(info.st_mode)) {
        error = FileError::NotAFile;
    } else if (fd = reopenForReading(pathFd, folderFd, name.data(), info); fd < 0) {
        error = systemError(errno);
    }
    ::close(pathFd);
    if (fd < 0) {
        return false;
    }
    // The file opened, not the link that led to it, says who owns its content and who may read
    // it.
    access.readWriteBits = static_cast<std::uint32_t>(info.st_mode & 0666);
    access.hasOwner = true;
    access.ownerId = info.st_uid;
    access.groupId = info.st_gid;
    file.Attach(fd);
    error.clear();
    return true;
}

long long readFileAt(wxFile& file, std::uint64_t offset, char* buffer, std::size_t size,
                     std::error_code& error) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t read =
            ::pread(file.fd(), buffer + done, size - done, static_cast<off_t>(offset + done));
        if (read < 0 && errno == EINTR) {
            continue;
        }
        if (read < 0) {
            error = systemError(errno);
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
