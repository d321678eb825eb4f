#pragma once

#include <wx/string.h>

namespace qv {

// How a Windows path is read, the same by the Windows host and by the drive emulation.

// Both "\" and "/" separate folders.
inline bool isSeparator(wxUniChar c) {
    return c == '\\' || c == '/';
}

inline bool isDriveLetter(wxUniChar c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether the path begins with a drive letter and a colon ("C:").
inline bool hasDrive(const wxString& path) {
    return path.length() >= 2 && path[1] == ':' && isDriveLetter(path[0]);
}

} // namespace qv
