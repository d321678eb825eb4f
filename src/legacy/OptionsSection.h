#pragma once

#include "model/ScriptOptions.h"

#include <wx/string.h>

namespace qv {

class LegacyScriptReader;

// Builds the reader's options from the text of an [Options] block. The reader keeps them,
// with the search-subfolders and loop settings taken over, only when the block could be read;
// otherwise it has no options.
void applyOptionsSection(LegacyScriptReader& reader, const wxString& text);

// Reads the setting lines of `text` (may be null) into `options`, then clamps the buffer size
// and the regular-expression limit. Returns whether the scan got past the start of the text.
bool parseOptionsText(ScriptOptions& options, const wxString* text);

} // namespace qv
