#include "platform/FileOutput.h"

#include "platform/Interrupts.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <wx/filename.h>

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

// The folder part of a path, with its trailing "/"; empty for a bare name.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Creates a new hidden file next to `path`; the leading "." keeps it out of folder listings
// while it exists. Never opens a file that is already there.
int createTemporary(const std::string& path, mode_t mode, std::string& temporaryPath) {
    const std::string folder = folderOf(path);
    // The process does not fork, so its id is asked for once, not once per output.
    static const long processId = static_cast<long>(::getpid());
    const std::string stem = folder + ".qvk-" + decimal(processId) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = stem + decimal(attempt) + ".tmp";
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

// Whether what is at `path` may be replaced by a new file. `target` is the path as the system
// takes it, `info` what lstat found there, and `replacingFile` tells whether that is a regular
// file.
bool mayTakeOutput(const wxString& path, std::string& target, struct stat& info,
                   bool& replacingFile, std::error_code& error) {
    error.clear();
    const wxCharBuffer converted = path.fn_str();
    if (converted.length() == 0) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    target.assign(converted.data(), converted.length());
    replacingFile = false;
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
    return true;
}

// Gives the new file the owner, group and mode of the file it replaces, less `withheld`. Only
// root may give a file away; anyone else keeps the new file as their own, with the old group
// where they belong to it.
bool takeOverMetadata(int fd, const struct stat& replaced, mode_t withheld,
                      std::error_code& error) {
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
            if (::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0) {
                // Not in the old group: the file keeps the user's own.
            }
        }
    }
    if (::fchmod(fd, replaced.st_mode & 07777 & ~withheld) != 0) {
        error = systemError(errno);
        return false;
    }
    return true;
}

// Makes the open file the process's own and private to it, and tells whether it may take new
// content that nobody else is to see: one name, no extended attributes (an ACL could let others
// in), and nobody else holding it open (a write lease is granted only then). Once it is private,
// nobody else can open it any more. `size` is what it holds.
bool makePrivate(int fd, off_t& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1) {
        return false;
    }
    size = info.st_size;
    const ssize_t attributes = ::flistxattr(fd, nullptr, 0);
    if (attributes > 0 || (attributes < 0 && errno != ENOTSUP)) {
        return false;
    }
    if ((info.st_uid != ::geteuid() || info.st_gid != ::getegid()) &&
        ::fchown(fd, ::geteuid(), ::getegid()) != 0) {
        return false;
    }
    return ::fchmod(fd, 0600) == 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 &&
           ::fcntl(fd, F_SETLEASE, F_UNLCK) == 0;
}

