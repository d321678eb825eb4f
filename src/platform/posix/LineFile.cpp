#include "platform/LineFile.h"

#include "platform/Host.h"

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

} // namespace

LineFile::~LineFile() {
    if (handle_ >= 0) {
        ::close(descriptor(handle_));
    }
}

bool LineFile::create(const wxString& path, std::error_code& error) {
    const wxCharBuffer name = path.fn_str();
    struct stat status {};
    const bool taken = ::lstat(name.data(), &status) == 0;
    if (taken && S_ISDIR(status.st_mode)) {
        error = FileError::IsFolder;
        return false;
    }
    if (taken && !S_ISLNK(status.st_mode) && !S_ISREG(status.st_mode)) {
        error = FileError::NotAFile;
        return false;
    }
    // Always a new file of the user's own: a file of that name (perhaps another user's, in a
    // shared folder) is replaced, never written into, so it lends the record neither its owner
    // nor its permissions; a link is replaced, not followed.
    const std::string target(name.data(), name.length());
    const std::size_t slash = target.rfind('/');
    const std::string temporary = target.substr(0, slash == std::string::npos ? 0 : slash + 1) +
                                  ".qvk-report-" + std::to_string(::getpid()) + ".tmp";
    const int fd = ::open(taken ? temporary.c_str() : target.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    if (taken && ::rename(temporary.c_str(), target.c_str()) != 0) {
        error.assign(errno, std::generic_category());
        ::unlink(temporary.c_str());
        ::close(fd);
        return false;
    }
    handle_ = fd;
    return true;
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
