#pragma once

#include "platform/Host.h"

#include <wx/string.h>

namespace qv {

// Splits the text of a [Path block, given in `folder`, into a folder and the file masks, and
// makes the folder absolute with a trailing backslash, seen through `host`'s Windows view. The
// special folder "Local Hard Drives" stays as written. `mask` receives the masks, separated
// by ";". The host's current folder is the same again on return.
void normalizePathBlock(wxString& folder, wxString& mask, Host& host);

} // namespace qv
