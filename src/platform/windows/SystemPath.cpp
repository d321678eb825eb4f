#include "platform/windows/SystemPath.h"

#include "platform/WindowsPath.h"

#include <windows.h>

namespace qv {

wxString fullPath(const wxString& path) {
    const DWORD needed = GetFullPathNameW(path.wc_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return wxString();
    }
    std::wstring buffer(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.wc_str(), needed, buffer.data(), nullptr);
    if (length == 0 || length >= needed) {
        return wxString();
    }
    buffer.resize(length);
    return buffer;
}

// The system resolves the path first, exactly as it would for the call itself (the trailing
// dots and spaces it drops, the devices it knows), since an extended-length path is taken
// literally.
std::wstring pathForSystem(const wxString& path) {
    if (isInSystemNamespace(path)) {
        return path.ToStdWstring();
    }
    const wxString full = fullPath(path);
    return extendedLengthPath(full.empty() ? path : full).ToStdWstring();
}

} // namespace qv
