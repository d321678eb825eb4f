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

} // namespace

bool replaceFileContents(const wxString& path,
                         const std::function<bool(const ContentWriter& write)>& produce) {
    const wxCharBuffer converted = path.fn_str();
    if (converted.length() == 0) {
        return false;
    }
    const std::string target(converted.data(), converted.length());

    bool keepMode = false;
    bool replacing = false;
    mode_t mode = 0;
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0) {
        replacing = true;
        if (S_ISREG(info.st_mode)) {
            if (isReadOnly(target, info)) {
                return false;
            }
            keepMode = true;
            mode = info.st_mode & 07777;
        } else if (!S_ISLNK(info.st_mode)) {
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }

    std::string temporaryPath;
    const int fd = createTemporary(target, temporaryPath);
    if (fd < 0) {
        return false;
    }
    // Syncing before a rename over an existing output keeps a system crash from putting an
    // empty file in its place, and makes write errors that the file system reports late fail
    // here. A new output has nothing to lose, and waiting for the disk for each of them would
    // take most of the time of a batch.
    const ContentWriter write = [fd](const char* data, std::size_t length) {
        return writeAll(fd, data, length);
    };
    bool written = produce(write) && (!keepMode || ::fchmod(fd, mode) == 0) &&
                   (!replacing || ::fsync(fd) == 0);
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    written = ::close(fd) == 0 && written;
    if (written && ::rename(temporaryPath.c_str(), target.c_str()) == 0) {
        return true;
    }
    ::unlink(temporaryPath.c_str());
    return false;
}

} // namespace qv
