#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

namespace qv {

// The files of `folder` (not its subfolders) whose names match the wildcard `mask`, each as the
// folder, the native separator and the name, in the order the system returns them; an empty
// mask matches every name. A folder that does not exist or cannot be read yields nothing, with a
// diagnostic on the library's log.
// Linux: hidden entries (names starting with ".") and entries that are not regular files once
// links are followed (FIFOs, sockets, devices, broken links) are left out; names are matched as
// Windows matches them: letter case ignored (as the user's character set folds it), and "*.*"
// or "x.*" also match names without an extension.
// Windows: entries with the hidden or the system attribute are left out; the system matches the
// names, letter case ignored, and a mask ending in ".*" also takes names without a dot.
wxArrayString listMatchingFiles(const wxString& folder, const wxString& mask);

} // namespace qv
