#include "platform/FileInput.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

bool openRegularFile(const wxString& path, wxFile& file, FileAccess& access,
                     std::error_code& error) {
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error.assign(errno, std::system_category());
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error.assign(errno, std::system_category());
    } else if (S_ISDIR(info.st_mode)) {
        error = FileError::IsFolder;
    } else if (!S_ISREG(info.st_mode)) {
        error = FileError::NotAFile;
    } else {
        // The file opened, not the link that led to it, says who may read its content.
        access.readWriteBits = static_cast<std::uint32_t>(info.st_mode & 0666);
        // The flag stays: reads of a regular file never wait anyway, it only kept the open
        // from blocking on a FIFO.
        file.Attach(fd);
        error.clear();
        return true;
    }
    ::close(fd);
    return false;
}

} // namespace qv
