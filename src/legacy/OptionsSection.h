#pragma once

#include "legacy/ReadFindings.h"
// The settings read, and what a script holds of them (fileListSettingsIn).
#include "model/OptionTable.h"

#include <memory>
#include <wx/string.h>

namespace qv {

// The script's options from the text of an [Options] block; none when the block cannot be
// read. What the block holds that is not read as written goes to `findings`.
std::unique_ptr<ScriptOptions> readOptionsSection(const wxString& text, ReadFindings& findings);

// Reads the setting lines of `text` (may be null) into `options`, then clamps the buffer size
// and the regular-expression limit. Returns whether the scan got past the start of the text.
// Lines with an unknown key, and values not read as written (clamps included), are added to
// `findings` when it is given.
bool parseOptionsText(ScriptOptions& options, const wxString* text,
                      ReadFindings* findings = nullptr);

} // namespace qv
