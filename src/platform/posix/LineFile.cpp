#include "platform/LineFile.h"

#include "platform/Host.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

LineFile::~LineFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool LineFile::create(const wxString& path, std::error_code& error) {
    const wxCharBuffer name = path.fn_str();
    struct stat status {};
    if (::lstat(name.data(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            error = FileError::IsFolder;
            return false;
        }
        if (S_ISLNK(status.st_mode) && ::unlink(name.data()) != 0) {
            error.assign(errno, std::generic_category());
            return false;
        }
        if (!S_ISLNK(status.st_mode) && !S_ISREG(status.st_mode)) {
            error = FileError::NotAFile;
            return false;
        }
    }
    // Never a link, and never waiting for a pipe that appeared in the meantime.
    fd_ = ::open(name.data(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                 0666);
    if (fd_ < 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    if (::fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = FileError::NotAFile;
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool LineFile::writeLine(const std::string& line, std::error_code& error) {
    const std::string text = line + '\n';
    const off_t start = ::lseek(fd_, 0, SEEK_CUR);
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd_, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            error.assign(errno, std::generic_category());
            // A line cut short is no line a reader can take: the file ends with the last whole
            // one.
            if (start >= 0 && ::ftruncate(fd_, start) == 0) {
                ::lseek(fd_, start, SEEK_SET);
            }
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace qv