// Opens the file that `replaced` keeps, for new content of an output in `folder`; -1 when it
// keeps none that may take it, and then it keeps none any more. `size` is what it holds.
int takeKeptFile(ReplacedFiles& replaced, const std::string& folder, std::string& temporaryPath,
                 off_t& size) {
    std::string kept;
    kept.swap(replaced.keptPath);
    if (kept.empty()) {
        return -1;
    }
    // Not blocking on, nor following, whatever may have taken its name in a shared folder.
    const int fd = folderOf(kept) == folder
                       ? ::open(kept.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                       : -1;
    if (fd >= 0 && makePrivate(fd, size)) {
        temporaryPath = std::move(kept);
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    ::unlink(kept.c_str());
    return -1;
}

// Puts the written file at `target` by exchanging the two names, so that the replaced file is
// kept, not freed. False, with nothing changed, when the file system cannot exchange names.
bool exchangeInto(const std::string& temporaryPath, const std::string& target,
                  ReplacedFiles& replaced, std::error_code& error) {
    if (::renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) !=
        0) {
        return false;
    }
    struct stat swapped {};
    if (::lstat(temporaryPath.c_str(), &swapped) == 0 && S_ISREG(swapped.st_mode)) {
        replaced.keptPath = temporaryPath;
        return true;
    }
    // Something else took the output's name after it was looked at. A folder is put back, as a
    // rename would have refused it; anything else a rename would have replaced.
    if (S_ISDIR(swapped.st_mode)) {
        ::renameat2(AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
        ::unlink(temporaryPath.c_str());
        error = FileError::IsFolder;
        return true;
    }
    ::unlink(temporaryPath.c_str());
    return true;
}

} // namespace

ReplacedFiles::~ReplacedFiles() {
    if (!keptPath.empty()) {
        ::unlink(keptPath.c_str());
    }
}

bool replaceFileContents(const wxString& path,
                         const std::function<bool(const ContentWriter& write)>& produce,
                         const FileAccess& inputAccess, std::error_code& error,
                         ReplacedFiles* replaced) {
    std::string target;
    bool replacingFile = false;
    struct stat info {};
    if (!mayTakeOutput(path, target, info, replacingFile, error)) {
        return false;
    }

    // The output holds what the input holds: whoever may not read the input may not read it, and
    // whoever may not change the input may not change it. The owner keeps the right to write,
    // which is theirs to give back anyway: an output the converter made read-only would be
    // refused when the input is converted again.
    const mode_t withheld =
        0666 & ~static_cast<mode_t>(inputAccess.readWriteBits) & ~static_cast<mode_t>(S_IWUSR);
    std::string temporaryPath;
    int fd = -1;
    off_t keptSize = 0;
    if (replaced != nullptr) {
        // A new output does not take the kept file: at most one hidden file at any time.
        if (replacingFile) {
            fd = takeKeptFile(*replaced, folderOf(target), temporaryPath, keptSize);
        } else if (!replaced->keptPath.empty()) {
            ::unlink(replaced->keptPath.c_str());
            replaced->keptPath.clear();
        }
    }
    const bool reused = fd >= 0;
    if (!reused) {
        fd = createTemporary(target, 0666 & ~withheld, temporaryPath);
    }
    if (fd < 0) {
        error = systemError(errno);
        return false;
    }
    // No sync before the rename: the output can always be made again from its input, and the
    // rename alone already keeps the old output whole when the run fails. Waiting for the disk
    // for each file would take most of the time of a batch.
    int writeFailure = 0;
    off_t writtenLength = 0;
    const ContentWriter write = [fd, &writeFailure, &writtenLength](const char* data,
                                                                    std::size_t length) {
        // An interrupted run abandons the output it is writing.
        if (interruptRequested()) {
            writeFailure = EINTR;
            return false;
        }
        if (writeAll(fd, data, length)) {
            writtenLength += static_cast<off_t>(length);
            return true;
        }
        writeFailure = errno;
        return false;
    };
    bool written = produce(write);
    if (!written) {
        error = systemError(writeFailure != 0 ? writeFailure : EIO);
    } else if (reused && keptSize > writtenLength && ::ftruncate(fd, writtenLength) != 0) {
        // What the kept file held beyond the new content.
        error = systemError(errno);
        written = false;
    } else if (replacingFile) {
        written = takeOverMetadata(fd, info, withheld, error);
    }
    // Linux releases the descriptor even when close reports an error, so it is never retried.
    if (::close(fd) != 0 && written) {
        error = systemError(errno);
        written = false;
    }
    if (written && replacingFile && replaced != nullptr &&
        exchangeInto(temporaryPath, target, *replaced, error)) {
        return !error;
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

bool canReplaceFile(const wxString& path, std::error_code& error) {
    std::string target;
    bool replacingFile = false;
    struct stat info {};
    if (!mayTakeOutput(path, target, info, replacingFile, error)) {
        return false;
    }
    // The temporary file is made in the output's folder. access() answers for the effective
    // user and also tells of a read-only file system.
    const std::string folder = folderOf(target);
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) != 0) {
        error = systemError(errno);
        return false;
    }
    return true;
}

std::optional<FileIdentity> fileIdentity(const wxString& path) {
    struct stat info {};
    if (::lstat(path.fn_str(), &info) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<NewFileKey> newFileKey(const wxString& path) {
    const wxUniChar separator = wxFileName::GetPathSeparator();
    const int split = path.Find(separator, true);
    wxString folder = ".";
    if (split == 0) {
        folder = separator;
    } else if (split != wxNOT_FOUND) {
        folder = path.Left(static_cast<std::size_t>(split));
    }
    // The folder the file will be made in, a link to it followed.
    struct stat info {};
    if (::stat(folder.fn_str(), &info) != 0) {
        return std::nullopt;
    }
    const FileIdentity folderIdentity{static_cast<std::uint64_t>(info.st_dev),
                                      static_cast<std::uint64_t>(info.st_ino)};
    return NewFileKey{folderIdentity, path.AfterLast(separator)};
}

} // namespace qv
