#include "platform/FileInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

namespace qv {

bool openRegularFile(const wxString& path, wxFile& file) {
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        wxLogSysError("can't open file '%s'", path);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        wxLogError("can't open file '%s': not a regular file", path);
        return false;
    }
    // The flag stays: reads of a regular file never wait anyway, it only kept the open from
    // blocking on a FIFO.
    file.Attach(fd);
    return true;
}

} // namespace qv
