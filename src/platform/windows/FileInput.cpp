#include "platform/FileInput.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <wx/log.h>

namespace qv {

bool openRegularFile(const wxString& path, wxFile& file) {
    // Shared like any reader that does not mind others working on the file.
    const HANDLE handle = CreateFileW(path.wc_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        wxLogSysError("can't open file '%s'", path);
        return false;
    }
    // A device name (CON, NUL, COM1) opens a device in any folder: only disk files are read.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        wxLogError("can't open file '%s': not a disk file", path);
        return false;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        wxLogError("can't open file '%s'", path);
        return false;
    }
    file.Attach(fd);
    return true;
}

} // namespace qv
