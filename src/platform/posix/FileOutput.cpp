#include "platform/FileOutput.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

std::string decimal(long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

bool writeAll(int fd, const char* data, std::size_t left) {
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write that makes no progress would loop for ever.
        if (written <= 0) {
            if (written == 0) {
                errno = EIO;
            }
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a new hidden file next to `path`; the leading "." keeps it out of folder listings
// while it exists. Never opens a file that is already there.
int createTemporary(const std::string& path, std::string& temporaryPath) {
    const std::size_t slash = path.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    // The process does not fork, so its id is asked for once, not once per output.
    static const long processId = static_cast<long>(::getpid());
    const std::string stem = folder + ".qvk-" + decimal(processId) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = stem + decimal(attempt) + ".tmp";
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        if (errno == EINTR) {
            --attempt;
        } else if (errno != EEXIST) {
            return -1;
        }
    }
    return -1;
}

bool isReadOnly(const std::string& path, const struct stat& info) {
    // access() alone is not enough: it grants root write access to any file.
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0;
}

std::error_code systemError(int number) {
    return {number, std::system_category()};
}

// Gives the new file the owner, group and mode of the file it replaces. Only root may give a
// file away; anyone else keeps the new file as their own, with the old group where they belong
// to it.
bool takeOverMetadata(int fd, const struct stat& replaced, std::error_code& error) {
    struct stat created {};
    if (::fstat(fd, &created) != 0) {
        error = systemError(errno);
        return false;
    }
    if (created.st_uid != replaced.st_uid || created.st_gid != replaced.st_gid) {
        // Before the mode: a change of owner clears the set-id bits.
        if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
            if (::geteuid() == 0) {
                error = systemError(errno);
                return false;
            }
            static_cast<void>(::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid));
        }
    }
    if (::fchmod(fd, replaced.st_mode & 07777) != 0) {
        error = systemError(errno);
        return false;
    }
    return true;
}

} // namespace

bool replaceFileContents(const wxString& path,
                         const std::function<bool(const ContentWriter& write)>& produce,
                         std::error_code& error) {
    error.clear();
    const wxCharBuffer converted = path.fn_str();
    if (converted.length() == 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    const std::string target(converted.data(), converted.length());

    bool replacingFile = false;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        if (S_ISREG(info.st_mode)) {
            if (isReadOnly(target, info)) {
                error = FileError::ReadOnly;
                return false;
            }
            replacingFile = true;
        } else if (S_ISDIR(info.st_mode)) {
            error = FileError::IsFolder;
            return false;
        } else if (!S_ISLNK(info.st_mode)) {
            error = FileError::NotAFile;
            return false;
        }
    } else if (errno != ENOENT) {
        error = systemError(errno);
        return false;
    }

    std::string temporaryPath;
    const int fd = createTemporary(target, temporaryPath);
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    // No sync before the rename: the output can always be made again from its input, and the
    // rename alone already keeps the old output whole when the run fails. Waiting for the disk
    // for each file would take most of the time of a batch.
    int writeFailure = 0;
    const ContentWriter write = [fd, &writeFailure](const char* data, std::size_t length) {
        if (writeAll(fd, data, length)) {
            return true;
        }
        writeFailure = errno;
        return false;
    };
    bool written = produce(write);
    if (!written) {
        error = systemError(writeFailure != 0 ? writeFailure : EIO);
    } else if (replacingFile) {
        written = takeOverMetadata(fd, info, error);
    }
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (::close(fd) != 0 && written) {
        error = systemError(errno);
        written = false;
    }
    if (written && ::rename(temporaryPath.c_str(), target.c_str()) == 0) {
        return true;
    }
    if (written) {
        error = systemError(errno);
    }
    ::unlink(temporaryPath.c_str());
    return false;
}

std::optional<FileIdentity> fileIdentity(const wxString& path) {
    struct stat info {};
    if (::lstat(path.fn_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace qv
