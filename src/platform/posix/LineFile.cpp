#include "platform/LineFile.h"

#include "platform/Host.h"
#include "platform/TemporaryName.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

int descriptor(std::intptr_t handle) {
    return static_cast<int>(handle);
}

// Whether the regular file `name` in the folder is empty or begins with `start`; the reason
// when it cannot be read, or it holds something else. Opened without following a link or
// waiting on a lease.
std::error_code whyNotARecord(int folderFd, const char* name, std::string_view start) {
    const int fd =
        ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return std::error_code(errno, std::generic_category());
    }
    std::string head(start.size(), '\0');
    std::size_t done = 0;
    std::error_code error;
    while (done < head.size()) {
        const ssize_t read =
            ::pread(fd, head.data() + done, head.size() - done, static_cast<off_t>(done));
        if (read < 0) {
            error.assign(errno, std::generic_category());
            break;
        }
        if (read == 0) {
            break;
        }
        done += static_cast<std::size_t>(read);
    }
    ::close(fd);
    // A file shorter than the start is a record only when it is empty.
    if (!error && done > 0 && (done < head.size() || head != start)) {
        error = FileError::NotARecord;
    }
    return error;
}

// Why what has the name in the folder may not be replaced by a record: a folder, a special file,
// or a file that is no record; none when there is nothing of that name, or a link.
std::error_code whyNotReplaced(int folderFd, const char* name, std::string_view recordStart) {
    struct stat status {};
    if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(status.st_mode)) {
        return {};
    }
    if (S_ISDIR(status.st_mode)) {
        return FileError::IsFolder;
    }
    if (!S_ISREG(status.st_mode)) {
        return FileError::NotAFile;
    }
    return whyNotARecord(folderFd, name, recordStart);
}

} // namespace

LineFile::~LineFile() {
    if (handle_ >= 0) {
        ::close(descriptor(handle_));
    }
}

bool LineFile::create(const FolderEntry& entry, std::string_view recordStart,
                      std::error_code& error) {
    // A name ending in a separator names a folder.
    if (entry.name.empty()) {
        error = FileError::IsFolder;
        return false;
    }
    const int folderFd = static_cast<int>(entry.folder->handle());
    const wxCharBuffer name = entry.name.fn_str();
    error = whyNotReplaced(folderFd, name.data(), recordStart);
    if (error) {
        return false;
    }
    // Always a new file of the user's own, made under a name nobody can foresee and then given
    // its name: a file of that name (perhaps another user's, in a shared folder) is replaced,
    // never written into, so it lends the record neither its owner nor its permissions; a link
    // is replaced, not followed. Only its owner may read it: it quotes scripts.
    for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
        const std::string temporary = randomTemporaryName(error);
        if (temporary.empty()) {
            return false;
        }
        const int fd = ::openat(folderFd, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EEXIST || errno == EINTR)) {
            continue;
        }
        if (fd < 0) {
            error.assign(errno, std::generic_category());
            return false;
        }
        if (::renameat(folderFd, temporary.c_str(), folderFd, name.data()) != 0) {
            error.assign(errno, std::generic_category());
            ::unlinkat(folderFd, temporary.c_str(), 0);
            ::close(fd);
            return false;
        }
        handle_ = fd;
        return true;
    }
    error.assign(EEXIST, std::generic_category());
    return false;
}

bool LineFile::writeLine(const std::string& line, std::error_code& error) {
    const std::string text = line + '\n';
    const int fd = descriptor(handle_);
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error.assign(errno, std::generic_category());
            // A line cut short is no line a reader can take: the file ends with the last whole
            // one.
            if (start >= 0 && ::ftruncate(fd, start) == 0) {
                ::lseek(fd, start, SEEK_SET);
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace qv
