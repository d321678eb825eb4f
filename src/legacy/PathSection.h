#pragma once

#include "legacy/ReadFindings.h"
#include "platform/Host.h"

#include <cstddef>
#include <vector>
#include <wx/string.h>

namespace qv {

// Splits the text of a [Path block, given in `folder`, into a folder and the file masks, and
// makes the folder absolute with a trailing backslash, seen through `host`'s Windows view. The
// special folder "Local Hard Drives" stays as written. `mask` receives the masks, separated
// by ";". The host's current folder is the same again on return.
void normalizePathBlock(wxString& folder, wxString& mask, Host& host);
// The same; `base` receives what a folder that names no drive or share was made absolute
// against (the current folder, a drive's current folder, or the current drive, "C:"), empty
// for any other.
void normalizePathBlock(wxString& folder, wxString& mask, Host& host, wxString* base);

// One folder of a script and its file masks, as a [Path block gives them.
struct FolderAndMask {
    wxString folder;
    wxString mask;

    bool operator==(const FolderAndMask&) const = default;
};

// Reads the text of a [Path block line by line: no Windows folder or mask holds a line break,
// so each non-empty line is a folder-and-mask text of its own, normalised as above, and added
// to `paths`. A block without such a line is one empty text. Returns the number of lines read.
// Lines read otherwise than a person reads them (quotes, %VAR%, "/") and folders made absolute
// against the current one go to `findings` when it is given.
std::size_t readPathBlock(const wxString& text, std::vector<FolderAndMask>& paths, Host& host,
                          ReadFindings* findings = nullptr);

} // namespace qv
