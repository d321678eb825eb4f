#pragma once

#include <vector>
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

// Whether the path is one the system takes as it is: "\\?\...", "\??\..." or a device's
// "\\.\...".
inline bool isInSystemNamespace(const wxString& path) {
    if (path.length() < 4) {
        return false;
    }
    return (isSeparator(path[0]) && isSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
            isSeparator(path[3])) ||
           path.StartsWith("\\??\\");
}

// Appends the folder names of `path` from `start` on to `names`: "." is dropped and ".." takes
// off the name before it, never more than `names` holds (so never above the root the caller
// keeps apart); "\" and "/" both separate, and repeated separators count once.
inline void appendPathNames(const wxString& path, std::size_t start, std::vector<wxString>& names) {
    wxString name;
    for (std::size_t i = start; i <= path.length(); ++i) {
        if (i < path.length() && !isSeparator(path[i])) {
            name += path[i];
            continue;
        }
        if (name == "..") {
            if (!names.empty()) {
                names.pop_back();
            }
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        name.clear();
    }
}

// The extended-length form of an absolute path ("\\?\C:\..." or "\\?\UNC\server\share\..."),
// which the system takes literally, whatever its length: so "/" is made "\", repeated separators
// are folded and "." and ".." resolved first (never above the drive's root or the share); a
// trailing separator is kept. Any other path is returned as it is: a relative one, one already
// in a namespace of the system ("\\?\", "\??\", the devices' "\\.\"), and a network path
// without its share.
inline wxString extendedLengthPath(const wxString& path) {
    const auto at = [&path](std::size_t i) { return i < path.length() ? path[i] : wxUniChar(0); };
    if (isInSystemNamespace(path)) {
        return path;
    }
    const bool twoSeparators = isSeparator(at(0)) && isSeparator(at(1));
    wxString root;
    std::size_t rest = 0;
    if (hasDrive(path) && isSeparator(at(2))) {
        root = "\\\\?\\" + path.Left(2);
        rest = 3;
    } else if (twoSeparators) {
        // The server and the share are the first two names; ".." never leaves them.
        wxString serverAndShare[2];
        std::size_t i = 2;
        for (wxString& name : serverAndShare) {
            while (isSeparator(at(i))) {
                ++i;
            }
            while (i < path.length() && !isSeparator(path[i])) {
                name += path[i++];
            }
            if (name.empty() || name == "." || name == "..") {
                return path;
            }
        }
        root = "\\\\?\\UNC\\" + serverAndShare[0] + "\\" + serverAndShare[1];
        rest = i;
    } else {
        return path;
    }
    std::vector<wxString> names;
    appendPathNames(path, rest, names);
    wxString extended = root;
    for (const wxString& kept : names) {
        extended += "\\" + kept;
    }
    if (names.empty() || isSeparator(path.Last())) {
        extended += "\\";
    }
    return extended;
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
