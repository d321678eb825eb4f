#pragma once

#include <string>
#include <wx/string.h>

namespace qv {

// The system's full form of `path`, as it resolves any path it is given: against the process's
// current folders when relative, "." and ".." resolved, "/" turned into "\", repeated separators
// folded, and a device name such as NUL made the device's path ("\\.\NUL"). Empty when the path
// cannot be resolved.
wxString fullPath(const wxString& path);

// The path to hand to the system for `path`: the file the system would find by it, named in the
// extended-length form wherever there is one, so that no length limit applies. Messages keep
// showing the path the user knows.
std::wstring pathForSystem(const wxString& path);

} // namespace qv
