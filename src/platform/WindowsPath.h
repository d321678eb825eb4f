#pragma once

#include <wx/filefn.h>
#include <wx/string.h>

namespace qv {

// The pieces of a Windows path, read the same by the Windows host, the drive emulation and the
// readers of the paths a script names.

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

// The number of the drive `letter` names, either case: 1 for A, 2 for B, ...
inline int driveNumber(wxUniChar letter) {
    const int c = static_cast<int>(letter.GetValue());
    return (c >= 'a' ? c - 'a' : c - 'A') + 1;
}

// The root of drive `drive` (1 for A): "A:\".
inline wxString driveRoot(int drive) {
    return wxString(static_cast<wxChar>('A' + drive - 1)) + ":\\";
}

// Whether the text holds a wildcard, "*" or "?".
inline bool hasWildcard(const wxString& text) {
    return text.find_first_of(wxS("*?")) != wxString::npos;
}

// A mask that matches names as Windows matches them: letter case ignored, and a mask ending in
// ".*" also matches the name without that ending, so "*.*" matches every name, one without a
// dot too. An empty mask matches every name.
class WindowsMask {
public:
    explicit WindowsMask(const wxString& mask)
        : mask_(mask.empty() ? wxString("*") : mask.Upper()) {
        if (mask_.EndsWith(".*")) {
            withoutAnyExtension_ = mask_.Left(mask_.length() - 2);
        }
    }

    bool matches(const wxString& name) const {
        const wxString upper = name.Upper();
        return wxMatchWild(mask_, upper, false) ||
               (!withoutAnyExtension_.empty() && wxMatchWild(withoutAnyExtension_, upper, false));
    }

private:
    wxString mask_;
    wxString withoutAnyExtension_;
};

} // namespace qv
